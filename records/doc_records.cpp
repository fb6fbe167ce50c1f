#include <corvane/doc_records.h>
#include <corvane/xml_parse_util.h>

#include <vector>

#include "records/text_format.h"

namespace corvane {

namespace {
COLOR_MODE color_mode_of(const std::string& text) {
    if (text == "COLOR") return COLOR_MODE_COLOR;
    if (text == "GRAY") return COLOR_MODE_GRAY;
    if (text == "MONOCHROME") return COLOR_MODE_MONOCHROME;
    if (text == "MIXED") return COLOR_MODE_MIXED;
    return COLOR_MODE_UNKNOWN;
}

bool is_document_group(const std::string& name) {
    return name == "common" || name == "preview_data" || name == "data" ||
           name == "document_information";
}
}  // namespace

// --- BaseDocInfo ----------------------------------------------------------------------------

BaseDocInfo::~BaseDocInfo() = default;

std::string BaseDocInfo::toString() const { return std::string(); }

void BaseDocInfo::reflect_attributes(const StringMap&) {}

void BaseDocInfo::set_attributes(XmlNode node) {
    StringMap map;
    XmlParseUtil::parse_xml(node, map);
    reflect_attributes(map);
}

void BaseDocInfo::set_attributes2(XmlNode node) {
    // Pre-order walk with the pending siblings on the heap: a deeply nested reply cannot
    // exhaust the stack.
    std::vector<XmlNode> resume;
    XmlNode n = node.first_child();
    for (;;) {
        if (!n) {
            if (resume.empty()) break;
            n = resume.back();
            resume.pop_back();
            continue;
        }
        const std::string name = n.local_name();
        if (is_document_group(name)) {
            resume.push_back(n.next_sibling());
            n = n.first_child();
            continue;
        }
        if (name == "data_size") data_size_ = XmlParseUtil::get_uint_value_from_simple_type(n);
        else if (name == "page_count") total_page_ = XmlParseUtil::get_uint_value_from_simple_type(n);
        else if (name == "final_modify_date") timestamp_ = n.text();
        else if (name == "name") name_ = n.text();
        else if (name == "resolution") resolution_ = n.text();
        else if (name == "form") color_mode_ = color_mode_of(n.text());
        n = n.next_sibling();
    }
}

// --- UserDocInfo ----------------------------------------------------------------------------

UserDocInfo::~UserDocInfo() = default;

void UserDocInfo::reflect_attributes(const StringMap& map) { BaseDocInfo::reflect_attributes(map); }

std::string UserDocInfo::toString() const {
    return format_text("<UserDocInfo> %s PageSize[%s] ColorMode[%d]",
                       BaseDocInfo::toString().c_str(), get_page_size(),
                       static_cast<int>(get_color_mode()));
}

// --- FaxDocInfo -----------------------------------------------------------------------------

FaxDocInfo::~FaxDocInfo() = default;

void FaxDocInfo::reflect_attributes(const StringMap& map) {
    BaseDocInfo::reflect_attributes(map);
    fax_number_ = map_text(map, "FaxNumber");
    fax_name_ = map_text(map, "FaxName");
    ifax_info_ = map_text(map, "IFaxInfo");
}

std::string FaxDocInfo::toString() const {
    return format_text("<FaxDocInfo> %s Fax(No[%s] Name[%s]) iFax[%s] ColorMode[%d]",
                       BaseDocInfo::toString().c_str(), fax_number_.c_str(), fax_name_.c_str(),
                       ifax_info_.c_str(), static_cast<int>(get_color_mode()));
}

// --- DocRemoveResult ------------------------------------------------------------------------

std::string DocRemoveResult::toString() const {
    return format_text("<DocRemoveResult> ErrCode[%s] DocName[%s]", error_code.c_str(),
                       doc_name.c_str());
}

// --- UserInfo -------------------------------------------------------------------------------

UserInfo::~UserInfo() = default;

std::string UserInfo::toString() const {
    return format_text("<UserInfo> ID[%s] Login[%s] Name[%s] NameKana[%s]", user_id_.c_str(),
                       user_login_name_.c_str(), user_name_.c_str(), user_name_kana_.c_str());
}

void UserInfo::set_attributes(XmlNode node) {
    StringMap map;
    XmlParseUtil::parse_xml(node, map);
    user_id_ = map_text(map, "UserID");
    user_login_name_ = map_text(map, "UserLoginName");
    user_name_ = map_text(map, "UserName");
    user_name_kana_ = map_text(map, "UserNameKana");
}

void UserInfo::set_attributes2(XmlNode node) {
    for (XmlNode c = node.first_child(); c; c = c.next_sibling()) {
        const std::string name = c.local_name();
        if (name == "id") user_id_ = c.text();
        else if (name == "user_name") user_name_ = c.text();
        else if (name == "furigana") user_name_kana_ = c.text();
        else if (name == "login_user_name") user_login_name_ = c.text();
    }
}

}  // namespace corvane

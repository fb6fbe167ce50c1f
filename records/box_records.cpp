#include <corvane/box_records.h>
#include <corvane/log.h>
#include <corvane/request.h>
#include <corvane/soap_const.h>
#include <corvane/xml_parse_util.h>

#include "records/wire_texts.h"
#include "records/text_format.h"

namespace corvane {

namespace {
// The legacy format names the device's box types that the library knows; anything else leaves
// the reader's default.
bool legacy_box_type(const std::string& text, BOX_TYPE& type) {
    const BOX_TYPE known = detail::box_type_of_wire_text(text.c_str());
    if (known == BOX_TYPE_UNKNOWN) return false;
    type = known;
    return true;
}

bool requires_password(const std::string& access_permission) {
    return detail::code_of_text(detail::ACCESS_PERMISSION_TEXTS, access_permission.c_str()) ==
           detail::WIRE_ACCESS_PASSWORD;
}

SECURITY_MODE security_mode_of(const StringMap& map) {
    return SoapConst::get_security_mode(map_text(map, "permission_setting").c_str());
}

OWNER_TYPE owner_type_of(const StringMap& map) {
    return SoapConst::get_owner_type(map_text(map, "owner_type").c_str());
}
}  // namespace

// --- BoxPath --------------------------------------------------------------------------------

BoxPath::BoxPath(BOX_TYPE type, const char* number) : type_(type), number_(number ? number : "") {}

BoxPath::~BoxPath() = default;

bool BoxPath::operator==(const BoxPath& other) const {
    return type_ == other.type_ && number_ == other.number_;
}

bool BoxPath::operator<(const BoxPath& other) const {
    if (type_ != other.type_) return type_ < other.type_;
    return number_ < other.number_;
}

const char* BoxPath::get_type_str() const { return SoapConst::get_box_type_str(type_); }

std::string BoxPath::toString() const {
    return format_text("<BoxPath> (Type[%s] BoxNo[%s])", get_type_str(), number_.c_str());
}

void BoxPath::set_box_base_info(XmlNode node) {
    if (node.local_name() != "BoxBaseInfo") return;
    Log& log = LogManager::log();
    if (!node.has_attribute("type")) {
        log.puts(Log::ERR, "Not found tag[%s]", "type");
        return;
    }
    BOX_TYPE type = BOX_TYPE_UNKNOWN;
    if (!legacy_box_type(node.attribute("type"), type)) return;
    if (!node.has_attribute("number")) {
        log.puts(Log::ERR, "Not found tag[%s]", "number");
        return;
    }
    set(type, node.attribute("number"));
}

void BoxPath::set_box_base_info2(const RequestInfo& request, int index,
                                 int has_box_identification) {
    const std::string& method = request.get_soap_method();
    const bool polling = method == "delete_pollingbox_documentRequest" ||
                         method == "delete_all_pollingbox_documentRequest";
    const SoapParam* param = nullptr;
    if (method != "delete_all_pollingbox_documentRequest" && index >= 0 &&
        index < request.get_param_count())
        param = &request.get_param(index);

    std::string type_text, number;
    if (param && (method == "delete_documentRequest" || method == "delete_all_documentRequest")) {
        const std::vector<SoapParam>& identification = param->get_array();
        if (!identification.empty()) type_text = identification[0].value;
        if (identification.size() > 1) number = identification[1].value;
    }
    BOX_TYPE type = BOX_TYPE_UNKNOWN;
    if (!legacy_box_type(type_text, type)) {
        if (!polling) return;
        type = BOX_TYPE_FAX_POLLING;
    }
    if (has_box_identification == 0) {
        // The polling box has no number: the parameter of a polling request is a document
        // name, which must not pass for one.
        type = BOX_TYPE_FAX_POLLING;
        number.clear();
    }
    set(type, number);
}

void BoxPath::set_box_base_info3(XmlNode node) {
    const std::string name = node.local_name();
    if (name != "information" && name != "common") {
        LogManager::log().puts(Log::ERR, "Tag should be [%s]. INVALID TAG:[%s]", "information",
                               node.name().c_str());
        return;
    }
    BOX_TYPE type = BOX_TYPE_UNKNOWN;
    std::string number;
    XmlNode child = node.first_child();
    for (int i = 0; i < 5 && child; ++i, child = child.next_sibling()) {
        const std::string child_name = child.local_name();
        if (child_name == "number") {
            number = child.text();
        } else if (child_name == "type") {
            type = BOX_TYPE_UNKNOWN;
            legacy_box_type(child.text(), type);
        }
    }
    set(type, number);
}

void BoxPath::set_box_base_info4(XmlNode) { type_ = BOX_TYPE_FAX_POLLING; }

// --- BoxHandle ------------------------------------------------------------------------------

BoxHandle::BoxHandle(BOX_TYPE type, const char* number, const char* password)
    : type_(type), number_(number ? number : ""), password_(password ? password : "") {}

const char* BoxHandle::get_type_str() const { return SoapConst::get_box_type_str(type_); }

// --- BaseBoxInfo ----------------------------------------------------------------------------

BaseBoxInfo::~BaseBoxInfo() = default;

void BaseBoxInfo::set_attributes(XmlNode node) {
    StringMap map;
    XmlParseUtil::parse_xml(node, map);
    reflect_attributes(map);
}

// --- BoxInfo --------------------------------------------------------------------------------

BoxInfo::~BoxInfo() = default;

const char* BoxInfo::get_security_mode_str() const {
    return SoapConst::get_security_mode_str(security_mode_);
}
const char* BoxInfo::get_owner_type_str() const {
    return SoapConst::get_owner_type_str(owner_type_);
}

void BoxInfo::reflect_attributes(const StringMap& map) {
    name_ = map_text(map, "name");
    kana_name_ = map_text(map, "BoxNameKana");
    owner_id_ = map_text(map, "owner");
    pass_ = map_text(map, "password");
    security_mode_ = security_mode_of(map);
    owner_type_ = owner_type_of(map);
    XmlParseUtil::find_tag(map, "quota_size", disk_quota_);
    XmlParseUtil::find_tag(map, "AutoDelete", preservation_period_);
    XmlParseUtil::find_tag(map, "BoxUsage", amount_of_use_);
}

std::string BoxInfo::toString() const {
    return format_text(
        "<BoxInfo> (Type[%s] No[%s] Name[%s] Kana[%s] OwnerID[%s] OwnerType[%s] BoxPass[%s] "
        "Delete[%u] Security[%s] Disk([Quota[%u] Amount[%u]) OverWrite[%s]",
        get_type_str(), get_no(), name_.c_str(), kana_name_.c_str(), owner_id_.c_str(),
        get_owner_type_str(), "****", preservation_period_, get_security_mode_str(), disk_quota_,
        amount_of_use_, bool_text(overwrite_));
}

// --- FaxSendBoxInfo -------------------------------------------------------------------------

FaxSendBoxInfo::~FaxSendBoxInfo() = default;

void FaxSendBoxInfo::reflect_attributes(const StringMap& map) {
    auto_delete_ = map_text(map, "SendAutoDelete") == "true";
}

std::string FaxSendBoxInfo::toString() const {
    return format_text("<FaxSendBoxInfo> (Type[%s] AutoDelete[%s]) OverWrite[%s]",
                       get_type_str(), bool_text(auto_delete_), bool_text(overwrite_faxsend_));
}

// --- BoxListInfo ----------------------------------------------------------------------------

BoxListInfo::~BoxListInfo() = default;

const char* BoxListInfo::get_security_mode_str() const {
    return SoapConst::get_security_mode_str(security_mode_);
}
const char* BoxListInfo::get_owner_type_str() const {
    return SoapConst::get_owner_type_str(owner_type_);
}

std::string BoxListInfo::toString() const {
    return format_text(
        "<BoxListInfo> (Type[%s] No[%s] Name[%s] OwnerID[%s] OwnerType[%s] Security[%s] "
        "PassRequired[%s])",
        get_type_str(), get_no(), name_.c_str(), owner_id_.c_str(), get_owner_type_str(),
        get_security_mode_str(), bool_text(password_required_));
}

void BoxListInfo::set_attributes(XmlNode node) {
    // A missing first or second child reads as an empty element.
    XmlNode settings = node.first_child();
    StringMap map;
    XmlParseUtil::parse_xml(settings, map);
    name_ = map_text(map, "name");
    owner_id_ = map_text(map, "owner");
    owner_type_ = owner_type_of(map);
    security_mode_ = security_mode_of(map);
    password_required_ = requires_password(settings.next_sibling().text());
}

void BoxListInfo::set_attributes_AccessPermition(XmlNode node) {
    StringMap map;
    XmlParseUtil::parse_xml(node, map);
    reflect_attributes_AccessPermition(map);
}

void BoxListInfo::reflect_attributes_AccessPermition(const StringMap& map) {
    const std::string permission = map_text(map, "access_permission");
    password_required_ = requires_password(permission) || permission == "true";
}

// --- BoxRemoveResult ------------------------------------------------------------------------

std::string BoxRemoveResult::toString() const {
    return format_text("<BoxRemoveResult> ErrCode[%s] %s", error_code.c_str(),
                       box_path.toString().c_str());
}

}  // namespace corvane

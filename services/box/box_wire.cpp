#include "services/box/box_wire.h"

#include <corvane/log.h>

namespace corvane {
namespace wire {

namespace {
// What the log shows of a device's text: at most this many characters, none that could start
// a line of its own.
std::string shown(const std::string& text) {
    constexpr size_t SHOWN_MAX = 64;
    std::string out = text.substr(0, SHOWN_MAX);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    return text.size() > SHOWN_MAX ? out + "..." : out;
}
}  // namespace

int AnswerReader::element(const char* const* table, int count, std::string*& text, bool required,
                          const char* name) {
    if (status_ != SOAP_OK) return 0;
    if (!text) {
        if (required) text = x_.text(table[0]);
        return 0;
    }
    int code = 0;
    if (!detail::read_wire_code(table, count, text->c_str(), code)) {
        LogManager::log().puts(Log::ERR,
                               "Unreadable answer to %s: %s [%s] is neither a text of its "
                               "enumeration nor a decimal code",
                               operation_, name, shown(*text).c_str());
        status_ = SOAP_TYPE;
        return 0;
    }
    *text = detail::wire_text_of_code(table, count, code);
    return code;
}

int AnswerReader::result(std::string*& text) {
    return element(detail::RESULT_TEXTS, text, true, "result");
}

void AnswerReader::read(qvboxinfo__BOX_USCORECOMMON_USCOREENTRY& entry) {
    element(detail::OWNER_TYPE_TEXTS, entry.owner_USCOREtype, false, "owner_type");
    element(detail::PERMISSION_SETTING_TEXTS, entry.permission_USCOREsetting, false,
            "permission_setting");
    element(detail::BOX_TYPE_TEXTS, entry.type, false, "type");
}

void AnswerReader::read(qvboxinfo__BOX_USCOREINFORMATION_USCOREENTRY& entry) {
    read(entry.common);
    element(detail::ON_OFF_TEXTS, entry.auto_USCOREdocument_USCOREdelete, false,
            "auto_document_delete");
    element(detail::ON_OFF_TEXTS, entry.over_USCOREwrite, false, "over_write");
}

void AnswerReader::read(qvboxinfo__BOX_USCOREREFERENCE_USCOREENTRY& entry) {
    read(entry.common);
    element(detail::ACCESS_PERMISSION_TEXTS, entry.access_USCOREpermission, true,
            "access_permission");
}

void AnswerReader::read(qvboxinfo__POLLINGBOX_USCOREINFORMATION_USCOREENTRY& entry) {
    element(detail::ON_OFF_TEXTS, entry.delete_USCOREsetting, true, "delete_setting");
    element(detail::ON_OFF_TEXTS, entry.over_USCOREwrite, false, "over_write");
}

void AnswerReader::read(qvboxinfo__BOX_USCOREID_USCOREERROR_USCOREINFORMATION_USCOREENTRY& entry) {
    if (entry.box_USCOREid)
        element(detail::BOX_TYPE_TEXTS, entry.box_USCOREid->type, true, "box_id/type");
    element(detail::RESULT_TEXTS, entry.result, true, "result");
}

void AnswerReader::read(qvboxinfo__DOCUMENT_USCOREERROR_USCOREINFORMATION_USCOREENTRY& entry) {
    element(detail::RESULT_TEXTS, entry.result, true, "error_information/result");
}

}  // namespace wire
}  // namespace corvane

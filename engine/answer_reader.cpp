#include "engine/answer_reader.h"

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
        if (required) {
            text = soap_new_std__string(soap_);
            if (text) *text = table[0];
        }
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

}  // namespace wire
}  // namespace corvane

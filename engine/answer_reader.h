#pragma once
// The wire rule on an answer, for every device service: each enumeration element is read in
// place into its table's text of the code it reads as (a code outside the table stays its
// decimal number), a missing required element becomes the text of the enumeration's first
// value, and a text that reads as no code makes the whole answer unreadable.
#include <corvane/result.h>

#include <cstddef>
#include <string>

#include "records/wire_texts.h"
#include "engine/exchange.h"

namespace corvane {
namespace wire {

/// Reads the enumeration elements of one answer. A service's reader derives from it and adds
/// one `read` per entry type of its schema.
class AnswerReader {
public:
    /// For the answer to `operation` that the stack read with `status`; an answer it did not
    /// read whole is not looked at.
    template <class Proxy>
    AnswerReader(Exchange<Proxy>& x, int status, const char* operation)
        : soap_(x.soap()), status_(status), operation_(operation) {}

    /// The stack's status, or SOAP_TYPE once an element was unreadable.
    int status() const { return status_; }

    /// The device's result code (SUCCESS for a missing element).
    int result(std::string*& text);

    /// Reads one element of `table` in place and gives its code; `required` fills a missing
    /// element with the first value. An unreadable text is logged, gives 0 and fails the
    /// answer as SOAP_TYPE, as an element of the wrong type would.
    int element(const char* const* table, int count, std::string*& text, bool required,
                const char* name);
    template <size_t N>
    int element(const char* const (&table)[N], std::string*& text, bool required,
                const char* name) {
        return element(table, static_cast<int>(N), text, required, name);
    }

private:
    struct soap* soap_;
    int status_;
    const char* operation_;
};

/// Reads an answer of which only the result counts, records the outcome in `result` and gives
/// the exchange's status.
template <class Proxy, class Out>
int accept_result(Exchange<Proxy>& x, ResultInfo& result, int sent, const char* operation,
                  Out& out) {
    AnswerReader answer(x, sent, operation);
    const int device_result = answer.result(out.result);
    x.accept(result, answer.status(), device_result);
    return answer.status();
}

/// The code of an element that an AnswerReader has read (a table text or a decimal number).
template <size_t N>
int read_code(const char* const (&table)[N], const std::string& text) {
    int code = 0;
    detail::read_wire_code(table, text.c_str(), code);
    return code;
}

}  // namespace wire
}  // namespace corvane

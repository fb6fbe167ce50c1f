#pragma once
// The box information service's exchange, and its enumerations on the wire: each goes out as
// its table's text (core/wire_texts.h) and comes in read by the wire rule.
#include <corvane/box_records.h>
#include <corvane/box_results.h>

#include <cstddef>
#include <string>
#include <vector>

#include "core/wire_texts.h"
#include "engine/exchange.h"
#include "wire/generated.h"

namespace corvane {
namespace wire {

using BoxExchange = Exchange<BoxInformationProxy>;

// --- writing ---------------------------------------------------------------------------------

/// The element of a code of `table`, owned by the exchange's context.
template <size_t N>
std::string* code_text(BoxExchange& x, const char* const (&table)[N], int code) {
    return x.text(detail::wire_text_of_code(table, code));
}

/// The element of a library text of `table`; null, so that the element is left out, for a text
/// outside it.
template <size_t N>
std::string* known_text(BoxExchange& x, const char* const (&table)[N], const std::string& text) {
    const int code = detail::code_of_text(table, text.c_str());
    return code < 0 ? nullptr : code_text(x, table, code);
}

/// The box type of "USER" or "FAX_CONFIDENTIAL_RX", the only texts the calls' checks let
/// through; any other text is sent as USER.
inline std::string* box_type(BoxExchange& x, const std::string& text) {
    const int code = detail::code_of_text(detail::BOX_TYPE_TEXTS, text.c_str());
    return code_text(x, detail::BOX_TYPE_TEXTS, code < 0 ? detail::WIRE_BOX_USER : code);
}

/// "ON" is ON, any other text OFF.
inline std::string* on_off(BoxExchange& x, const std::string& text) {
    const bool on = detail::code_of_text(detail::ON_OFF_TEXTS, text.c_str()) == detail::WIRE_ON;
    return code_text(x, detail::ON_OFF_TEXTS, on ? detail::WIRE_ON : detail::WIRE_OFF);
}

// --- reading ---------------------------------------------------------------------------------

/// Reads the enumeration elements of one answer by the wire rule, in place: each text becomes
/// its table's text of the code it reads as (a code outside the table stays its decimal
/// number), and a missing required element the text of the enumeration's first value, so that
/// the code after it compares the table's texts only. A text that reads as no code makes the
/// whole answer unreadable: it is logged, and the exchange ends as SOAP_TYPE, as it would for
/// an element of the wrong type, whatever else the answer says.
class AnswerReader {
public:
    /// For the answer to `operation` that the stack read with `status`; an answer it did not
    /// read whole is not looked at.
    AnswerReader(BoxExchange& x, int status, const char* operation)
        : x_(x), status_(status), operation_(operation) {}

    /// The stack's status, or SOAP_TYPE once an element was unreadable.
    int status() const { return status_; }

    /// The device's result code (SUCCESS for a missing element).
    int result(std::string*& text);

    void read(qvboxinfo__BOX_USCORECOMMON_USCOREENTRY& entry);
    void read(qvboxinfo__BOX_USCOREINFORMATION_USCOREENTRY& entry);
    void read(qvboxinfo__BOX_USCOREREFERENCE_USCOREENTRY& entry);
    void read(qvboxinfo__POLLINGBOX_USCOREINFORMATION_USCOREENTRY& entry);
    void read(qvboxinfo__BOX_USCOREID_USCOREERROR_USCOREINFORMATION_USCOREENTRY& entry);
    void read(qvboxinfo__DOCUMENT_USCOREERROR_USCOREINFORMATION_USCOREENTRY& entry);

private:
    /// Reads one element of `table` in place and gives its code; `required` fills a missing
    /// element with the first value. An unreadable text gives 0 and fails the answer.
    int element(const char* const* table, int count, std::string*& text, bool required,
                const char* name);
    template <size_t N>
    int element(const char* const (&table)[N], std::string*& text, bool required,
                const char* name) {
        return element(table, static_cast<int>(N), text, required, name);
    }

    BoxExchange& x_;
    int status_;
    const char* operation_;
};

/// Reads an answer of which only the result counts, records the outcome in `result` and gives
/// the exchange's status.
template <class Out>
int accept_result(BoxExchange& x, ResultInfo& result, int sent, const char* operation, Out& out) {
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

/// Appends one row per refused box, in order; an entry without its box ends the rows.
/// A box type other than the two the library names gives BOX_TYPE_UNKNOWN.
inline void append_box_id_errors(
    const std::vector<qvboxinfo__BOX_USCOREID_USCOREERROR_USCOREINFORMATION_USCOREENTRY>& entries,
    ResultInfo_RemovedBoxList& rows) {
    for (const auto& e : entries) {
        if (!e.box_USCOREid) break;
        BoxRemoveResult row;
        row.error_code = std::to_string(read_code(detail::RESULT_TEXTS, *e.result));
        row.box_path.set_type(detail::box_type_of_wire_text(e.box_USCOREid->type->c_str()));
        row.box_path.set_no(std::to_string(e.box_USCOREid->number));
        rows.add_error_box(std::move(row));
    }
}

/// The removal of every box of a kind, for the bulk operations: "USER" or
/// "FAX_CONFIDENTIAL_RX". Its answer's rows read as those of delete_box.
inline _qvboxinfo__delete_USCOREall_USCOREboxRequest delete_all_box_request(
    BoxExchange& x, const std::string& type) {
    _qvboxinfo__delete_USCOREall_USCOREboxRequest in;
    in.soap_default(x.soap());
    in.type = box_type(x, type);
    return in;
}

}  // namespace wire
}  // namespace corvane

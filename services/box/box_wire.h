#pragma once
// The box information service's exchange, and its enumerations on the wire: each goes out as
// its table's text (records/wire_texts.h) and comes in read by the wire rule.
#include <corvane/box_records.h>
#include <corvane/box_results.h>

#include <cstddef>
#include <string>
#include <vector>

#include "records/wire_texts.h"
#include "engine/answer_reader.h"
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

/// The wire rule (engine/answer_reader.h) over the entries of the box information service.
class BoxAnswerReader : public AnswerReader {
public:
    using AnswerReader::AnswerReader;

    void read(qvboxinfo__BOX_USCORECOMMON_USCOREENTRY& entry);
    void read(qvboxinfo__BOX_USCOREINFORMATION_USCOREENTRY& entry);
    void read(qvboxinfo__BOX_USCOREREFERENCE_USCOREENTRY& entry);
    void read(qvboxinfo__POLLINGBOX_USCOREINFORMATION_USCOREENTRY& entry);
    void read(qvboxinfo__BOX_USCOREID_USCOREERROR_USCOREINFORMATION_USCOREENTRY& entry);
    void read(qvboxinfo__DOCUMENT_USCOREERROR_USCOREINFORMATION_USCOREENTRY& entry);
};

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

/*
 * Keeps the outcome of a request as a result code plus a fault record, and offers the helpers that
 * read an answer. The operation row of the service id picks the factory for the result object and
 * the path of its namespace. The XML helpers find nodes and result texts, and the encoding helpers
 * convert texts between UTF-8, UTF-16 and the host's encoding.
 */
#include <corvane/log.h>
#include <corvane/platform.h>
#include <corvane/result.h>

#include <cstdlib>
#include <cstring>
#include <map>

#include "core/operation.h"
#include "records/wire_texts.h"
#include "platform/sys.h"

namespace corvane {

SoapFaultDetail::SoapFaultDetail(const char* error_code, const char* error_msg)
    : error_code_(error_code ? error_code : ""), error_msg_(error_msg ? error_msg : "") {}

SoapFault::SoapFault(const char* fault_code, const char* fault_string, const char* error_code,
                     const char* error_msg)
    : fault_code_(fault_code ? fault_code : ""),
      fault_string_(fault_string ? fault_string : ""),
      detail_(error_code, error_msg) {}

// Zero is stored as an empty text, which get_error_code reads back as 0.
void SoapFault::set_error_code(int code) {
    detail_.set_error_code(code == 0 ? "" : std::to_string(code).c_str());
}

ResultInfo::ResultInfo(const RequestInfo& request, RESULT_CODE code)
    : service_id_(request.get_service_id()), req_id_(request.get_req_id()), result_code_(code) {}

ResultInfo::~ResultInfo() = default;

void ResultInfo::load_xml(XmlNode) {}
void ResultInfo::load_xml2(XmlNode, RequestInfo&) {}

// Only the two codes tested here change the fault code; any other leaves the earlier one in place.
// The error number is replaced on each call, the message only when msg is given. A message with a
// nonzero error goes out as an ERR line, which a refusal capture on this thread also picks up.
void ResultInfo::set_result_code(RESULT_CODE code, int error, const char* msg) {
    result_code_ = code;
    if (code == RESULT_EXCEPTION) fault_.set_fault_code("soapenv:Client");
    else if (code == RESULT_INVALID_RESPONSE) fault_.set_fault_code("soapenv:Server");
    fault_.set_error_code(error);
    if (msg) {
        fault_.set_error_msg(msg);
        LogManager::log().puts(error != 0 ? Log::ERR : Log::INFO, "%s", msg);
    }
}

// An empty or non-numeric text reads as 0. The number is cast as it is, so it may match no
// enumerator.
SOAP_RESULT_CODE ResultInfo::get_error_code() const {
    return static_cast<SOAP_RESULT_CODE>(std::strtol(fault_.get_error_code(), nullptr, 10));
}

// Answers null, after an ERR line, when the row has no factory, so callers must test the pointer.
ResultInfo* ResultInfo::create_result_info(RequestInfo& request) {
    const detail::Operation& op = detail::operation(request.get_service_id());
    if (op.make_result) return op.make_result(request);
    LogManager::log().puts(Log::ERR, "Unknown ServiceID(%d)", static_cast<int>(request.get_service_id()));
    return nullptr;
}

std::string ResultInfo::get_name_space(SERVICE_ID id, const char* base) {
    const detail::Operation& op = detail::operation(id);
    if (!op.service || !op.named_namespace) return std::string();
    return std::string(base ? base : default_vendor_namespace_base()) + op.service->path;
}

// Reads the result text from below the element's first child. If that child starts with a "result"
// node, its text counts, or that of a "result" nested directly in it. When this gives nothing, a
// "result" in second place is tried. No match gives an empty string.
std::string ResultInfo::result_name(XmlNode element) {
    XmlNode c = element.first_child();
    if (!c) return std::string();
    std::string text;
    XmlNode first = c.first_child();
    if (first && first.local_name() == "result") {
        text = first.text();
        XmlNode inner = first.first_child();
        if (inner && inner.local_name() == "result") text = inner.text();
    }
    if (text.empty()) {
        XmlNode second = first ? first.next_sibling() : XmlNode();
        if (second && second.local_name() == "result") text = second.text();
    }
    return text;
}

RESULT_CODE_TYPE ResultInfo::result_code_type_is(const std::string& text) {
    // The legacy format knows only the table's texts; anything else reads as success.
    const int code = detail::result_code_of_text(text.c_str());
    return code > 0 ? static_cast<RESULT_CODE_TYPE>(code) : SUCCESS;
}

// Answers the starting node itself when nothing matches or name is null, so a caller that must
// know whether the search succeeded has to compare the name of the node it gets.
XmlNode ResultInfo::search_node(XmlNode node, const char* name) {
    if (!node || !name) return node;
    if (node.local_name() == name) return node;
    // Pre-order walk without recursion: a child is looked at before its own children.
    XmlNode n = node.first_child();
    while (n) {
        if (n.local_name() == name) return n;
        XmlNode down = n.first_child();
        if (down) {
            n = down;
            continue;
        }
        while (n && n != node && !n.next_sibling()) n = n.parent();
        // Climbing back to the starting node means its whole subtree has been seen; stopping here
        // keeps the walk out of that node's own siblings.
        if (!n || n == node) break;
        n = n.next_sibling();
    }
    return node;
}

// Answers the converted length plus one for a terminator, so 3 bytes of output give 4. Zero means
// empty input or a failed conversion; with empty input, out keeps its old content.
int ResultInfo::encode_shiftjis_to_utf8(const std::string& in, std::string& out) {
    if (in.empty()) return 0;
    return platform::host_to_utf8(in, out) ? static_cast<int>(out.size()) + 1 : 0;
}

int ResultInfo::encode_utf8_to_shiftjis(const std::string& in, std::string& out) {
    if (in.empty()) return 0;
    return platform::utf8_to_host(in, out) ? static_cast<int>(out.size()) + 1 : 0;
}

// The count is in 16-bit units, not characters: one character outside the basic plane takes a
// surrogate pair and gives 3.
int ResultInfo::encode_utf8_to_utf16(const std::string& in, std::u16string& out) {
    if (in.empty()) return 0;
    out.clear();
    std::string bytes;
    if (!platform::convert_encoding("UTF-8", platform::utf16_native_name(), in, bytes)) return 0;
    out.assign(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2);
    return static_cast<int>(out.size()) + 1;
}

int ResultInfo::encode_utf16_to_utf8(const std::u16string& in, std::string& out) {
    if (in.empty()) return 0;
    out.clear();
    // Each unit is two bytes. Both directions name the same native UTF-16 encoding, so either
    // reads what the other wrote.
    std::string bytes(reinterpret_cast<const char*>(in.data()), in.size() * 2);
    if (!platform::convert_encoding(platform::utf16_native_name(), "UTF-8", bytes, out)) return 0;
    return static_cast<int>(out.size()) + 1;
}

}  // namespace corvane

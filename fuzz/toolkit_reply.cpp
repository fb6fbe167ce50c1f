// The toolkit path's reply handling. The post itself goes through libcurl to the device and
// cannot run without a network; everything after it can: the receive dump with its secrets
// masked, the parse, the Body, a SOAP fault's reading, and otherwise the result class of the
// operation (chosen by the first byte) loading the Body and the device's result text.
#include <corvane/result.h>
#include <corvane/xml.h>

#include <memory>
#include <string>

#include "engine/call_frame.h"
#include "legacy/soap_toolkit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace corvane;
    if (size < 1) return 0;
    const SERVICE_ID id = static_cast<SERVICE_ID>(data[0] % (SID_ADD_GROUP_ADDRESS + 1));
    const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
    RequestInfo request(id, 1, "127.0.0.1", false);
    size_t seen = detail::CallFrame::mask_secrets(body).size();

    XmlDocument doc;
    std::string parse_error;
    XmlNode body_node;
    if (doc.parse(body, &parse_error)) body_node = legacy::find_body(doc);
    if (!body_node) {
        volatile size_t sink = seen + parse_error.size();
        (void)sink;
        return 0;
    }
    XmlNode first;
    for (XmlNode c = body_node.first_child(); c; c = c.next_sibling())
        if (c.is_element()) {
            first = c;
            break;
        }
    if (first && first.local_name() == "Fault") {
        ResultInfo fault(request, RESULT_SOAP_ERROR);
        fault.load_fault(first);
        seen += std::string(fault.get_fault_code()).size() +
                std::string(fault.get_fault_string()).size() +
                static_cast<size_t>(fault.get_error_code()) +
                std::string(fault.get_error_msg()).size();
    } else {
        std::unique_ptr<ResultInfo> result(ResultInfo::create_result_info(request));
        if (result) result->load_xml(body_node);
        const std::string text = ResultInfo::result_name(body_node);
        seen += text.size() + static_cast<size_t>(ResultInfo::result_code_type_is(text));
    }
    volatile size_t sink = seen;
    (void)sink;
    return 0;
}

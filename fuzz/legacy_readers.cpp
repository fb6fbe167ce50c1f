// The legacy DOM readers: the bytes parsed into the library's DOM, then read by the load_xml
// of the result class of an operation chosen by the first byte (the older result format), by
// the root checks every legacy reader starts with, and by each XmlParseUtil helper over every
// element of the document.
#include <corvane/result.h>
#include <corvane/xml.h>
#include <corvane/xml_parse_util.h>

#include <memory>
#include <string>
#include <vector>

#include "operations.h"
#include "legacy/legacy_root.h"

namespace {
void read_every_element(corvane::XmlNode node, size_t& seen, int depth) {
    using corvane::StringMap;
    using corvane::XmlParseUtil;
    // The DOM is pugixml's, whose parser does not recurse; this walk does, so it stops deep.
    if (!node || depth > 200) return;
    if (node.is_element()) {
        StringMap a, b, c;
        XmlParseUtil::parse_xml(node, a);
        XmlParseUtil::parse_xml_common_child(node, b);
        XmlParseUtil::parse_xml_common_under(node, c);
        seen += XmlParseUtil::get_str_value_from_simple_type(node).size();
        seen += static_cast<size_t>(XmlParseUtil::get_int_value_from_simple_type(node));
        seen += XmlParseUtil::get_uint_value_from_simple_type(node);
        std::string value;
        unsigned number = 0;
        for (const auto& kv : a) {
            XmlParseUtil::find_tag(a, kv.first.c_str(), value);
            XmlParseUtil::find_tag(a, kv.first.c_str(), number);
            seen += value.size() + number;
        }
        seen += b.size() + c.size();
        seen += node.attribute("type").size() + node.name().size();
    }
    for (corvane::XmlNode child = node.first_child(); child; child = child.next_sibling())
        read_every_element(child, seen, depth + 1);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace corvane;
    if (size < 1) return 0;
    const auto& ids = corvane_fuzz::operations_with_results();
    const SERVICE_ID id = ids[data[0] % ids.size()];
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    RequestInfo request(id, 1, "127.0.0.1", false);

    // The reader of the operation's result over the document's root.
    XmlDocument doc;
    doc.parse(bytes);
    std::unique_ptr<ResultInfo> result(ResultInfo::create_result_info(request));
    if (result) {
        result->load_xml(doc.document_element());
        result->load_fault(doc.document_element());
    }
    // The shared start of every legacy reader, over the same bytes.
    ResultInfo checked(request, RESULT_SUCCESS);
    XmlDocument again;
    legacy::load_root(checked, "FuzzResult", again, bytes, "BOX_INFO");
    legacy::check_root(checked, "FuzzResult", doc.document_element(), "BOX_INFO_LIST");

    size_t seen = 0;
    read_every_element(doc.document_element(), seen, 0);
    volatile size_t sink = seen + (result ? std::string(result->get_error_msg()).size() : 0);
    (void)sink;
    return 0;
}

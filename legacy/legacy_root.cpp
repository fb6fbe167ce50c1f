#include "legacy/legacy_root.h"

#include <corvane/log.h>
#include <corvane/xml_parse_util.h>

namespace corvane {
namespace legacy {

namespace {
// Reaches the result base's node search, which only result classes may use.
struct NodeSearch : ResultInfo {
    using ResultInfo::search_node;
};

void log_entry(const char* class_name) {
    LogManager::log().puts(Log::FINE, "%s::loadXml()", class_name ? class_name : "");
}

XmlNode find_root(ResultInfo& result, XmlNode root, const char* expected) {
    if (!root) {
        result.set_result_code(RESULT_INVALID_RESPONSE, 2, "Root node is NULL");
        return XmlNode();
    }
    // The search answers the root itself when nothing matches, so the name still has to agree.
    XmlNode found = NodeSearch::search_node(root, expected);
    if (!expected || found.local_name() != expected) {
        result.set_result_code(RESULT_INVALID_RESPONSE, 2, "Invalid Root node");
        return XmlNode();
    }
    return found;
}
}  // namespace

XmlNode check_root(ResultInfo& result, const char* class_name, XmlNode root, const char* expected) {
    log_entry(class_name);
    return find_root(result, root, expected);
}

XmlNode load_root(ResultInfo& result, const char* class_name, XmlDocument& doc,
                  const std::string& bytes, const char* expected) {
    log_entry(class_name);
    std::string error;
    if (!doc.parse(bytes, &error)) {
        result.set_result_code(RESULT_INVALID_RESPONSE, 2, error.c_str());
        return XmlNode();
    }
    return find_root(result, doc.document_element(), expected);
}

}  // namespace legacy

// A SOAP fault in the older result format: its strings, and the device's code and message
// under detail/mfp.
bool ResultInfo::load_fault(XmlNode element) {
    if (element.local_name() != "Fault") return false;
    fault_.set_fault_string(element.child("faultstring").text().c_str());
    fault_.set_fault_code(element.child("faultcode").text().c_str());
    load_fault_detail_xml(element.child("detail"));
    return true;
}

void ResultInfo::load_fault_detail_xml(XmlNode node) {
    if (!node) {
        fault_.set_error_code("3");
        return;
    }
    StringMap values;
    XmlParseUtil::parse_xml(node.child("mfp"), values);
    fault_.set_error_code(values["errorcode"].c_str());
    fault_.set_error_msg(values["errormsg"].c_str());
}

}  // namespace corvane

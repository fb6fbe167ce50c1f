#include "sim/legacy_answer.h"

#include <pugixml.hpp>

#include <cstring>

#include "sim/http.h"
#include "sim/wire_support.h"

namespace corvane {
namespace sim {
namespace {

const char* local_part(const char* name) {
    const char* colon = std::strchr(name, ':');
    return colon ? colon + 1 : name;
}

std::string namespace_of(pugi::xml_node element) {
    const std::string name = element.name();
    const size_t colon = name.find(':');
    const std::string attribute =
        colon == std::string::npos ? "xmlns" : "xmlns:" + name.substr(0, colon);
    for (pugi::xml_node node = element; node; node = node.parent()) {
        pugi::xml_attribute declared = node.attribute(attribute.c_str());
        if (declared) return declared.value();
    }
    return std::string();
}

pugi::xml_node child_by_local_name(pugi::xml_node parent, const char* local) {
    for (pugi::xml_node child : parent.children())
        if (child.type() == pugi::node_element && std::strcmp(local_part(child.name()), local) == 0)
            return child;
    return pugi::xml_node();
}

pugi::xml_node first_element(pugi::xml_node parent) {
    for (pugi::xml_node child : parent.children())
        if (child.type() == pugi::node_element) return child;
    return pugi::xml_node();
}

constexpr const char* kEnvelopeBegin =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>";
constexpr const char* kEnvelopeEnd = "</soap:Body></soap:Envelope>";
constexpr const char* kXmlType = "text/xml; charset=utf-8";

}  // namespace

BodyElement body_element(const std::string& body) {
    BodyElement out;
    pugi::xml_document document;
    if (!document.load_buffer(body.data(), body.size(), pugi::parse_default | pugi::parse_ws_pcdata_single))
        return out;
    pugi::xml_node envelope = first_element(document);
    if (!envelope || std::strcmp(local_part(envelope.name()), "Envelope") != 0) return out;
    pugi::xml_node element = first_element(child_by_local_name(envelope, "Body"));
    if (!element) return out;
    out.found = true;
    out.local_name = local_part(element.name());
    out.namespace_uri = namespace_of(element);
    return out;
}

std::string legacy_answer(const BodyElement& method, const Fault* fault) {
    const std::string text =
        fault && !fault->device_result.empty() ? fault->device_result : "SUCCESS";
    if (fault && fault->soap_fault) {
        std::string body = kEnvelopeBegin;
        body += "<soap:Fault><faultcode>soap:Server</faultcode><faultstring>" + xml_escape(text) +
                "</faultstring><detail><mfp><errorcode>" + std::to_string(result_code(text)) +
                "</errorcode><errormsg>" + xml_escape(text) + "</errormsg></mfp></detail>"
                "</soap:Fault>";
        body += kEnvelopeEnd;
        return http_answer(500, kXmlType, body);
    }
    const std::string name = xml_escape(method.local_name) + "Response";
    const std::string qualified = method.namespace_uri.empty() ? name : "m:" + name;
    std::string body = kEnvelopeBegin;
    body += "<" + qualified;
    if (!method.namespace_uri.empty())
        body += " xmlns:m=\"" + xml_escape(method.namespace_uri) + "\"";
    // No whitespace between the elements: readers take the result as the first child.
    if (fault && fault->omit_expected_part && fault->device_result.empty())
        body += "/>";
    else
        body += "><result>" + xml_escape(text) + "</result></" + qualified + ">";
    body += kEnvelopeEnd;
    return http_answer(200, kXmlType, body);
}

}  // namespace sim
}  // namespace corvane

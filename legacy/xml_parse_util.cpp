#include <corvane/log.h>
#include <corvane/xml_parse_util.h>

#include <climits>
#include <cstdlib>

namespace corvane {

namespace {
// A child counts as simple when its text is its one and only child node.
bool is_simple(XmlNode child) {
    XmlNode first = child.first_child();
    return first && !first.next_sibling();
}

void add_child(XmlNode child, StringMap& map) {
    const std::string name = child.local_name();
    if (is_simple(child)) map[name] = child.text();
    else LogManager::log().puts(Log::FINE, "Skip Tag [%s]", name.c_str());
}
// Decimal text as atoi reads it (blanks, a sign, digits up to the first other character), but
// saturating where atoi's overflow is undefined.
long long to_number(const char* text) { return text ? std::strtoll(text, nullptr, 10) : 0; }
}  // namespace

std::string XmlParseUtil::get_str_value_from_simple_type(XmlNode node) { return node.text(); }

int XmlParseUtil::get_int_value_from_simple_type(XmlNode node) {
    const long long v = to_number(node.text().c_str());
    return v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : static_cast<int>(v);
}

unsigned XmlParseUtil::get_uint_value_from_simple_type(XmlNode node) {
    // Wraps as the 32-bit conversion of atoi's result does, so sizes above INT_MAX survive.
    return static_cast<unsigned>(to_number(node.text().c_str()));
}

void XmlParseUtil::parse_xml(XmlNode node, StringMap& map) {
    for (XmlNode c = node.first_child(); c; c = c.next_sibling()) add_child(c, map);
}

void XmlParseUtil::parse_xml_common_child(XmlNode node, StringMap& map) {
    // The DOM answers a missing index with a null node: the walk stops there, entries stay.
    XmlNode c = node.first_child();
    for (int i = 0; i < 20 && c; ++i, c = c.next_sibling()) add_child(c, map);
}

void XmlParseUtil::parse_xml_common_under(XmlNode node, StringMap& map) {
    for (XmlNode c = node.first_child(); c; c = c.next_sibling()) {
        if (c.is_element() && c.local_name() == "common") parse_xml(c, map);
        else add_child(c, map);
    }
}

bool XmlParseUtil::find_tag(const StringMap& map, const char* tag, std::string& value) {
    auto it = tag ? map.find(tag) : map.end();
    if (it == map.end()) {
        LogManager::log().puts(Log::ERR, "Not found tag[%s]", tag ? tag : "(null)");
        value.clear();
        return false;
    }
    value = it->second;
    return true;
}

bool XmlParseUtil::find_tag(const StringMap& map, const char* tag, unsigned& value) {
    auto it = tag ? map.find(tag) : map.end();
    if (it == map.end()) {
        LogManager::log().puts(Log::ERR, "Not found tag[%s]", tag ? tag : "(null)");
        return false;
    }
    value = static_cast<unsigned>(to_number(it->second.c_str()));
    return true;
}

}  // namespace corvane

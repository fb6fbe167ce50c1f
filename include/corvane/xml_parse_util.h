#pragma once
// Readers of the older XML result format: DOM nodes to string maps and typed values.
#include <corvane/export.h>
#include <corvane/xml.h>

#include <map>
#include <string>

namespace corvane {

/// A legacy string map: element name to text, one value per name.
using StringMap = std::map<std::string, std::string>;

/// Stateless helpers over XmlNode (all static).
class CORVANE_API XmlParseUtil {
public:
    /// The node's text.
    static std::string get_str_value_from_simple_type(XmlNode node);
    /// The node's text as a decimal number, read as atoi does (0 when it is not a number).
    static int get_int_value_from_simple_type(XmlNode node);
    static unsigned get_uint_value_from_simple_type(XmlNode node);

    /// Adds one entry per simple child (a child whose only child node is its text), under the
    /// child's local name; other children are skipped with FINE "Skip Tag [<name>]". A name that
    /// occurs twice keeps the later text.
    static void parse_xml(XmlNode node, StringMap& map);
    /// The same over the first 20 children; the walk ends quietly at the last child.
    static void parse_xml_common_child(XmlNode node, StringMap& map);
    /// The simple children of the node, and in their place the simple children of each child
    /// named "common".
    static void parse_xml_common_under(XmlNode node, StringMap& map);

    /// True with the value when `tag` is present; else ERR "Not found tag[<tag>]", an empty
    /// value and false.
    static bool find_tag(const StringMap& map, const char* tag, std::string& value);
    /// True with the value read as atoi does; else ERR "Not found tag[<tag>]", `value`
    /// unchanged and false.
    static bool find_tag(const StringMap& map, const char* tag, unsigned& value);
};

}  // namespace corvane

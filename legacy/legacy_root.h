#pragma once
// The start that every legacy load_xml shares: the FINE entry line and the root check.
#include <corvane/log.h>
#include <corvane/result.h>
#include <corvane/xml.h>

#include <string>

namespace corvane {
namespace legacy {

/// Logs FINE "<class_name>::loadXml()" and finds the element named `expected` (by local name)
/// in `root`. A null root sets result code 4, error 2, "Root node is NULL"; a found element of
/// another name sets code 4, error 2, "Invalid Root node". Answers the element, or null.
XmlNode check_root(ResultInfo& result, const char* class_name, XmlNode root, const char* expected);

/// The same over the bytes of a reply, parsed into `doc`; a parse failure sets code 4, error 2
/// with the parser's error text.
XmlNode load_root(ResultInfo& result, const char* class_name, XmlDocument& doc,
                  const std::string& bytes, const char* expected);

/// The rows of a legacy listing: after the root check (check_root with `expected`), `row(node)`
/// for each child element of the root named `row_name` (or `other_name`, when given), in their
/// order; any other element is logged FINE "Unknown node [...]" and skipped. False when the
/// root check failed.
template <class Row>
bool each_row(ResultInfo& result, const char* class_name, XmlNode element, const char* expected,
              Row row, const char* row_name = "information", const char* other_name = nullptr) {
    XmlNode root = check_root(result, class_name, element, expected);
    if (!root) return false;
    for (XmlNode c = root.first_child(); c; c = c.next_sibling()) {
        if (!c.is_element()) continue;
        const std::string name = c.local_name();
        if (name != row_name && !(other_name && name == other_name)) {
            LogManager::log().puts(Log::FINE, "Unknown node [%s]", name.c_str());
            continue;
        }
        row(c);
    }
    return true;
}

}  // namespace legacy
}  // namespace corvane

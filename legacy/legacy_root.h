#pragma once
// The start that every legacy load_xml shares: the FINE entry line and the root check.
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

}  // namespace legacy
}  // namespace corvane

#pragma once
// A parsed XML text for the legacy readers' tests: the document and its root element.
#include <corvane/xml.h>

#include <gtest/gtest.h>

#include <string>

namespace corvane_test {

struct Xml {
    explicit Xml(const std::string& text) {
        std::string error;
        EXPECT_TRUE(doc.parse(text, &error)) << error << " in " << text;
        root = doc.document_element();
    }
    corvane::XmlDocument doc;
    corvane::XmlNode root;
};

}  // namespace corvane_test

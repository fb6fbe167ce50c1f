#pragma once
// A small read-only view of an XML DOM: the element and text nodes of a parsed reply.
#include <corvane/export.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace corvane {

/// A node of an XmlDocument, valid while the document lives. A default node is null; every
/// accessor of a null node answers empty.
class CORVANE_API XmlNode {
public:
    XmlNode() = default;

    bool is_null() const { return node_ == nullptr; }
    explicit operator bool() const { return node_ != nullptr; }
    bool is_element() const;
    bool is_text() const;

    /// The qualified name ("soap:Body"); empty for text nodes.
    std::string name() const;
    /// The name without its namespace prefix ("Body").
    std::string local_name() const;
    /// The text of the node and all its descendants, joined in document order.
    std::string text() const;

    bool has_attribute(const char* name) const;
    /// The attribute's value, empty when absent.
    std::string attribute(const char* name) const;

    /// Element and text children in document order.
    std::vector<XmlNode> children() const;
    XmlNode first_child() const;
    XmlNode next_sibling() const;
    XmlNode parent() const;
    /// The first child element with this local name, or null.
    XmlNode child(const char* local_name) const;

    bool operator==(const XmlNode& other) const { return node_ == other.node_; }
    bool operator!=(const XmlNode& other) const { return node_ != other.node_; }

    /// For the library's own parsers: wraps an internal node handle.
    static XmlNode from_handle(void* handle);
    void* handle() const { return node_; }

private:
    void* node_ = nullptr;
};

/// A parsed XML document; owns the nodes its views point into.
class CORVANE_API XmlDocument {
public:
    XmlDocument();
    ~XmlDocument();
    XmlDocument(XmlDocument&&) noexcept;
    XmlDocument& operator=(XmlDocument&&) noexcept;
    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;

    /// Parses `size` bytes; false with the parser's error text on malformed input.
    bool parse(const char* data, size_t size, std::string* error = nullptr);
    bool parse(const std::string& text, std::string* error = nullptr) {
        return parse(text.data(), text.size(), error);
    }
    /// The root element, or null when nothing was parsed.
    XmlNode document_element() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace corvane

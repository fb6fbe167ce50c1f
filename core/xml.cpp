#include <corvane/xml.h>

#include <pugixml.hpp>

#include <cstring>

namespace corvane {

namespace {
pugi::xml_node node_of(void* handle) {
    return pugi::xml_node(static_cast<pugi::xml_node_struct*>(handle));
}
bool is_text_type(pugi::xml_node_type t) { return t == pugi::node_pcdata || t == pugi::node_cdata; }
bool is_visible(const pugi::xml_node& n) { return n.type() == pugi::node_element || is_text_type(n.type()); }

// Iterative, so that a deeply nested document cannot exhaust the stack.
void collect_text(const pugi::xml_node& root, std::string& out) {
    if (is_text_type(root.type())) {
        out += root.value();
        return;
    }
    pugi::xml_node n = root.first_child();
    while (n) {
        if (is_text_type(n.type())) out += n.value();
        if (n.first_child()) {
            n = n.first_child();
            continue;
        }
        while (n && n != root && !n.next_sibling()) n = n.parent();
        if (!n || n == root) break;
        n = n.next_sibling();
    }
}

XmlNode wrap(const pugi::xml_node& n) { return XmlNode::from_handle(n.internal_object()); }
}  // namespace

XmlNode XmlNode::from_handle(void* handle) {
    XmlNode n;
    n.node_ = handle;
    return n;
}

bool XmlNode::is_element() const { return node_ && node_of(node_).type() == pugi::node_element; }
bool XmlNode::is_text() const { return node_ && is_text_type(node_of(node_).type()); }

std::string XmlNode::name() const { return node_ && is_element() ? node_of(node_).name() : ""; }

std::string XmlNode::local_name() const {
    std::string n = name();
    size_t colon = n.find(':');
    return colon == std::string::npos ? n : n.substr(colon + 1);
}

std::string XmlNode::text() const {
    std::string out;
    if (node_) collect_text(node_of(node_), out);
    return out;
}

bool XmlNode::has_attribute(const char* attr) const {
    return node_ && attr && node_of(node_).attribute(attr);
}

std::string XmlNode::attribute(const char* attr) const {
    if (!node_ || !attr) return std::string();
    return node_of(node_).attribute(attr).value();
}

std::vector<XmlNode> XmlNode::children() const {
    std::vector<XmlNode> out;
    if (!node_) return out;
    for (pugi::xml_node c = node_of(node_).first_child(); c; c = c.next_sibling())
        if (is_visible(c)) out.push_back(wrap(c));
    return out;
}

XmlNode XmlNode::first_child() const {
    if (!node_) return XmlNode();
    for (pugi::xml_node c = node_of(node_).first_child(); c; c = c.next_sibling())
        if (is_visible(c)) return wrap(c);
    return XmlNode();
}

XmlNode XmlNode::next_sibling() const {
    if (!node_) return XmlNode();
    for (pugi::xml_node c = node_of(node_).next_sibling(); c; c = c.next_sibling())
        if (is_visible(c)) return wrap(c);
    return XmlNode();
}

XmlNode XmlNode::parent() const {
    if (!node_) return XmlNode();
    pugi::xml_node p = node_of(node_).parent();
    return p && p.type() == pugi::node_element ? wrap(p) : XmlNode();
}

XmlNode XmlNode::child(const char* local) const {
    if (!node_ || !local) return XmlNode();
    for (XmlNode c = first_child(); c; c = c.next_sibling())
        if (c.is_element() && c.local_name() == local) return c;
    return XmlNode();
}

struct XmlDocument::Impl {
    pugi::xml_document doc;
};

XmlDocument::XmlDocument() : impl_(new Impl) {}
XmlDocument::~XmlDocument() = default;
XmlDocument::XmlDocument(XmlDocument&&) noexcept = default;
XmlDocument& XmlDocument::operator=(XmlDocument&&) noexcept = default;

bool XmlDocument::parse(const char* data, size_t size, std::string* error) {
    if (!impl_) impl_.reset(new Impl);
    pugi::xml_parse_result r = impl_->doc.load_buffer(data, size);
    if (!r) {
        impl_->doc.reset();
        if (error) *error = r.description();
        return false;
    }
    return true;
}

XmlNode XmlDocument::document_element() const {
    if (!impl_) return XmlNode();
    pugi::xml_node e = impl_->doc.document_element();
    return e ? wrap(e) : XmlNode();
}

}  // namespace corvane

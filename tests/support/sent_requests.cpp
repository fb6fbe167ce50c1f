/*
 * Turns the simulator's recorded request bodies back into XML trees that a test can query by path.
 * Names are compared without their namespace prefix, so the prefix a sender chose does not matter.
 * A missing step yields a null node, which the text lookup reports as nothing, distinct from an
 * empty element.
 */
#include "support/sent_requests.h"

#include <algorithm>
#include <cstring>

namespace corvane_test {

namespace {

std::string local_name(const pugi::xml_node& n) {
    const char* name = n.name();
    const char* colon = std::strchr(name, ':');
    return colon ? colon + 1 : name;
}

pugi::xml_node first_child_named(const pugi::xml_node& n, const std::string& name) {
    for (pugi::xml_node c : n.children())
        if (c.type() == pugi::node_element && local_name(c) == name) return c;
    return pugi::xml_node();
}

// For "a/b" the first pass takes "a" (begin 0, end 1), the second "b" (begin 2, end 3); begin 4
// then ends the loop.
pugi::xml_node at(pugi::xml_node n, const std::string& path) {
    size_t begin = 0;
    while (n && begin <= path.size()) {
        const size_t end = std::min(path.find('/', begin), path.size());
        n = first_child_named(n, path.substr(begin, end - begin));
        begin = end + 1;
    }
    return n;
}

}  // namespace

std::optional<std::string> SentRequest::text(const std::string& path) const {
    const pugi::xml_node e = at(request, path);
    if (!e) return std::nullopt;
    return std::string(e.text().get());
}

std::vector<std::string> SentRequest::children() const {
    std::vector<std::string> names;
    for (pugi::xml_node c : request.children())
        if (c.type() == pugi::node_element) names.push_back(local_name(c));
    return names;
}

std::vector<SentRequest> sent_requests(const corvane::sim::Simulator& sim,
                                       const std::string& element) {
    std::vector<SentRequest> out;
    for (const corvane::sim::RecordedRequest& r : sim.requests()) {
        if (r.operation != element) continue;
        SentRequest one;
        // The node in request points into this document, so copies of the record share ownership
        // of it.
        one.doc = std::make_shared<pugi::xml_document>();
        if (one.doc->load_string(r.body.c_str())) {
            const pugi::xml_node body = at(one.doc->document_element(), "Body");
            for (pugi::xml_node c : body.children())
                if (c.type() == pugi::node_element) {
                    one.request = c;
                    break;
                }
        }
        // A body that does not parse is still added, with a null request, so the count matches
        // what arrived.
        out.push_back(one);
    }
    return out;
}

}  // namespace corvane_test

#pragma once
// The requests a simulator received, read back as XML: the body's request element of each,
// with paths to its children, so that a missing element and one with the wrong text both show.
#include <pugixml.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/simulator.h"

namespace corvane_test {

struct SentRequest {
    std::shared_ptr<pugi::xml_document> doc;
    pugi::xml_node request;  // "create_document_enumerationRequest", ...
    /// The text at `path` ("identification_information/type"), following the first child of
    /// each name; nothing when an element on the way is missing.
    std::optional<std::string> text(const std::string& path) const;
    /// The local names of the request's element children, in order.
    std::vector<std::string> children() const;
};

/// Every recorded request whose body element is `element`, in the order they arrived.
std::vector<SentRequest> sent_requests(const corvane::sim::Simulator& sim,
                                       const std::string& element);

}  // namespace corvane_test

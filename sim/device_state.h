#pragma once
// The simulator's sample state.
#include "sim/simulator.h"

namespace corvane {
namespace sim {

/// Replaces the boxes with the sample set: user boxes 1 "Sales" (password "1111"), 2 "Design"
/// (no password), 10 a Japanese name, and fax confidential-reception box 1 (password "2222");
/// the users admin ("Admin-pass-1"), alice ("Alice-pass-2") and carol (no password). With them
/// their documents: three in user box 1 (one with a Japanese name), one in the fax box, and two
/// in the polling box (one with a Japanese name).
void seed_sample_boxes(DeviceState& state);
/// Replaces the documents with that sample set; the caller holds the state's lock.
void seed_sample_documents(DeviceState& state);

/// Replaces boxes and documents with a generated set, for hosts and benchmarks: user boxes 1 to
/// `boxes` ("Box 1" ...) without password, each holding `documents_per_box` documents
/// ("Document 1" ...), and as many in the polling box.
void seed_generated(DeviceState& state, int boxes, int documents_per_box);

}  // namespace sim
}  // namespace corvane

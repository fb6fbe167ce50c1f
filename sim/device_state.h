#pragma once
// The simulator's sample state.
#include "sim/simulator.h"

namespace corvane {
namespace sim {

/// Replaces the boxes with the sample set: user boxes 1 "Sales" (password "1111"), 2 "Design"
/// (no password), 10 a Japanese name, and fax confidential-reception box 1 (password "2222");
/// and the users admin ("Admin-pass-1"), alice ("Alice-pass-2") and carol (no password).
void seed_sample_boxes(DeviceState& state);

}  // namespace sim
}  // namespace corvane

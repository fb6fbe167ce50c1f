// The bulk registrations' answers: boxes made and removed by the batch, users, people and
// groups registered, each exchange run by the library against the answers in the input, then
// the counts and the first refusal of the result read as a host would.
#include "answer_target.h"
#include "operations.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto result = corvane_fuzz::run_exchange(corvane_fuzz::BULK_OPERATIONS, data, size,
                                             corvane_fuzz::fill_bulk_request);
    return corvane_fuzz::read_result(result);
}

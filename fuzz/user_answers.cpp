// The user list's answers: the enumeration's create, its chunks (one answer per chunk, up to
// the input's last answer) and its release, each exchange run by the library against the
// answers in the input, then every user row of the result read as a host would.
#include "answer_target.h"
#include "operations.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto result = corvane_fuzz::run_exchange(corvane_fuzz::USER_OPERATIONS, data, size);
    return corvane_fuzz::read_result(result);
}

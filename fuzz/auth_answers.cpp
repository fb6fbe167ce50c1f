// The session's answers: a login (its token and encoding), a logout and the authentication
// status, each exchange run by the library against the answers in the input, then the result
// read as a host would.
#include "answer_target.h"
#include "operations.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto result = corvane_fuzz::run_exchange(corvane_fuzz::AUTH_OPERATIONS, data, size);
    return corvane_fuzz::read_result(result);
}

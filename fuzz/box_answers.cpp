// The box information service's answers: an operation of the service chosen by the first
// byte, its exchange run by the library against the answers in the rest of the input (HTTP
// status line, headers and body, read by the generated deserialisers with the call frame's
// settings, then by the AnswerReader and the result's own filling), then the result read as a
// host would.
#include <corvane/box_results.h>

#include "answer_target.h"
#include "operations.h"


extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto result = corvane_fuzz::run_exchange(corvane_fuzz::BOX_OPERATIONS, data, size);
    return corvane_fuzz::read_result(result);
}

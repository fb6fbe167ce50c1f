// The answers to the calls that change a box's documents: a rename, a move, a removal of
// named documents and of every document, of a user box and of the polling box, each exchange
// run by the library against the answers in the input, then the result read as a host would
// (the renamed record, the rows of the documents the device kept).
#include "answer_target.h"
#include "operations.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto result = corvane_fuzz::run_exchange(corvane_fuzz::DOCUMENT_CHANGE_OPERATIONS, data, size);
    return corvane_fuzz::read_result(result);
}

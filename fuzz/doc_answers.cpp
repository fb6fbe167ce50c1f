// The document listing's answers: the enumeration's create, its pages (one answer per page,
// up to the input's last answer) and its destroy, for a user box and for the polling box, each
// exchange run by the library against the answers in the input, then every row of the result
// read as a host would.
#include <corvane/box_results.h>
#include <corvane/doc_results.h>

#include "answer_target.h"
#include "operations.h"


extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto result = corvane_fuzz::run_exchange(corvane_fuzz::DOCUMENT_OPERATIONS, data, size);
    return corvane_fuzz::read_result(result);
}

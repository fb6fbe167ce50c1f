// The answers of the picture and stored-data operations: thumbnails of a box, the preview of a
// page, and a download's preparation, its files (one answer per call, up to the input's last
// answer) and its cancel, each run by the library against the answers in the input, inline, in
// MTOM or MIME packages, then the result read whole as a host would.
#include <corvane/image_results.h>

#include "answer_target.h"
#include "operations.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto result = corvane_fuzz::run_exchange(corvane_fuzz::PICTURE_OPERATIONS, data, size);
    return corvane_fuzz::read_result(result);
}

// A connection kept from one request to the next: two operations, chosen by the first two
// bytes, run one after the other by one engine with keep-alive on, against connections made
// of the rest of the input (each the bytes a device sends on one connection, answers one after
// the other). A connection whose bytes run out closes as the next request arrives, as a device
// that reads a request and hangs up. Whatever the answers, a request that changes the device
// goes out at most once (a second send aborts the target); one that only reads may go out once
// more, on a new connection.
#include <cstdlib>

#include "answer_target.h"
#include "core/operation.h"
#include "operations.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using corvane_fuzz::KEPT_OPERATIONS;
    constexpr size_t n = sizeof KEPT_OPERATIONS / sizeof KEPT_OPERATIONS[0];
    if (size < 2) return 0;
    const corvane_fuzz::KeptPair pair = corvane_fuzz::run_kept_pair(
        KEPT_OPERATIONS, data, size, corvane_fuzz::fill_bulk_request);
    std::string seen;
    for (int i = 0; i < 2; ++i) {
        const corvane::SERVICE_ID id = KEPT_OPERATIONS[data[i] % n];
        if ((corvane::detail::operation(id).flags & corvane::detail::OP_READS) == 0 &&
            pair.sent[i] > 1)
            std::abort();  // a change went out twice
        if (pair.results[i]) seen += corvane_fuzz::summary(*pair.results[i]);
    }
    volatile size_t sink = seen.size();
    (void)sink;
    return 0;
}

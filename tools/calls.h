#pragma once
// What every command does with a call: name why it failed, and print.
#include <corvane/corvane.h>

#include <cstdio>
#include <string>

#include "explain.h"
#include "output.h"
#include "session.h"

namespace corvane_cli {

// The client whose service calls the commands name: session.call<&Client::service_...>(...).
using Client = corvane::MfpSoapClient;

// --- printing ------------------------------------------------------------------------------

inline void print(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

// The reason in one line, with what it means; what to do about it on a second line.
inline int fail(const std::string& reason, int status = EXIT_FAILED) {
    std::string hint;
    const std::string line = explained(reason, hint);
    std::fprintf(stderr, "corvane: %s\n", printable(line).c_str());
    if (!hint.empty()) std::fprintf(stderr, "corvane: hint: %s\n", printable(hint).c_str());
    return status;
}

/// Asks on the terminal before `what` is done ("remove user box 2"): true for yes. With --yes
/// it does not ask; without a terminal it refuses, with `refusal` saying how to go on.
bool confirmed(bool yes, const std::string& what, std::string& refusal);

// --- what a call handed back --------------------------------------------------------------

// Empty when the call's result at `index` is a success; else the one-line reason.
template <class T>
std::string failure(const Replies<T>& replies, size_t index = 0) {
    if (replies.status.kind != CallStatus::ANSWERED) return replies.status.reason;
    if (index >= replies.results.size()) return "no answer";
    const T& result = *replies.results[index];
    if (result.get_result_code() != corvane::RESULT_SUCCESS) return Session::reason_of(result);
    return "";
}

}  // namespace corvane_cli

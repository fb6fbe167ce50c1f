#pragma once
// What every command does with a call: issue it through the session, copy its result out of
// the callback, name why it failed, and print.
#include <corvane/corvane.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "output.h"
#include "session.h"

namespace corvane_cli {

// --- printing ------------------------------------------------------------------------------

inline void print(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

inline int fail(const std::string& reason, int status = EXIT_FAILED) {
    std::fprintf(stderr, "corvane: %s\n", printable(reason).c_str());
    return status;
}

// --- synchronous calls ---------------------------------------------------------------------

// What a call handed back, copied out of the callback: the base (code and fault) and, when
// the result is of the expected class, a deep copy of it.
template <class T>
struct Reply {
    std::unique_ptr<corvane::ResultInfo> base;
    std::unique_ptr<T> full;
};

template <class T>
struct Replies {
    CallStatus status;
    std::vector<Reply<T>> results;
};

template <class T>
Replies<T> call_for(Session& session, const Session::Issue& issue, size_t count = 1) {
    Replies<T> out;
    out.status = session.call(
        issue,
        [&out](corvane::ResultInfo& r) {
            Reply<T> reply;
            reply.base = std::make_unique<corvane::ResultInfo>(r);
            if (auto* typed = dynamic_cast<T*>(&r)) reply.full = std::make_unique<T>(*typed);
            out.results.push_back(std::move(reply));
        },
        count);
    return out;
}

// Empty when the reply is a success with the expected result; else the one-line reason.
template <class T>
std::string failure(const Replies<T>& replies, size_t index = 0) {
    if (replies.status.kind != CallStatus::ANSWERED) return replies.status.reason;
    if (index >= replies.results.size()) return "no answer";
    const Reply<T>& reply = replies.results[index];
    if (reply.base->get_result_code() != corvane::RESULT_SUCCESS)
        return Session::reason_of(*reply.base);
    if (!reply.full) return "unexpected kind of answer";
    return "";
}

}  // namespace corvane_cli

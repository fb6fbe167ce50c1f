#pragma once
// Sets a request's cancel flag without its log line, for code that holds a lock of its own:
// the line is written once the lock is let go, so that a log output that calls back into the
// client never meets a library lock held behind the log's.
#include <corvane/log.h>
#include <corvane/request.h>

namespace corvane {
namespace detail {

struct CancelMark {
    static void set(RequestInfo& request) { request.cancel_ = true; }
    /// The line set_cancel(true) writes.
    static void log_set() { LogManager::log().puts(Log::INFO, "RequestInfo::set_cancel(true)"); }
};

}  // namespace detail
}  // namespace corvane

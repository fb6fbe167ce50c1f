#pragma once
// What the library itself marks on a request beside its public setters: the cancel flag set
// without its log line, for code that holds a lock of its own (the line is written once the
// lock is let go, so that a log output that calls back into the client never meets a library
// lock held behind the log's), and the counters of the answer being read.
#include <corvane/log.h>
#include <corvane/request.h>

namespace corvane {
namespace detail {

struct CancelMark {
    static void set(RequestInfo& request) { request.cancel_ = true; }
    /// The line set_cancel(true) writes.
    static void log_set() { LogManager::log().puts(Log::INFO, "RequestInfo::set_cancel(true)"); }
};

/// The answer counters of a request: the exchange counts what it reads, a host asks how far it
/// has come.
struct AnswerCounter {
    static void start(const RequestInfo& r) {
        r.received_ = 0;
        r.announced_ = 0;
    }
    static void set(const RequestInfo& r, unsigned long long body, unsigned long long announced) {
        r.received_ = body;
        r.announced_ = announced;
    }
    static TransferProgress read(const RequestInfo& r) {
        TransferProgress p;
        p.request_id = r.get_req_id();
        p.running = true;
        p.received = r.received_;
        p.announced = r.announced_;
        return p;
    }
};

}  // namespace detail
}  // namespace corvane

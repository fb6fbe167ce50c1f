/*
 * Builds service requests and hands them from the threads that make them to the one that runs
 * them. A RequestInfo takes its method and endpoint from the operation row of its service id, then
 * gathers parameters, which may nest. RequestQueue owns a request from push until pop releases it,
 * and its lock guards the list and each mark made in it. Cancelling only sets a flag on the queued
 * request; pop later discards those so marked.
 */
#include <corvane/log.h>
#include <corvane/request.h>

#include <climits>
#include <cstdio>
#include <cstring>

#include "core/request_marks.h"
#include "core/operation.h"


namespace corvane {

namespace {

std::string decimal(int v) { return std::to_string(v); }
std::string decimal(unsigned v) { return std::to_string(v); }

}  // namespace

const char* get_soap_method_name(int service_id) { return detail::operation(service_id).method; }

const char* get_endpoint_path(int service_id) { return detail::operation(service_id).path(); }

// --- SoapParam -----------------------------------------------------------------------------

SoapParam::SoapParam(const char* n, const char* v, VARENUM t)
    : name(n ? n : ""), value(v ? v : ""), type(t) {}
SoapParam::SoapParam(const char* n, int v, VARENUM t) : name(n ? n : ""), value(decimal(v)), type(t) {}
SoapParam::SoapParam(const char* n, unsigned v, VARENUM t)
    : name(n ? n : ""), value(decimal(v)), type(t) {}

bool SoapParam::add_child(const SoapParam& child) {
    if (child.name.empty()) return false;
    children_.push_back(child);
    return true;
}
// A null name is refused, while a null value is stored as an empty text.
bool SoapParam::add_child(const char* n, const char* v, VARENUM t) {
    if (!n) return false;
    children_.emplace_back(n, v, t);
    return true;
}
bool SoapParam::add_child(const char* n, int v, VARENUM t) {
    if (!n) return false;
    children_.emplace_back(n, v, t);
    return true;
}
bool SoapParam::add_child(const char* n, unsigned v, VARENUM t) {
    if (!n) return false;
    children_.emplace_back(n, v, t);
    return true;
}

// --- RequestInfo ---------------------------------------------------------------------------

RequestInfo::RequestInfo(SERVICE_ID id, int req_id, const char* server, bool ssl)
    : method_(get_soap_method_name(id)), service_id_(id), req_id_(req_id) {
    // A server text that starts with "http" is taken as the complete endpoint: the ssl flag and
    // the operation's own path are then ignored.
    if (server && std::strncmp(server, "http", 4) == 0) {
        uri_ = server;
        return;
    }
    const char* path = get_endpoint_path(id);
    // Without a path there is no endpoint to build, and uri_ stays empty.
    if (!*path) return;
    // Two different colon positions mean at least two colons, hence an IPv6 literal; a single
    // colon adds no brackets. Finding two also proves the text is not empty before host[0] is
    // read.
    std::string host = server ? server : "";
    // A bare IPv6 literal needs its brackets inside a URL, or the port would read as part of it.
    if (host.find(':') != host.find_last_of(':') && host[0] != '[') host = "[" + host + "]";
    uri_ = std::string(ssl ? "https://" : "http://") + host + (ssl ? ":9091" : ":9090") + path;
}

// The flag is loaded explicitly and copied as it stands now: cancelling one object later does not
// reach the other. The answer counters are not carried over.
RequestInfo::RequestInfo(const RequestInfo& o)
    : method_(o.method_), uri_(o.uri_), service_id_(o.service_id_), req_id_(o.req_id_),
      cancel_(o.cancel_.load()), params_(o.params_) {}

RequestInfo& RequestInfo::operator=(const RequestInfo& o) {
    if (this != &o) {
        method_ = o.method_;
        uri_ = o.uri_;
        service_id_ = o.service_id_;
        req_id_ = o.req_id_;
        cancel_ = o.cancel_.load();
        params_ = o.params_;
    }
    return *this;
}

RequestInfo::~RequestInfo() = default;

bool RequestInfo::add_param(SoapParam param) {
    if (param.name.empty()) return false;
    params_.push_back(std::move(param));
    return true;
}
bool RequestInfo::add_param(const char* n, const char* v, VARENUM t) {
    if (!n) return false;
    params_.emplace_back(n, v, t);
    return true;
}
bool RequestInfo::add_param(const char* n, int v, VARENUM t) {
    if (!n) return false;
    params_.emplace_back(n, v, t);
    return true;
}
bool RequestInfo::add_param(const char* n, unsigned v, VARENUM t) {
    if (!n) return false;
    params_.emplace_back(n, v, t);
    return true;
}

// Finds the first parameter of that name at the top level; children are not searched. The pointer
// refers into params_, so use it before the list is changed.
const SoapParam* RequestInfo::get_param(const char* n) const {
    if (!n) return nullptr;
    for (const SoapParam& p : params_)
        if (p.name == n) return &p;
    return nullptr;
}

bool RequestInfo::is_cancel() const { return cancel_; }

void RequestInfo::set_cancel(bool cancel) {
    LogManager::log().puts(Log::INFO, "RequestInfo::set_cancel(%s)", cancel ? "true" : "false");
    cancel_ = cancel;
}

// --- RequestID -----------------------------------------------------------------------------

int RequestID::get_id() {
    std::lock_guard<std::mutex> lock(lock_);
    // Ids run from 1 to INT_MAX and then start at 1 again, so 0 and negative numbers are never
    // handed out. Testing for INT_MAX first avoids a signed overflow.
    last_ = (last_ == INT_MAX || last_ < 0) ? 1 : last_ + 1;
    return last_;
}

// --- RequestQueue --------------------------------------------------------------------------

RequestQueue::RequestQueue() = default;

RequestQueue::~RequestQueue() = default;

// Takes ownership of the request; the caller must not delete it, and another thread may pop it as
// soon as the lock is free.
void RequestQueue::push(RequestInfo* request) {
    std::lock_guard<std::mutex> lock(lock_);
    list_.emplace_back(request);
    event_.set();
}

RequestInfo* RequestQueue::pop() { return pop(nullptr); }

// Hands the oldest request that is not cancelled to the caller, who then owns it, or null if there
// is none. With 4 (cancelled), 5 and 6 queued, it adds 4 to dropped, returns 5 and leaves 6.
RequestInfo* RequestQueue::pop(std::vector<int>* dropped) {
    std::lock_guard<std::mutex> lock(lock_);
    std::unique_ptr<RequestInfo> found;
    while (!list_.empty() && !found) {
        std::unique_ptr<RequestInfo> r = std::move(list_.front());
        list_.pop_front();
        if (!r->is_cancel()) found = std::move(r);
        else if (dropped) dropped->push_back(r->get_req_id());  // a cancelled one is deleted here
    }
    // One call takes at most one live request, so the event is raised again for what is left; a
    // waiter whose wait cleared it could otherwise sleep with work queued.
    if (!list_.empty()) event_.set();
    return found.release();
}

// Marks the first queued request with this id and leaves it in the list. One that has already been
// popped is not found here, and the answer is false.
bool RequestQueue::cancel(int id) {
    LogManager::log().puts(Log::INFO, "RequestQueue::cancel(id[%d])", id);
    bool ok = false;
    {
        std::lock_guard<std::mutex> lock(lock_);
        for (const std::unique_ptr<RequestInfo>& r : list_) {
            if (r->get_req_id() == id) {
                detail::CancelMark::set(*r);
                ok = true;
                break;
            }
        }
    }
    if (ok) detail::CancelMark::log_set();
    LogManager::log().puts(Log::INFO, "RequestQueue::cancel() - %s", ok ? "OK" : "NG");
    return ok;
}

// Cancelled entries count too, so true does not promise that the next pop returns a request.
bool RequestQueue::has_request() const {
    std::lock_guard<std::mutex> lock(lock_);
    return !list_.empty();
}

}  // namespace corvane

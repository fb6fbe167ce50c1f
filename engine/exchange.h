#pragma once
// One exchange of a device service through the common call frame, over the generated proxy of
// that service, so that each operation states only how it fills its request and how it reads
// its answer.
#include <corvane/log.h>
#include <corvane/request.h>
#include <corvane/result.h>

#include <climits>
#include <cstdlib>
#include <new>
#include <string>
#include <type_traits>

#include "core/operation.h"
#include "engine/call_frame.h"
#include "engine/receive_response.h"
#include "wire/generated.h"

namespace corvane {
namespace wire {

/// What one answer of a paged listing asks of its loop.
enum class Page {
    END,    // the listing ends here; a failure is recorded, earlier pages' rows stay
    AGAIN,  // the device is still preparing: ask for the same page once more
    ROWS,   // "SUCCESS" or "ALL_GET_COMPLETE": the page's rows are the caller's to read
};

template <class Proxy>
class Exchange {
public:
    Exchange(const RequestInfo& request, detail::Call& call)
        : frame_(request, call), proxy_(frame_.soap()),
          prefix_(service_prefix(request)), call_(call) {
        // The generated proxy installs its own namespace table; the frame's carries the
        // configured vendor base.
        frame_.install_namespaces();
    }
    Exchange(const Exchange&) = delete;
    Exchange& operator=(const Exchange&) = delete;

    struct soap* soap() const { return frame_.soap(); }
    detail::CallFrame& frame() { return frame_; }

    /// Sends with the security header through `send(proxy, endpoint, action)` (a generated
    /// send_ operation), reads the answer into `out` and logs the start of what came back;
    /// returns the stack's status (SOAP_NO_DATA for an answer without the response element).
    template <class Out, class Send>
    int call(const char* operation, Out& out, Send&& send) {
        frame_.prepare();
        const bool kept = frame_.reuses_connection();
        int status = once(operation, out, send);
        // A kept connection the device closed before answering: a request that only reads
        // goes out once more on a new connection, and only then; never once any byte of an
        // answer came. A request that changes the device is never sent twice: the device may
        // have carried it out before it closed.
        if (kept && frame_.closed_before_answer(status)) {
            if (frame_.may_resend()) {
                frame_.prepare_resend();
                status = once(operation, out, send);
            } else {
                frame_.note_unanswered();
            }
        }
        return frame_.finish(status);
    }

    template <class Out, class Send>
    int once(const char* operation, Out& out, Send& send) {
        int status = send(proxy_, frame_.endpoint(), frame_.action(operation));
        if (status == SOAP_OK) {
            const std::string tag = std::string(prefix_) + ":" + operation + "Response";
            status = detail::receive_response(frame_.soap(), out, tag.c_str());
        }
        return status;
    }

    /// True for an answer the operation accepts: no stack error, the device's "SUCCESS" and
    /// the part the operation expects. Anything else is recorded as a failed exchange.
    bool accept(ResultInfo& result, int status, int device_result, bool expected_part = true) {
        if (status == SOAP_OK && device_result == 0 && expected_part) return true;
        fail(result, status, device_result);
        return false;
    }
    void fail(ResultInfo& result, int status, int device_result) {
        frame_.fail(result, status == SOAP_OK ? device_result : 0);
    }

    /// While the device prepares a listing it answers "PREPARING_NOW"; it is asked again after
    /// a pause, at most so many times in the whole listing (about a minute: a device that
    /// answers it between every two pages would otherwise hold the listing for as many pauses
    /// as there may be pages), and never once the service begins to stop.
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    static constexpr long PREPARING_PAUSE_MSEC = 0;  // a fuzzing build asks again at once
#else
    static constexpr long PREPARING_PAUSE_MSEC = 300;
#endif
    static constexpr int PREPARING_ANSWERS_MAX = 200;
    Page page(ResultInfo& result, int status, int device_result, int& preparing) {
        if (status != SOAP_OK) {
            fail(result, status, 0);
            return Page::END;
        }
        if (device_result == PREPARING_NOW) {
            if (++preparing > PREPARING_ANSWERS_MAX ||
                call_.aborts().wait_for_abort(PREPARING_PAUSE_MSEC)) {
                fail(result, status, device_result);
                return Page::END;
            }
            release();
            return Page::AGAIN;
        }
        if (device_result != SUCCESS && device_result != ALL_GET_COMPLETE) {
            fail(result, status, device_result);
            return Page::END;
        }
        return Page::ROWS;
    }

    /// A device holds a few thousand boxes, documents or users at most; one that keeps sending
    /// pages or rows past these bounds is not listing them, and the listing ends.
    static constexpr size_t LISTING_ROWS_MAX = 100000;
    static constexpr int LISTING_PAGES_MAX = 10000;
    /// Before the rows of a page are taken: true, with the failure recorded and logged, when
    /// one more page (the `pages`th, counted here) of `page_rows` rows after the `rows` rows
    /// read takes the listing past its bounds. The rows read so far stay the caller's.
    bool past_listing_bounds(ResultInfo& result, int status, int& pages, size_t rows,
                             size_t page_rows, const char* listing) {
        if (++pages <= LISTING_PAGES_MAX && rows + page_rows <= LISTING_ROWS_MAX) return false;
        LogManager::log().puts(Log::ERR,
                               "%s: the device sent more than %d pages or %d rows; the listing "
                               "ends here",
                               listing, LISTING_PAGES_MAX, static_cast<int>(LISTING_ROWS_MAX));
        fail(result, status, 0);
        return true;
    }
    /// Between two pages: true, with the failure recorded, when the service is stopping; the
    /// rows read so far stay the caller's.
    bool stopping(ResultInfo& result, int status, int device_result) {
        if (!call_.aborts().wait_for_abort(0)) return false;
        fail(result, status, device_result);
        return true;
    }

    /// Frees what the earlier calls of this exchange allocated (a listing makes many calls).
    void release() {
        soap_destroy(frame_.soap());
        soap_end(frame_.soap());
    }

    /// An optional element's value, owned by the context.
    template <class T>
    T* value(T v) {
        static_assert(std::is_trivially_copyable<T>::value, "plain values only");
        void* memory = soap_malloc(frame_.soap(), sizeof(T));
        return memory ? new (memory) T(v) : nullptr;
    }
    std::string* text(const std::string& v) {
        std::string* s = soap_new_std__string(frame_.soap());
        if (s) *s = v;
        return s;
    }

private:
    static const char* service_prefix(const RequestInfo& request) {
        const detail::WireService* service = detail::operation(request.get_service_id()).service;
        return service ? service->prefix : "";
    }

    detail::CallFrame frame_;
    Proxy proxy_;
    const char* prefix_;
    detail::Call& call_;
};

/// A parameter's child value, or an empty text when the tree is shorter than expected.
inline const std::string& child_value(const SoapParam* p, int index) {
    static const std::string empty;
    if (!p || index < 0 || static_cast<size_t>(index) >= p->get_array().size()) return empty;
    return p->get_child(index).value;
}
inline const SoapParam* child(const SoapParam* p, int index) {
    if (!p || index < 0 || static_cast<size_t>(index) >= p->get_array().size()) return nullptr;
    return &p->get_child(index);
}
/// A child's text read as atoi would, but saturating at the int range where atoi's overflow is
/// undefined (a box number of many digits passes the argument checks).
inline int child_int(const SoapParam* p, int index) {
    const long long v = std::strtoll(child_value(p, index).c_str(), nullptr, 10);
    return v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : static_cast<int>(v);
}
/// A top-level parameter the call wrote from an unsigned, as the wire's int (0 when absent).
inline int unsigned_param(const RequestInfo& request, const char* name) {
    const SoapParam* p = request.get_param(name);
    return p ? static_cast<int>(std::strtoul(p->value.c_str(), nullptr, 10)) : 0;
}

}  // namespace wire
}  // namespace corvane

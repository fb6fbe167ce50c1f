#pragma once
// Waited calls: every service call of MfpSoapClient in forms that give what its request ended
// with (its id, why it was refused, its results as owned and typed values, how it ended),
// instead of handing each result to the client's callback.
//
//   auto got = client.call<&MfpSoapClient::service_box_get_info>(handle).wait(10s);
//   if (got.ok()) show(got.result()->get_box_info());
//
// Three ways to wait for one request: wait() blocks with a time-out (which cancels the
// request), future() gives a std::future, then() runs a handler on the worker thread when the
// request ends. A waited request's results go to its waiter only, never to the callback.
#include <corvane/box_results.h>
#include <corvane/client.h>
#include <corvane/doc_results.h>
#include <corvane/image_results.h>
#include <corvane/outcome.h>
#include <corvane/user_results.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

namespace corvane {

namespace detail {

/// An argument of a call kept until the request is built: a text is copied, so that a
/// Pending never refers to the caller's buffer.
template <class T>
struct Held {
    template <class U>
    explicit Held(U&& v) : value(std::forward<U>(v)) {}
    const T& get() const { return value; }
    T value;
};
template <>
struct Held<const char*> {
    explicit Held(const char* p) : null(p == nullptr), text(p ? p : "") {}
    Held(const Held&) = default;
    Held(Held&&) = default;
    Held& operator=(const Held&) = default;
    Held& operator=(Held&&) = default;
    // A text may be a password or a token: the copy is wiped when it goes.
    ~Held() {
        for (char& c : text) *static_cast<volatile char*>(&c) = '\0';
    }
    const char* get() const { return null ? nullptr : text.c_str(); }
    bool null;
    std::string text;
};
template <>
struct Held<char*> : Held<const char*> {
    using Held<const char*>::Held;
};

/// The result class of each service call.
template <auto ServiceCall>
struct ResultOf;

#define CORVANE_RESULT_OF(call, R)                  \
    template <>                                     \
    struct ResultOf<&MfpSoapClient::call> {         \
        using type = R;                             \
    };
CORVANE_RESULT_OF(service_box_create, ResultInfo_BoxInfo)
CORVANE_RESULT_OF(service_box_modify, ResultInfo_BoxInfo)
CORVANE_RESULT_OF(service_box_get_info, ResultInfo_BoxInfo)
CORVANE_RESULT_OF(service_fax_send_box_modify, ResultInfo_BoxInfo)
CORVANE_RESULT_OF(service_get_pollingbox_information, ResultInfo_BoxInfo)
CORVANE_RESULT_OF(service_create_box_enum, ResultInfo_Enum)
CORVANE_RESULT_OF(service_get_box_info_enum, ResultInfo_BoxList)
CORVANE_RESULT_OF(service_destroy_box_enum, ResultInfo_Enum)
CORVANE_RESULT_OF(service_box_maximum_quota_size, ResultInfo_Maxsize)
CORVANE_RESULT_OF(service_box_remove, ResultInfo_RemovedBoxList)
CORVANE_RESULT_OF(service_login_system, ResultInfo_LoginSystem)
CORVANE_RESULT_OF(service_logout_system, ResultInfo_Enum)
CORVANE_RESULT_OF(service_get_authentication_status, ResultInfo_GetAuthenticationStatus)
CORVANE_RESULT_OF(service_create_user_info_enum, ResultInfo_Enum)
CORVANE_RESULT_OF(service_get_user_info_list, ResultInfo_UserList)
CORVANE_RESULT_OF(service_release_user_info_enum, ResultInfo_Enum)
CORVANE_RESULT_OF(service_add_box_maxtest, ResultInfo_Maxtest)
CORVANE_RESULT_OF(service_delete_all_box, ResultInfo_Maxtest)
CORVANE_RESULT_OF(service_add_user_information, ResultInfo_Maxtest)
CORVANE_RESULT_OF(service_add_personal_address, ResultInfo_Maxtest)
CORVANE_RESULT_OF(service_add_group_address, ResultInfo_Maxtest)
CORVANE_RESULT_OF(service_create_doc_enum, ResultInfo_Enum)
CORVANE_RESULT_OF(service_get_doc_info_enum, ResultInfo_DocList)
CORVANE_RESULT_OF(service_destroy_doc_enum, ResultInfo_Enum)
CORVANE_RESULT_OF(service_create_pollingbox_doc_enum, ResultInfo_Enum)
CORVANE_RESULT_OF(service_get_pollingbox_doc_info, ResultInfo_DocList)
CORVANE_RESULT_OF(service_destroy_pollingbox_doc_enum, ResultInfo_Enum)
CORVANE_RESULT_OF(service_doc_modify, ResultInfo_DocInfo)
CORVANE_RESULT_OF(service_doc_move, ResultInfo_Enum)
CORVANE_RESULT_OF(service_doc_remove, ResultInfo_RemovedDocList)
CORVANE_RESULT_OF(service_doc_remove_all, ResultInfo_RemovedDocList)
CORVANE_RESULT_OF(service_delete_pollingbox_document, ResultInfo_RemovedDocList)
CORVANE_RESULT_OF(service_delete_all_pollingbox_document, ResultInfo_RemovedDocList)
CORVANE_RESULT_OF(service_doc_get_thumbnail, ResultInfo_Thumbnail)
CORVANE_RESULT_OF(service_doc_get_preview, ResultInfo_DownloadStatus)
CORVANE_RESULT_OF(service_get_pollingbox_document_thumbnail, ResultInfo_Thumbnail)
CORVANE_RESULT_OF(service_get_pollingbox_document_preview, ResultInfo_DownloadStatus)
CORVANE_RESULT_OF(service_prepare_download, ResultInfo_DownloadPrepare)
CORVANE_RESULT_OF(service_start_download, ResultInfo_DownloadStatus)
CORVANE_RESULT_OF(service_cancel_download, ResultInfo_Enum)
#undef CORVANE_RESULT_OF

}  // namespace detail

/// One service call, not yet queued, and the ways to wait for it. Each way queues the request
/// once; a Pending is used for one of them.
template <class R>
class Pending {
public:
    Pending(MfpSoapClient& client, std::function<int()> submit)
        : client_(client), submit_(std::move(submit)) {}

    /// Lets `on_result` see each result as the worker delivers it (the pictures of a series
    /// as each is saved), on the worker thread under the rules of a callback. The waiter
    /// still keeps every result.
    Pending& each(std::function<void(const R&)> on_result) {
        each_ = std::move(on_result);
        return *this;
    }
    /// The id of the request once queued by future() or then(); -1 before, or when refused.
    int request_id() const { return id_; }

    /// Queues the request and blocks until it ends, at most `timeout` (which cancels it).
    /// On the worker thread (inside a callback or a handler) it refuses at once.
    Outcome<R> wait(std::chrono::milliseconds timeout) {
        auto waiter =
            std::make_shared<detail::Waiter>(detail::Waiter::Form::BLOCKING, typeid(R), nullptr);
        arm(*waiter);
        client_.wait_waited(waiter, submit_, timeout);
        Outcome<R> out;
        waiter->take(out);
        return out;
    }

    /// Queues the request; the future becomes ready when it ends (at once when refused, and
    /// with STOPPED when the service stops first). Never wait on it inside a callback.
    std::future<Outcome<R>> future() {
        auto promise = std::make_shared<std::promise<Outcome<R>>>();
        std::future<Outcome<R>> f = promise->get_future();
        auto waiter = std::make_shared<detail::Waiter>(
            detail::Waiter::Form::FUTURE, typeid(R), [promise](detail::Waiter& w) {
                Outcome<R> out;
                w.take(out);
                promise->set_value(std::move(out));
            });
        // A refused call has ended already: its future is ready at once, with the reason.
        if (submit(waiter) < 0) waiter->run_end();
        return f;
    }

    /// Queues the request; `handler` runs on the worker thread when it ends, under the rules
    /// of a callback. A refused call runs no handler: the refusal is in the answer. A request
    /// still queued when the service stops stays queued, as a callback's does.
    Submitted then(std::function<void(Outcome<R>)> handler) {
        auto waiter = std::make_shared<detail::Waiter>(
            detail::Waiter::Form::HANDLER, typeid(R),
            [handler = std::move(handler)](detail::Waiter& w) {
                Outcome<R> out;
                w.take(out);
                if (handler) handler(std::move(out));
            });
        Submitted s;
        s.request_id = submit(waiter);
        if (s.request_id < 0) {
            Outcome<R> refused;
            waiter->take(refused);
            s.refusal = refused.refusal;
        }
        return s;
    }

private:
    void arm(detail::Waiter& waiter) {
        if (!each_) return;
        waiter.set_each([each = each_](const ResultInfo& r) {
            if (auto* typed = dynamic_cast<const R*>(&r)) each(*typed);
        });
    }
    int submit(const std::shared_ptr<detail::Waiter>& waiter) {
        arm(*waiter);
        id_ = client_.submit_waited(waiter, submit_);
        return id_;
    }

    MfpSoapClient& client_;
    std::function<int()> submit_;
    std::function<void(const R&)> each_;
    int id_ = -1;
};

template <auto ServiceCall, class... Args>
Pending<typename detail::ResultOf<ServiceCall>::type> MfpSoapClient::call(Args&&... args) {
    using R = typename detail::ResultOf<ServiceCall>::type;
    // The arguments are copied: the request is built when a way to wait is chosen.
    return Pending<R>(*this, [this, held = std::make_tuple(detail::Held<std::decay_t<Args>>(
                                        std::forward<Args>(args))...)]() {
        return std::apply([this](const auto&... a) { return (this->*ServiceCall)(a.get()...); },
                          held);
    });
}

}  // namespace corvane

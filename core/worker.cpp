#include <corvane/worker.h>

#include <signal.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <typeinfo>
#include <vector>

#include "core/request_marks.h"
#include "core/client_context.h"
#include "core/operation.h"
#include "core/refusal.h"


namespace corvane {

// --- Callback ------------------------------------------------------------------------------

Callback::~Callback() = default;

void Callback::set_windows_handle(HWND hwnd) {
    LogManager::log().puts(Log::FINE, "Callback::set_windows_handle(HWND[0x%lx])",
                           static_cast<unsigned long>(reinterpret_cast<uintptr_t>(hwnd)));
    hwnd_ = hwnd;
}

void Callback::log_delivery(const ResultInfo& result) {
    LogManager::log().puts(Log::FINE,
                           "*** Callback() - ResultInfo(ServiceID[%d] RequestID[%d] ResultCode[%d])",
                           static_cast<int>(result.get_service_id()), result.get_req_id(),
                           static_cast<int>(result.get_result_code()));
}

void Callback::operator()(ResultInfo& result) const {
    log_delivery(result);
    if (hwnd_)
        platform::send_message(hwnd_, RESULT_MESSAGE,
                               static_cast<uintptr_t>(result.get_result_code()),
                               reinterpret_cast<intptr_t>(&result));
}

FunctionCallback::FunctionCallback(std::function<void(ResultInfo&)> fn) : fn_(std::move(fn)) {}

void FunctionCallback::operator()(ResultInfo& result) const {
    log_delivery(result);
    if (fn_) fn_(result);
}

// --- engines --------------------------------------------------------------------------------

ResultSink::~ResultSink() = default;

void SoapWrapper::execute(RequestInfo& request, ResultSink& sink) {
    sink.deliver(std::unique_ptr<ResultInfo>(exec(request)));
}

// --- SoapThread ----------------------------------------------------------------------------

// Shared by the worker thread and whoever stops it, so that either may outlive the other.
struct SoapThread::Control {
    // Guards the flags below. The worker holds it only while it touches the facade's queue,
    // never while host code runs.
    mutable std::mutex mutex;
    std::condition_variable host_done;
    // A stop gave up waiting, or the worker was stopped from its own callback: it touches the
    // facade no more and nothing more reaches the host.
    bool abandoned = false;
    bool in_host = false;  // the worker runs a callback or a handler

    std::mutex end_mutex;
    std::condition_variable end_cv;
    bool ended = false;
    bool self_delete = false;  // the thread was detached and deletes its object at its end

    std::shared_ptr<detail::ClientContext> context;
};

// One request on the worker: the sink its engine hands results to, and its waiter, if the
// host waits for it.
class SoapThread::Job : public ResultSink {
public:
    Job(SoapThread& worker, RequestInfo& request, std::shared_ptr<detail::Waiter> waiter)
        : worker_(worker), request_(request), waiter_(std::move(waiter)) {}
    void deliver(std::unique_ptr<ResultInfo> result) override {
        worker_.deliver(*this, std::move(result));
    }

    RequestInfo& request() { return request_; }
    const std::shared_ptr<detail::Waiter>& waiter() const { return waiter_; }
    bool last_ok = false;  // the last result delivered had code 0
    int delivered = 0;

private:
    SoapThread& worker_;
    RequestInfo& request_;
    std::shared_ptr<detail::Waiter> waiter_;
};

SoapThread::SoapThread(SoapWrapper* engine) : engine_(engine), control_(std::make_shared<Control>()) {}

SoapThread::~SoapThread() {
    if (thread_.joinable()) thread_.detach();
}

bool SoapThread::InitInstance() { return true; }
int SoapThread::ExitInstance() { return 0; }

void SoapThread::set_mfp_soap_client(MfpSoapClient& client) {
    {
        std::lock_guard<LockObject> lock(current_lock_);
        current_ = nullptr;
    }
    control_->context = detail::context_of(client);
    if (engine_) engine_->set_mfp_soap_client(&client);
}

bool SoapThread::begin() {
    std::shared_ptr<Control> control = control_;
    try {
        thread_ = std::thread([this, control] {
            InitInstance();
            Run();
            ExitInstance();
            bool del;
            {
                std::lock_guard<std::mutex> lock(control->end_mutex);
                control->ended = true;
                del = control->self_delete;
                control->end_cv.notify_all();
            }
            // Unless detached, the stopper joins and deletes this object: touch nothing more.
            if (del) delete this;
        });
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

bool SoapThread::abandoned() const {
    std::lock_guard<std::mutex> lock(control_->mutex);
    return control_->abandoned;
}

int SoapThread::Run() {
    Log& log = LogManager::log();
    log.puts(Log::FINE, "SoapThread::Run() START!");
    const detail::WorkerThreadMark on_worker;
    // A device that resets a connection while a TLS record is written would raise SIGPIPE;
    // blocking it on this thread keeps the host alive without touching its dispositions.
    sigset_t pipe_set;
    sigemptyset(&pipe_set);
    sigaddset(&pipe_set, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_set, nullptr);
    std::shared_ptr<Control> control = control_;
    detail::ClientContext& context = *control->context;
    RequestQueue& queue = *context.queue;
    {
        std::lock_guard<LockObject> lock(current_lock_);
        current_ = nullptr;
    }
    running_ = true;
    auto* queue_event = static_cast<platform::Event*>(queue.get_queue_event());
    while (running_ && !abandoned()) {
        // While the engine keeps a connection open, the wait ends when it has idled enough.
        const long idle = engine_ ? engine_->idle_connection_msec() : -1;
        int which = platform::Event::wait_any(stop_event_, *queue_event,
                                              idle < 0 ? platform::Event::INFINITE_WAIT : idle);
        if (which < 0) {
            engine_->close_idle_connection();
            continue;
        }
        if (which == 0) {
            running_ = false;
            log.puts(Log::FINE, "SoapThread::Run() ...stopping...");
            break;
        }
        if (which != 1) continue;
        std::unique_ptr<RequestInfo> request;
        std::vector<int> dropped;
        {
            // The queue is the facade's: a stop that gives up on this worker waits for this.
            std::lock_guard<std::mutex> lock(control->mutex);
            if (control->abandoned) break;
            request.reset(queue.pop(&dropped));
        }
        // Requests cancelled while queued end without a result; their waiters learn it.
        for (int id : dropped) end_waited(context.take_waiter(id), Ending::CANCELLED);
        if (!request) continue;
        {
            std::lock_guard<LockObject> lock(current_lock_);
            current_ = request.get();
        }
        Job job(*this, *request, context.take_waiter(request->get_req_id()));
        switch (detail::operation(request->get_service_id()).route) {
        case detail::Route::THUMBNAIL: get_thumbnail(job); break;
        case detail::Route::DOWNLOAD: download_document(job); break;
        case detail::Route::SIMPLE: simple_soap(job); break;
        }
        const Ending ending = abandoned()            ? Ending::STOPPED
                              : request->is_cancel() ? Ending::CANCELLED
                                                     : Ending::COMPLETED;
        {
            // Under the lock: a cancel or a progress question from a host thread sees the
            // request alive or not at all; a host that learns the request ended finds it no
            // longer running.
            std::lock_guard<LockObject> lock(current_lock_);
            current_ = nullptr;
        }
        end_waited(job.waiter(), ending);
        request.reset();
    }
    log.puts(Log::FINE, "SoapThread::Run() Exit Thread!");
    return 0;
}

bool SoapThread::hand_to_host(const std::function<void()>& host_code) {
    Control& c = *control_;
    {
        std::lock_guard<std::mutex> lock(c.mutex);
        if (c.abandoned) return false;
        c.in_host = true;
    }
    try {
        host_code();
    } catch (...) {
        // Host code that throws must not end the worker.
    }
    {
        std::lock_guard<std::mutex> lock(c.mutex);
        c.in_host = false;
    }
    c.host_done.notify_all();
    return true;
}

namespace {
// A waiter gets results of its call's class: a result the engine made of the base class
// (no engine, a request cancelled before its route) becomes one of the row's class.
std::unique_ptr<ResultInfo> of_row_class(RequestInfo& request, std::unique_ptr<ResultInfo> result) {
    std::unique_ptr<ResultInfo> typed(ResultInfo::create_result_info(request));
    if (!typed) return result;
    static_cast<ResultInfo&>(*typed) = *result;
    return typed;
}
}  // namespace

void SoapThread::deliver(Job& job, std::unique_ptr<ResultInfo> result) {
    if (!result) return;
    job.last_ok = result->get_result_code() == RESULT_SUCCESS;
    ++job.delivered;
    if (const std::shared_ptr<detail::Waiter>& waiter = job.waiter()) {
        if (abandoned()) return;
        const ResultInfo& made = *result;
        if (typeid(made) != waiter->expected())
            result = of_row_class(job.request(), std::move(result));
        if (waiter->has_each() && !hand_to_host([&] { waiter->run_each(*result); })) return;
        waiter->add(std::move(result));
        return;
    }
    Callback* cb = control_->context->callback();
    if (cb) hand_to_host([&] { (*cb)(*result); });
}

void SoapThread::end_waited(const std::shared_ptr<detail::Waiter>& waiter, Ending ending) {
    if (!waiter || !waiter->finish(ending)) return;
    // A handler is host code; a future or a blocked thread only learns the outcome.
    if (waiter->form() == detail::Waiter::Form::HANDLER) hand_to_host([&] { waiter->run_end(); });
    else waiter->run_end();
}

void SoapThread::soap_function(Job& job) {
    RequestInfo& request = job.request();
    if (!engine_) {
        deliver(job, std::make_unique<ResultInfo>(request, RESULT_NO_ENGINE));
        return;
    }
    try {
        engine_->execute(request, job);
    } catch (...) {
        // An engine must not take the worker down; what it delivered before stays delivered.
    }
}

bool SoapThread::simple_soap(Job& job) {
    LogManager::log().puts(Log::FINE, "SoapThread::simple_soap()");
    soap_function(job);
    const bool ok = job.delivered > 0 && job.last_ok;
    LogManager::log().puts(Log::FINE, "SoapThread::simple_soap() %s", ok ? "OK" : "NG");
    return ok;
}

// A series of pictures: the engine hands over each result as it is saved.
bool SoapThread::get_thumbnail(Job& job) {
    Log& log = LogManager::log();
    log.puts(Log::FINE, "SoapThread::get_thumbnail()");
    RequestInfo& request = job.request();
    bool ok = false;
    if (running_) {
        if (request.is_cancel()) deliver(job, std::make_unique<ResultInfo>(request, RESULT_CANCEL));
        const int before = job.delivered;
        soap_function(job);
        ok = job.delivered > before && job.last_ok;
    }
    log.puts(Log::FINE, "SoapThread::get_thumbnail() %s",
             request.is_cancel() || !running_ ? "Cancel" : ok ? "OK" : "NG");
    return ok;
}

// A page preview: one result, its picture already written into the download directory by the
// engine.
bool SoapThread::download_document(Job& job) {
    Log& log = LogManager::log();
    log.puts(Log::FINE, "SoapThread::download_document()");
    soap_function(job);
    const bool ok = job.delivered > 0 && job.last_ok;
    log.puts(Log::FINE, "SoapThread::download_document() %s",
             job.request().is_cancel() || !running_ ? "Cancel" : ok ? "OK" : "NG");
    return ok;
}

void SoapThread::stop_from_own_thread() {
    // The worker is inside a callback: from here on it leaves the facade alone, drops the rest
    // of its request, and deletes itself when its loop ends.
    {
        std::lock_guard<std::mutex> lock(control_->mutex);
        control_->abandoned = true;
    }
    std::lock_guard<std::mutex> lock(control_->end_mutex);
    thread_.detach();
    control_->self_delete = true;
    LogManager::log().puts(Log::FINE, "SoapThread::stop() threads done");
}

void SoapThread::stop(bool wait) {
    Log& log = LogManager::log();
    if (!thread_.joinable()) return;
    stop_event_.set();
    if (engine_) engine_->stop_requested();
    std::shared_ptr<Control> control = control_;
    if (thread_.get_id() == std::this_thread::get_id()) {
        stop_from_own_thread();
        return;
    }
    if (!wait) return;
    bool aborted_cancelled = false;
    {
        // A request the host has cancelled delivers nothing more: its exchange is aborted now
        // rather than after the stop's time-out, so that a stop after a cancel (Ctrl-C in a
        // host) does not wait for an answer no one will read. The log line is written with
        // the lock let go.
        std::lock_guard<LockObject> lock(current_lock_);
        if (current_ && current_->is_cancel() && engine_) {
            engine_->abort();
            aborted_cancelled = true;
        }
    }
    if (aborted_cancelled) log.puts(Log::FINE, "SoapThread::stop() ... aborted the cancelled request");
    log.puts(Log::FINE, "SoapThread::stop() ... waiting for thread (max:%dmsec)",
             static_cast<int>(STOP_TIMEOUT_MSEC));
    auto wait_end = [&](long msec) {
        std::unique_lock<std::mutex> lock(control->end_mutex);
        return control->end_cv.wait_for(lock, std::chrono::milliseconds(msec),
                                        [&] { return control->ended; });
    };
    if (wait_end(STOP_TIMEOUT_MSEC)) {
        thread_.join();
        log.puts(Log::FINE, "SoapThread::stop() stopped");
    } else {
        log.puts(Log::ERR, "SoapThread::stop() can't stop ...### KILL SOAP-THREAD!!! ###");
        {
            // A callback still running is let finish, so that the host's objects it uses
            // outlive it; no library lock is held meanwhile.
            std::unique_lock<std::mutex> lock(control->mutex);
            control->abandoned = true;
            control->host_done.wait(lock, [&] { return !control->in_host; });
        }
        if (engine_) engine_->abort();
        if (wait_end(STOP_TIMEOUT_MSEC)) {
            thread_.join();
        } else {
            std::lock_guard<std::mutex> lock(control->end_mutex);
            if (control->ended) {
                thread_.join();
            } else {
                thread_.detach();
                control->self_delete = true;
            }
        }
    }
    log.puts(Log::FINE, "SoapThread::stop() threads done");
}

bool SoapThread::cancel_request(int id) {
    const bool ok = mark_cancel(id);
    log_cancel(id, ok);
    return ok;
}

void SoapThread::log_cancel(int id, bool ok) {
    Log& log = LogManager::log();
    log.puts(Log::INFO, "SoapThread::cancel_request(id[%d])", id);
    if (ok) detail::CancelMark::log_set();
    log.puts(Log::INFO, "SoapThread::cancel_request() %s", ok ? "OK" : "NG");
}

bool SoapThread::mark_cancel(int id) {
    std::lock_guard<LockObject> lock(current_lock_);
    if (!current_ || current_->get_req_id() != id) return false;
    detail::CancelMark::set(*current_);
    return true;
}

TransferProgress SoapThread::transfer_progress(int id) {
    std::lock_guard<LockObject> lock(current_lock_);
    if (!current_ || current_->get_req_id() != id) return TransferProgress{id, false, 0, 0};
    return detail::AnswerCounter::read(*current_);
}

int SoapThread::get_current_req_id() {
    std::lock_guard<LockObject> lock(current_lock_);
    return current_ ? current_->get_req_id() : 0;
}

// --- ThreadController ----------------------------------------------------------------------

ThreadController::~ThreadController() {
    if (running_) stop();
}

bool ThreadController::start(MfpSoapClient& client, unsigned) {
    Log& log = LogManager::log();
    log.puts(Log::FINE, "ThreadController::start() ...creating threads...");
    bool already;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // A stop in progress on another thread ends first; a worker cannot wait for its own.
        if (!detail::Waiter::on_worker_thread())
            stopped_.wait(lock, [this] { return stopping_ == 0; });
        // Started already: a second worker would run the client's requests out of order.
        already = worker_ != nullptr;
    }
    if (already) {
        log.puts(Log::FINE, "ThreadController::start() finish");
        return true;
    }
    // The engine factory may be the host's: it runs with no lock held.
    std::shared_ptr<detail::ClientContext> context = detail::context_of(client);
    SoapWrapper* engine = context->engine_factory ? context->engine_factory()
                                                  : create_soap_wrapper(context->soap_toolkit.c_str());
    auto* worker = new SoapThread(engine);
    worker->set_mfp_soap_client(client);
    bool begun = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Another thread may have started one meanwhile.
        already = worker_ != nullptr;
        if (!already && worker->begin()) {
            worker_ = worker;
            running_ = true;
            begun = true;
        }
    }
    if (!begun) {
        delete worker;
        if (!already) return false;
    }
    log.puts(Log::FINE, "ThreadController::start() finish");
    return true;
}

void ThreadController::stop() {
    SoapThread* worker;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        worker = worker_;
        if (!worker) {
            // Another thread is stopping the worker: its end is waited for here too, so that a
            // client destroyed on this thread is never touched after. A worker cannot wait.
            if (!detail::Waiter::on_worker_thread())
                stopped_.wait(lock, [this] { return stopping_ == 0; });
            return;
        }
        worker_ = nullptr;
        ++stopping_;
    }
    // Taken first: a worker that had to be detached may delete itself at any moment.
    std::shared_ptr<SoapThread::Control> control = worker->control_;
    worker->stop(true);
    bool owned;
    {
        std::lock_guard<std::mutex> lock(control->end_mutex);
        owned = !control->self_delete;
    }
    if (owned) delete worker;  // joined: nobody else refers to it
    {
        std::lock_guard<std::mutex> lock(mutex_);
        --stopping_;
        running_ = worker_ != nullptr;
    }
    stopped_.notify_all();
    LogManager::log().puts(Log::FINE, "ThreadController::stop() All threads done");
}

TransferProgress ThreadController::transfer_progress(int id) {
    std::lock_guard<std::mutex> lock(mutex_);
    return worker_ ? worker_->transfer_progress(id) : TransferProgress{id, false, 0, 0};
}

bool ThreadController::cancel_request(int id) {
    Log& log = LogManager::log();
    log.puts(Log::INFO, "ThreadController::cancel_request(id[%d])", id);
    bool found = false;
    bool ok = false;
    {
        // The worker's lines are written after the lock is let go: a log output that calls
        // back into the client must not meet the controller's lock held behind the log's.
        std::lock_guard<std::mutex> lock(mutex_);
        if (worker_) {
            found = true;
            ok = worker_->mark_cancel(id);
        }
    }
    if (found) SoapThread::log_cancel(id, ok);
    log.puts(Log::INFO, "ThreadController::cancel_request() %s", ok ? "OK" : "NG");
    return ok;
}

}  // namespace corvane

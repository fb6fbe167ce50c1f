#include <corvane/worker.h>

#include <signal.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "core/client_context.h"
#include "core/operation.h"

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

// --- SoapThread ----------------------------------------------------------------------------

// Shared by the worker thread and whoever stops it, so that either may outlive the other.
struct SoapThread::Control {
    // Held by the worker whenever it touches the facade (queue, callback); released only
    // while the engine executes a request.
    std::mutex access;
    bool abandoned = false;  // stop gave up waiting: the facade is off limits from now on

    std::mutex end_mutex;
    std::condition_variable end_cv;
    bool ended = false;
    bool self_delete = false;  // the thread was detached and deletes its object at its end

    std::shared_ptr<detail::ClientContext> context;
};

SoapThread::SoapThread(SoapWrapper* engine) : engine_(engine), control_(std::make_shared<Control>()) {}

SoapThread::~SoapThread() {
    if (thread_.joinable()) thread_.detach();
}

bool SoapThread::InitInstance() { return true; }
int SoapThread::ExitInstance() { return 0; }

void SoapThread::set_mfp_soap_client(MfpSoapClient& client) {
    client_ = &client;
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

int SoapThread::Run() {
    Log& log = LogManager::log();
    log.puts(Log::FINE, "SoapThread::Run() START!");
    // A device that resets a connection while a TLS record is written would raise SIGPIPE;
    // blocking it on this thread keeps the host alive without touching its dispositions.
    sigset_t pipe_set;
    sigemptyset(&pipe_set);
    sigaddset(&pipe_set, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_set, nullptr);
    std::shared_ptr<Control> control = control_;
    RequestQueue& queue = *control->context->queue;
    {
        std::lock_guard<LockObject> lock(current_lock_);
        current_ = nullptr;
    }
    running_ = true;
    std::unique_lock<std::mutex> access(control->access);
    auto* queue_event = static_cast<platform::Event*>(queue.get_queue_event());
    while (running_ && !control->abandoned) {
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
        std::unique_ptr<RequestInfo> request(queue.pop());
        if (!request) continue;
        {
            std::lock_guard<LockObject> lock(current_lock_);
            current_ = request.get();
        }
        switch (detail::operation(request->get_service_id()).route) {
        case detail::Route::THUMBNAIL: get_thumbnail(*request); break;
        case detail::Route::DOWNLOAD: download_document(*request); break;
        case detail::Route::SIMPLE: simple_soap(*request); break;
        }
        {
            // Under the lock: a cancel from a host thread sees the request alive or not at all.
            std::lock_guard<LockObject> lock(current_lock_);
            request.reset();
            current_ = nullptr;
        }
    }
    access.unlock();
    log.puts(Log::FINE, "SoapThread::Run() Exit Thread!");
    return 0;
}

std::unique_ptr<ResultInfo> SoapThread::soap_function(RequestInfo& request) {
    if (!engine_) return std::make_unique<ResultInfo>(request, RESULT_NO_ENGINE);
    // The engine runs without the facade lock, so that a stop that times out can abort it.
    control_->access.unlock();
    std::unique_ptr<ResultInfo> result;
    try {
        result.reset(engine_->exec(request));
    } catch (...) {
        result.reset();  // an engine must not take the worker down
    }
    control_->access.lock();
    if (control_->abandoned) return nullptr;  // stopped while it ran: nothing is delivered
    return result;
}

bool SoapThread::deliver(std::unique_ptr<ResultInfo> result) {
    if (!result) return false;
    const bool ok = result->get_result_code() == RESULT_SUCCESS;
    try {
        if (Callback* cb = control_->context->callback()) (*cb)(*result);
    } catch (...) {
        // A host callback that throws must not end the worker.
    }
    return ok;
}

bool SoapThread::simple_soap(RequestInfo& request) {
    LogManager::log().puts(Log::FINE, "SoapThread::simple_soap()");
    bool ok = deliver(soap_function(request));
    LogManager::log().puts(Log::FINE, "SoapThread::simple_soap() %s", ok ? "OK" : "NG");
    return ok;
}

// A series of pictures: the engine delivers each result itself and hands back the last.
bool SoapThread::get_thumbnail(RequestInfo& request) {
    Log& log = LogManager::log();
    log.puts(Log::FINE, "SoapThread::get_thumbnail()");
    detail::ItemStore& store = control_->context->items;
    store.reset(detail::ItemStore::NO_ITEM);
    bool ok = false;
    if (running_) {
        if (request.is_cancel()) deliver(std::make_unique<ResultInfo>(request, RESULT_CANCEL));
        std::unique_ptr<ResultInfo> last = soap_function(request);
        if (last) {
            ok = last->get_result_code() == RESULT_SUCCESS;
            // A result the engine did not deliver (no engine, or one that failed before its
            // flow) still reaches the host.
            if (!store.delivered) deliver(std::move(last));
        }
    }
    store.reset(detail::ItemStore::NO_ITEM);
    log.puts(Log::FINE, "SoapThread::get_thumbnail() %s",
             request.is_cancel() || !running_ ? "Cancel" : ok ? "OK" : "NG");
    return ok;
}

// A page preview: one result, its picture already written into the download directory by the
// engine.
bool SoapThread::download_document(RequestInfo& request) {
    Log& log = LogManager::log();
    log.puts(Log::FINE, "SoapThread::download_document()");
    const bool ok = deliver(soap_function(request));
    control_->context->items.reset(detail::ItemStore::NO_ITEM);
    log.puts(Log::FINE, "SoapThread::download_document() %s",
             request.is_cancel() || !running_ ? "Cancel" : ok ? "OK" : "NG");
    return ok;
}

void SoapThread::stop(bool wait) {
    Log& log = LogManager::log();
    if (!thread_.joinable()) return;
    stop_event_.set();
    if (engine_) engine_->stop_requested();
    std::shared_ptr<Control> control = control_;
    if (thread_.get_id() == std::this_thread::get_id()) {
        // Stopped from its own callback: it cannot wait for itself. It leaves the facade alone
        // from here on and deletes itself when its loop ends.
        control->abandoned = true;  // the worker holds `access` while it runs a callback
        std::lock_guard<std::mutex> lock(control->end_mutex);
        thread_.detach();
        control->self_delete = true;
        log.puts(Log::FINE, "SoapThread::stop() threads done");
        return;
    }
    if (!wait) return;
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
            // Waits only while the worker is inside a callback; during an exchange it is free.
            std::lock_guard<std::mutex> lock(control->access);
            control->abandoned = true;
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
    Log& log = LogManager::log();
    log.puts(Log::INFO, "SoapThread::cancel_request(id[%d])", id);
    bool ok = false;
    {
        std::lock_guard<LockObject> lock(current_lock_);
        if (current_ && current_->get_req_id() == id) {
            current_->set_cancel(true);
            ok = true;
        }
    }
    log.puts(Log::INFO, "SoapThread::cancel_request() %s", ok ? "OK" : "NG");
    return ok;
}

int SoapThread::get_current_req_id() {
    std::lock_guard<LockObject> lock(current_lock_);
    return current_ ? current_->get_req_id() : 0;
}

// --- ThreadController ----------------------------------------------------------------------

ThreadController::~ThreadController() {
    if (running_) stop();
}

bool ThreadController::start(MfpSoapClient& client, unsigned count) {
    Log& log = LogManager::log();
    std::lock_guard<std::mutex> lifecycle(lifecycle_);
    log.puts(Log::FINE, "ThreadController::start() ...creating threads...");
    if (running_) {
        // Started already: a second worker would run the client's requests out of order.
        log.puts(Log::FINE, "ThreadController::start() finish");
        return true;
    }
    for (unsigned i = 0; i < count; ++i) {
        std::shared_ptr<detail::ClientContext> context = detail::context_of(client);
        SoapWrapper* engine = context->engine_factory
                                  ? context->engine_factory()
                                  : create_soap_wrapper(context->soap_toolkit.c_str());
        auto* worker = new SoapThread(engine);
        worker->set_mfp_soap_client(client);
        if (!worker->begin()) {
            delete worker;
            return false;
        }
        {
            std::lock_guard<std::mutex> list(list_);
            threads_.push_back(worker);
        }
        running_ = true;
    }
    log.puts(Log::FINE, "ThreadController::start() finish");
    return true;
}

void ThreadController::stop() {
    if (!running_) return;
    // A worker that stops its client from a callback while a host thread stops it too waits
    // here until that stop has given up on it; it then finds nothing left to stop.
    std::lock_guard<std::mutex> lifecycle(lifecycle_);
    if (!running_) return;
    std::list<SoapThread*> stopping;
    {
        std::lock_guard<std::mutex> list(list_);
        stopping.swap(threads_);
    }
    for (SoapThread* worker : stopping) {
        // Taken first: a worker that had to be detached may delete itself at any moment.
        std::shared_ptr<SoapThread::Control> control = worker->control_;
        worker->stop(true);
        bool owned;
        {
            std::lock_guard<std::mutex> lock(control->end_mutex);
            owned = !control->self_delete;
        }
        if (owned) delete worker;  // joined: nobody else refers to it
    }
    running_ = false;
    LogManager::log().puts(Log::FINE, "ThreadController::stop() All threads done");
}

bool ThreadController::cancel_request(int id) {
    Log& log = LogManager::log();
    log.puts(Log::INFO, "ThreadController::cancel_request(id[%d])", id);
    bool ok = false;
    {
        std::lock_guard<std::mutex> list(list_);
        for (SoapThread* worker : threads_) {
            if (worker->cancel_request(id)) {
                ok = true;
                break;
            }
        }
    }
    log.puts(Log::INFO, "ThreadController::cancel_request() %s", ok ? "OK" : "NG");
    return ok;
}

}  // namespace corvane

#pragma once
// The worker side: callbacks, the engine interface, the worker thread and its controller.
#include <corvane/export.h>
#include <corvane/log.h>
#include <corvane/outcome.h>
#include <corvane/platform.h>
#include <corvane/request.h>
#include <corvane/result.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace corvane {

class MfpSoapClient;

/// Where results go. The default sends message 0x800 to the window, if one is set, with the
/// result code and the address of the result; the result lives only for the call.
///
/// Callbacks run on the worker thread, with no lock of the library held: inside one, a host
/// may call any method of the client, queue calls, cancel requests, change settings, and stop
/// the service. stop_service (or destroying the client) from inside a callback returns without
/// waiting for that callback: the worker ends when the callback returns, and the rest of the
/// request in flight (further results of a series) is dropped.
class CORVANE_API Callback {
public:
    static constexpr unsigned RESULT_MESSAGE = 0x800;

    Callback(HWND hwnd = nullptr) : hwnd_(hwnd) {}
    Callback(const Callback& other) : hwnd_(other.hwnd_.load()) {}
    Callback& operator=(const Callback& other) {
        hwnd_ = other.hwnd_.load();
        return *this;
    }
    virtual ~Callback();

    /// May be called from any thread, also while a result is being delivered.
    void set_windows_handle(HWND hwnd);
    HWND get_windows_handle() const { return hwnd_; }
    virtual void operator()(ResultInfo& result) const;

protected:
    /// The FINE line every delivery writes.
    static void log_delivery(const ResultInfo& result);

private:
    std::atomic<HWND> hwnd_;
};

/// Hands results to a std::function, on the worker thread.
class CORVANE_API FunctionCallback : public Callback {
public:
    explicit FunctionCallback(std::function<void(ResultInfo&)> fn);
    void operator()(ResultInfo& result) const override;

private:
    std::function<void(ResultInfo&)> fn_;
};

/// Takes the results of the request an engine executes, one by one, as each is made.
class CORVANE_API ResultSink {
public:
    virtual ~ResultSink();
    /// One result (null is ignored); the host has it, or its waiter does, when this returns.
    virtual void deliver(std::unique_ptr<ResultInfo> result) = 0;
};

/// The SOAP engine a worker owns: it executes one request and returns its result.
class CORVANE_API SoapWrapper {
public:
    SoapWrapper() = default;
    SoapWrapper(const SoapWrapper&) = delete;
    SoapWrapper& operator=(const SoapWrapper&) = delete;
    virtual ~SoapWrapper();

    /// Runs the request against the device; a new result that the caller owns, or null. For
    /// a request that makes a series of results, the last one.
    virtual ResultInfo* exec(RequestInfo& request) = 0;
    /// Runs the request and hands each of its results to `sink`, in order: one, or a series
    /// (the thumbnails of a box, the files of a download, both kinds of a box listing). The
    /// worker calls this; the default hands over what exec() returns.
    virtual void execute(RequestInfo& request, ResultSink& sink);
    /// The facade whose configuration the engine reads.
    virtual void set_mfp_soap_client(MfpSoapClient* client) { client_ = client; }
    /// Called from another thread when the worker does not stop in time: ends the exchange in
    /// flight (for example by closing its connection) so that exec returns soon.
    virtual void abort() {}
    /// Called from another thread as soon as the service begins to stop: waits inside an
    /// exchange (a device that keeps answering that it is still preparing) end early.
    virtual void stop_requested() {}
    /// On the worker thread, between requests: milliseconds until the engine's open connection
    /// has idled long enough to be closed (0: now), or -1 when it holds none.
    virtual long idle_connection_msec() { return -1; }
    /// On the worker thread, when that time came: closes the connection if it is still idle.
    virtual void close_idle_connection() {}

protected:
    MfpSoapClient* client_ = nullptr;
};

/// The engine factory: a new engine, or null when none can be made. `toolkit` "2", "3" or
/// "none" selects the outcome; null or empty reads CORVANE_SOAP_TOOLKIT (default "3").
CORVANE_API SoapWrapper* create_soap_wrapper(const char* toolkit = nullptr);

/// The worker: takes requests off the facade's queue in order and delivers their results.
class CORVANE_API SoapThread {
public:
    static constexpr long STOP_TIMEOUT_MSEC = 5000;

    /// Takes ownership of `engine` (which may be null: every request then yields code 8).
    explicit SoapThread(SoapWrapper* engine = nullptr);
    virtual ~SoapThread();
    SoapThread(const SoapThread&) = delete;
    SoapThread& operator=(const SoapThread&) = delete;

    virtual bool InitInstance();
    virtual int Run();
    virtual int ExitInstance();

    void set_mfp_soap_client(MfpSoapClient& client);
    /// Signals the stop; with `wait`, waits up to STOP_TIMEOUT_MSEC and aborts what is still
    /// running after that. Afterwards the worker no longer touches the facade.
    void stop(bool wait);
    bool cancel_request(int id);
    int get_current_req_id();
    /// How far the answer of request `id` has come, when it is the one being executed.
    TransferProgress transfer_progress(int id);

    struct Control;

private:
    friend class ThreadController;
    // Sets the cancel flag of request `id` when it is the one being executed; logs nothing.
    bool mark_cancel(int id);
    // The lines a cancel writes, once no lock is held.
    static void log_cancel(int id, bool ok);
    class Job;
    bool begin();
    /// Stopped from its own callback: it cannot wait for itself.
    void stop_from_own_thread();
    void soap_function(Job& job);
    bool simple_soap(Job& job);
    bool get_thumbnail(Job& job);
    bool download_document(Job& job);
    /// The one place results reach the host: to the request's waiter, or to the callback.
    void deliver(Job& job, std::unique_ptr<ResultInfo> result);
    /// Ends a request for its waiter, if it has one.
    void end_waited(const std::shared_ptr<detail::Waiter>& waiter, Ending ending);
    /// Runs host code (a callback, a handler) with no library lock held, unless a stop has
    /// given up on this worker; answers whether it ran.
    bool hand_to_host(const std::function<void()>& host_code);
    bool abandoned() const;

    platform::Event stop_event_;
    RequestInfo* current_ = nullptr;
    LockObject current_lock_;
    bool running_ = false;
    std::unique_ptr<SoapWrapper> engine_;
    std::thread thread_;
    std::shared_ptr<Control> control_;
};

/// Starts and stops the facade's worker and forwards cancels to it. A client has one worker,
/// so that the requests of one device are executed in order.
class CORVANE_API ThreadController {
public:
    ThreadController() = default;
    ~ThreadController();
    ThreadController(const ThreadController&) = delete;
    ThreadController& operator=(const ThreadController&) = delete;

    /// Starts the worker, unless one runs; `count` has no effect (one worker per client).
    bool start(MfpSoapClient& client, unsigned count);
    void stop();
    bool cancel_request(int id);
    /// How far the answer of request `id` has come, when the worker executes it now.
    TransferProgress transfer_progress(int id);
    bool is_run() const { return running_; }

private:
    // Held only for short steps, never while a stop waits for its worker or host code runs,
    // so that a callback may start, stop and cancel. A start waits for a stop in progress on
    // another thread (a client never runs two workers); a start from a worker cannot wait.
    std::mutex mutex_;
    std::condition_variable stopped_;
    SoapThread* worker_ = nullptr;  // a worker whose stop gave up waiting deletes itself
    int stopping_ = 0;
    std::atomic<bool> running_{false};
};

}  // namespace corvane

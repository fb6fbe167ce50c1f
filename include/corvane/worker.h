#pragma once
// The worker side: callbacks, the engine interface, the worker thread and its controller.
#include <corvane/export.h>
#include <corvane/log.h>
#include <corvane/platform.h>
#include <corvane/request.h>
#include <corvane/result.h>

#include <atomic>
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
/// Callbacks run on the worker thread. Inside one, a host may issue service calls, cancel
/// requests and read its configuration; stop_service (or destroying the client) from inside a
/// callback stops the worker without waiting for it, as it cannot wait for itself.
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

/// The SOAP engine a worker owns: it executes one request and returns its result.
class CORVANE_API SoapWrapper {
public:
    SoapWrapper() = default;
    SoapWrapper(const SoapWrapper&) = delete;
    SoapWrapper& operator=(const SoapWrapper&) = delete;
    virtual ~SoapWrapper();

    /// Runs the request against the device; a new result that the caller owns, or null.
    virtual ResultInfo* exec(RequestInfo& request) = 0;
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

    struct Control;

private:
    friend class ThreadController;
    bool begin();
    std::unique_ptr<ResultInfo> soap_function(RequestInfo& request);
    bool simple_soap(RequestInfo& request);
    bool get_thumbnail(RequestInfo& request);
    bool download_document(RequestInfo& request);
    bool deliver(std::unique_ptr<ResultInfo> result);

    MfpSoapClient* client_ = nullptr;
    platform::Event stop_event_;
    RequestInfo* current_ = nullptr;
    LockObject current_lock_;
    bool running_ = false;
    std::unique_ptr<SoapWrapper> engine_;
    std::thread thread_;
    std::shared_ptr<Control> control_;
};

/// Starts and stops the facade's worker and forwards cancels to it.
class CORVANE_API ThreadController {
public:
    ThreadController() = default;
    ~ThreadController();
    ThreadController(const ThreadController&) = delete;
    ThreadController& operator=(const ThreadController&) = delete;

    bool start(MfpSoapClient& client, unsigned count);
    void stop();
    bool cancel_request(int id);
    bool is_run() const { return running_; }

private:
    // Host threads may start, stop and cancel at once: `lifecycle_` keeps starts and stops
    // apart (a client never has two workers), `list_` guards the list for a cancel, which
    // never waits for a stop to finish.
    std::mutex lifecycle_;
    std::mutex list_;
    // Not owned by unique_ptr: a worker whose stop gave up waiting deletes itself at its end.
    std::list<SoapThread*> threads_;
    std::atomic<bool> running_{false};
};

}  // namespace corvane

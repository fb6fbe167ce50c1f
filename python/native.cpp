// corvane._native: the library's waited calls for Python. Each call hands back a plain
// dictionary of how its request ended and what its results hold; the package (corvane/__init__.py)
// turns those into records and exceptions. Waits run with the GIL released, in slices, so that
// other threads run and Ctrl-C is seen: an interrupted request is cancelled (a whole listing
// stops the service, then starts it again) before KeyboardInterrupt goes up.
#include <corvane/corvane.h>
#include <corvane/waited.h>

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "sim/pictures.h"
#include "sim/simulator.h"

namespace py = pybind11;
using corvane::MfpSoapClient;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

// Threads that let the interpreter go inside this module and have not taken it back yet.
std::atomic<int> g_without_gil{0};

// Lets the interpreter go for the life of the object, counted: at the interpreter's end the
// module waits until every thread that waits in here has taken the interpreter back (see
// wait_until_back), because a daemon thread that took it back during the finalization would be
// ended on the spot, inside C++ code that cannot be unwound.
class NoGil {
public:
    NoGil() = default;
    // A copied Count would not add to the counter, since its implicit copy constructor does
    // nothing, yet its destructor would still subtract, and wait_until_back could then miss a
    // waiting thread.
    NoGil(const NoGil&) = delete;
    NoGil& operator=(const NoGil&) = delete;

private:
    // Counting through a member, not in NoGil's own constructor and destructor, gives the needed
    // order: a destructor body runs before the members go, so the count would fall while the
    // thread is still without the interpreter.
    struct Count {
        Count() { ++g_without_gil; }
        ~Count() { --g_without_gil; }
    };
    Count count_;                     // made first, gone last: after the interpreter is back
    py::gil_scoped_release release_;  // made last, gone first
};

// Bounds how late the main thread notices Ctrl-C: about 50 ms, plus the time it takes to get the
// GIL back.
constexpr milliseconds kSlice{50};
// How long a cancelled request may take to end before the service is stopped under it.
constexpr milliseconds kCancelGrace{1000};

// The volatile writes keep the compiler from dropping the stores as dead, which it may do with a
// plain fill of a string about to be cleared. clear() alone sets the length to 0 and leaves the
// characters in memory.
void wipe(std::string& s) {
    for (char& c : s) *static_cast<volatile char*>(&c) = '\0';
    s.clear();
}

const char* ending_text(corvane::Ending e) { return corvane::ending_name(e); }

// The fields every result has: how it ended and why.
py::dict common(const corvane::ResultInfo& r) {
    py::dict d;
    d["code"] = static_cast<int>(r.get_result_code());
    // Texts that come from the device go over as bytes: pybind11 decodes a C string as UTF-8 when
    // it makes a str, and raises on bytes that are not valid UTF-8.
    d["error_msg"] = py::bytes(r.get_error_msg());
    d["error_code"] = r.get_error_code();
    d["fault_code"] = py::bytes(r.get_fault_code());
    d["fault_string"] = py::bytes(r.get_fault_string());
    d["soap_status"] = r.get_soap_status();
    d["http_status"] = r.get_http_status();
    return d;
}

// One row of a box list. Type, owner type and security become str, being the library's own
// enumeration texts; number, name and owner stay bytes for the reason given in common().
py::dict box_row(const corvane::BoxListInfo& b) {
    py::dict d;
    d["type"] = b.get_type_str();
    d["number"] = py::bytes(b.get_no());
    d["name"] = py::bytes(b.get_name());
    d["owner"] = py::bytes(b.get_owner_id());
    d["owner_type"] = b.get_owner_type_str();
    d["security"] = b.get_security_mode_str();
    d["password_required"] = b.get_password_required();
    return d;
}

py::dict doc_row(const corvane::BaseDocInfo& doc) {
    py::dict d;
    d["name"] = py::bytes(doc.get_name());
    d["pages"] = doc.get_total_page();
    d["resolution"] = py::bytes(doc.get_resolution());
    d["size"] = doc.get_data_size();
    d["timestamp"] = py::bytes(doc.get_timestamp());
    d["color"] = static_cast<int>(doc.get_color_mode());
    d["paper_size"] = py::bytes(doc.get_page_size());
    // The pointer form of dynamic_cast gives null for a document of another class, so the two fax
    // keys are absent from an ordinary row rather than present and empty.
    if (auto* fax = dynamic_cast<const corvane::FaxDocInfo*>(&doc)) {
        d["fax_number"] = py::bytes(fax->get_fax_number());
        d["fax_name"] = py::bytes(fax->get_fax_name());
    }
    return d;
}

// --- per result class ----------------------------------------------------------------------

py::dict payload(const corvane::ResultInfo_BoxInfo& r) {
    py::dict d = common(r);
    // Without box information the dictionary has no "box" key at all; the package has to test for
    // the key, not for an empty value.
    if (!r.has_box_info()) return d;
    const corvane::BaseBoxInfo& base = r.get_base_box_info();
    py::dict b;
    b["type"] = base.get_type_str();
    b["number"] = py::bytes(base.get_no());
    // The object's real class decides which keys follow. A box that is neither class keeps just
    // the type and number set above.
    if (auto* info = dynamic_cast<const corvane::BoxInfo*>(&base)) {
        b["name"] = py::bytes(info->get_name());
        b["kana_name"] = py::bytes(info->get_kana_name());
        b["owner"] = py::bytes(info->get_owner_id());
        b["owner_type"] = info->get_owner_type_str();
        b["security"] = info->get_security_mode_str();
        b["quota"] = info->get_disk_quota();
        b["used"] = info->get_amount_of_use();
        b["preservation_period"] = info->get_preservation_period();
        b["overwrite"] = info->get_overwrite();
    } else if (auto* fax = dynamic_cast<const corvane::FaxSendBoxInfo*>(&base)) {
        // Replaces the type text set from the base class a few lines up, so a fax sending box is
        // reported under this fixed name.
        b["type"] = "FAX_POLLING";
        b["auto_delete"] = fax->is_auto_delete();
        b["overwrite"] = fax->get_overwrite_faxsend();
    }
    d["box"] = b;
    return d;
}
py::dict payload(const corvane::ResultInfo_BoxList& r) {
    py::dict d = common(r);
    py::list rows;
    for (const auto& b : r.get_list()) rows.append(box_row(b));
    d["rows"] = rows;
    return d;
}
py::dict payload(const corvane::ResultInfo_Enum& r) {
    py::dict d = common(r);
    d["enumeration"] = r.get_enumeration();
    return d;
}
py::dict payload(const corvane::ResultInfo_Maxsize& r) {
    py::dict d = common(r);
    d["maxsize"] = r.get_maxsize();
    return d;
}
py::dict payload(corvane::ResultInfo_RemovedBoxList& r) {
    py::dict d = common(r);
    py::list rows;
    for (unsigned i = 0; i < r.get_error_box_count(); ++i) {
        const int at = static_cast<int>(i);
        // The package reads these by position: type text, box number, result code. The accessors
        // take an int while the count is unsigned, hence the cast above.
        rows.append(py::make_tuple(corvane::SoapConst::get_box_type_str(r.get_box_type_at(at)),
                                   py::bytes(r.get_box_no_at(at)),
                                   py::bytes(r.get_result_code_at(at))));
    }
    d["rows"] = rows;
    return d;
}
py::dict payload(const corvane::ResultInfo_DocList& r) {
    py::dict d = common(r);
    py::list rows;
    for (const auto& doc : r.get_list()) rows.append(doc_row(*doc));
    d["rows"] = rows;
    return d;
}
py::dict payload(const corvane::ResultInfo_DocInfo& r) {
    py::dict d = common(r);
    // As with "box", a missing document shows as a missing key.
    if (r.has_doc_info()) d["document"] = doc_row(r.get_doc_info());
    return d;
}
py::dict payload(corvane::ResultInfo_RemovedDocList& r) {
    py::dict d = common(r);
    py::list rows;
    for (unsigned i = 0; i < r.get_error_doc_count(); ++i) {
        const int at = static_cast<int>(i);
        rows.append(py::make_tuple(py::bytes(r.get_doc_name_at(at)),
                                   py::bytes(r.get_result_code_at(at))));
    }
    d["rows"] = rows;
    return d;
}
// Shared by thumbnails, previews and downloads, whose result classes derive from ImageResult. It
// gives the path and size of the file rather than its contents, so a large download is not copied
// into Python memory.
py::dict image_payload(const corvane::ImageResult& r) {
    py::dict d = common(r);
    d["path"] = py::bytes(r.get_local_file_path());
    d["size"] = r.get_image_size();
    d["has_image"] = r.get_image_size() > 0;  // a download's bytes are in its file, not in memory
    d["image_type"] = corvane::SoapConst::get_image_type_str(r.get_image_type());
    if (r.has_doc_info()) d["document"] = doc_row(r.get_doc_info());
    return d;
}
py::dict payload(const corvane::ResultInfo_Thumbnail& r) { return image_payload(r); }
py::dict payload(const corvane::ResultInfo_DownloadStatus& r) { return image_payload(r); }
py::dict payload(const corvane::ResultInfo_DownloadPrepare& r) {
    py::dict d = common(r);
    d["operation_id"] = r.get_operation_id();
    return d;
}
py::dict payload(const corvane::ResultInfo_GetAuthenticationStatus& r) {
    py::dict d = common(r);
    d["status"] = corvane::SoapConst::get_authentication_type(r.get_authentication_status_type());
    return d;
}
py::dict payload(const corvane::ResultInfo_UserList& r) {
    py::dict d = common(r);
    py::list rows;
    for (const auto& u : r.get_list()) {
        py::dict row;
        row["id"] = py::bytes(u.get_user_id());
        row["login_name"] = py::bytes(u.get_user_login_name());
        row["name"] = py::bytes(u.get_user_name());
        row["furigana"] = py::bytes(u.get_user_name_kana());
        rows.append(row);
    }
    d["rows"] = rows;
    return d;
}
py::dict payload(const corvane::ResultInfo_Maxtest& r) {
    py::dict d = common(r);
    d["asked"] = r.get_asked_count();
    d["registered"] = r.get_registered_count();
    d["refused_index"] = r.get_first_refused_index();
    d["refusal_code"] = r.get_first_refusal_code();
    return d;
}

// Turns a finished request into the dictionary the package reads: ending, refusal text and one
// entry per result. The payload overload is picked at compile time from R, and it must be declared
// above this template, because argument-dependent lookup searches the namespace of the result
// class and not this one. The outcome is not const since two of the overloads take a non-const
// result. Needs the GIL.
template <class R>
py::dict outcome_dict(corvane::Outcome<R>& out) {
    py::dict d;
    d["ending"] = ending_text(out.ending);
    d["refusal"] = out.refusal;
    py::list results;
    for (auto& r : out.results) results.append(payload(*r));
    d["results"] = results;
    return d;
}

// Python runs its signal handlers (Ctrl-C) on the main thread only: that thread waits in
// slices, taking the GIL between them to look for a signal. Other threads take it back only
// when their call has ended, so that a daemon thread still waiting when the interpreter ends
// does not meet the end of the interpreter halfway through a wait.
unsigned long g_main_thread = 0;
// Compares with the id stored when the module was loaded; both come from the same thread numbering
// of the interpreter.
bool on_main_thread() { return PyThread_get_thread_ident() == g_main_thread; }
// Gives the moment at which the next wait should wake. With a timeout of 120 ms the main thread
// wakes at about 50, 100 and 120 ms: the last slice is cut to the 20 ms that are left. Other
// threads get the deadline itself. A deadline already past is returned as it is, and the wait then
// returns at once.
Clock::time_point slice_end(Clock::time_point deadline, bool main) {
    if (!main) return deadline;
    const auto now = Clock::now();
    return deadline - now > kSlice ? now + kSlice : deadline;
}

// Finds R from the type a `make` function returns. The general template has no body, so a `make`
// that returns anything but a Pending fails to compile.
template <class P>
struct PendingResult;
template <class R>
struct PendingResult<corvane::Pending<R>> {
    using type = R;
};

// A picture or file the worker wrote, handed to the Python thread for a progress function.
struct Written {
    std::string path;
    unsigned long long size = 0;
    // Stays empty when the image result carries no document information.
    std::string document;
};

// One device client as Python sees it. run(), listing() and run_login() hold mutex_ from before
// the request is queued until it has ended or been given up, so calls from several Python threads
// take turns. A thread that blocks in here must first let the GIL go, because the thread it waits
// for needs the GIL to finish. The login token is kept in the object and is not handed to Python.
class NativeClient {
public:
    NativeClient(const std::string& server, bool tls, const std::string& ca, std::string user,
                 std::string password)
        : user_(std::move(user)), password_(std::move(password)) {
        // pybind11 turns a Python str into UTF-8, so the library has to read its host texts as
        // UTF-8 too. With this name the host conversions in platform/sys.cpp copy the text
        // unchanged.
        corvane::platform::set_host_code_page("UTF-8");
        if (!client_.set_server(server.c_str(), tls))
            throw py::value_error("cannot use this device address");
        if (!ca.empty()) client_.set_ssl_ca(ca.c_str(), nullptr);
        // An empty user name means a client without an account, and a password given alone is then
        // ignored; has_account() applies the same test.
        if (!user_.empty() && !client_.set_account(true, user_.c_str(), password_.c_str()))
            throw py::value_error("the account was refused (user and password must be given)");
        if (!client_.start_service(1))
            throw py::value_error("cannot start the service (no device address, or no worker thread)");
        // Set once the service runs. The throws above leave the constructor before this point, and
        // the destructor does not run for an object whose constructor threw.
        started_ = true;
    }
    ~NativeClient() {
        // The service is stopped first, so no request is running any more when the strings below
        // are wiped.
        close();
        wipe(password_);
        wipe(token_);
    }

    void close() {
        if (!started_) return;
        // The GIL goes before the lock is taken. A call in flight holds mutex_ and needs the GIL
        // back to finish, so waiting for mutex_ with the GIL held would leave both threads stuck.
        // At the end the lock is released first and the GIL is taken back last.
        NoGil nogil;
        std::lock_guard<std::mutex> lock(mutex_);
        client_.stop_service();
        started_ = false;
    }
    /// Stops the service now, from any thread, without waiting for a call in flight, which
    /// ends STOPPED: for the end of the interpreter.
    void abort() {
        NoGil nogil;
        // Cleared before the stop, so that calls arriving from now on get the "client is closed"
        // error. mutex_ is not taken here: the call in flight holds it, and this function must not
        // wait for that call.
        started_ = false;
        client_.stop_service();
    }
    bool has_account() const { return !user_.empty(); }
    // Tells whether a token is stored; the device is not asked.
    bool logged_in() const { return !token_.empty(); }
    void set_timeouts(unsigned connect_sec, unsigned io_sec) {
        client_.set_timeouts(connect_sec, io_sec);
    }

    // --- one request ------------------------------------------------------------------------

    /// Queues the request `make` gives, waits for it at most `timeout`, and gives how it ended.
    template <class Make>
    py::dict run(const Make& make, milliseconds timeout, const std::string& folder = "",
                 py::object progress = py::none()) {
        using P = decltype(make(std::declval<MfpSoapClient&>()));
        using R = typename PendingResult<P>::type;
        ensure_started();
        // The lock object lives outside the inner block, because it must stay held for the whole
        // request, while the GIL is let go just for the time it takes to get the lock.
        std::unique_lock<std::mutex> lock(mutex_, std::defer_lock);
        {
            NoGil nogil;
            lock.lock();
        }
        // The folder is a setting of the client and not part of a request, so it is set under
        // mutex_ and before the request is queued. An empty folder leaves the earlier setting in
        // force.
        if (!folder.empty()) client_.set_download_dir(folder.c_str());
        // Shared with the callback below, which the library may still hold when run() gives the
        // request up and returns; a queue on this stack frame would be gone by then.
        auto queue = std::make_shared<WrittenQueue>();
        P pending = make(client_);
        if (!progress.is_none()) {
            // Runs on the worker thread, without the GIL, so it must not touch `progress` or any
            // other Python object. It copies what is needed into the queue, and report() makes the
            // Python calls later on the calling thread.
            pending.each([queue](const R& r) {
                // R may be a class that is no image result; the cast then gives null and nothing
                // is queued.
                if (auto* image = dynamic_cast<const corvane::ImageResult*>(&r)) {
                    if (r.get_result_code() != corvane::RESULT_SUCCESS) return;
                    Written w;
                    w.path = image->get_local_file_path();
                    w.size = image->get_image_size();
                    if (image->has_doc_info()) w.document = image->get_doc_info().get_name();
                    queue->push(std::move(w));
                }
            });
        }
        std::future<corvane::Outcome<R>> end = pending.future();
        const int id = pending.request_id();
        bool timed_out = false;
        // A negative id means there is no request to wait for: the loop is skipped, and the
        // outcome taken below carries the refusal text to Python.
        bool done = id < 0;
        // The clock starts once mutex_ is held and the request is queued, so time spent waiting
        // for another call on this client does not count against the timeout.
        const auto deadline = Clock::now() + timeout;
        const bool main = on_main_thread();
        while (!done) {
            {
                NoGil nogil;
                const auto until = slice_end(deadline, main);
                done = end.wait_until(until) == std::future_status::ready;
            }
            // A progress function that raises ends the request as Ctrl-C does.
            try {
                // The block above has ended, so the GIL is held again and Python can be called.
                // Reporting comes before the test of `done`, so files of the last slice are handed
                // over as well.
                report(*queue, progress);
            } catch (py::error_already_set&) {
                // When the request has already ended there is nothing to cancel, and the error of
                // the progress function goes up right away.
                if (!done) cancel_and_wait(id, end);
                // Comes after the cancel, so that files written while the request was ending are
                // handed over too.
                drain(*queue, progress);
                throw;
            }
            if (done) break;
            // Runs pending Python signal handlers and gives non-zero when one of them raised.
            // Outside the main thread it does nothing and returns 0.
            if (PyErr_CheckSignals() != 0) {
                // Takes the pending KeyboardInterrupt out of the interpreter and holds it here.
                // drain() may call Python code, which must not run with an error already set.
                py::error_already_set interrupt;
                cancel_and_wait(id, end);
                drain(*queue, progress);
                throw interrupt;
            }
            if (Clock::now() >= deadline) {
                timed_out = true;
                if (!cancel_and_wait(id, end)) {
                    py::dict d;
                    // The future is still not ready, so get() would block. The answer is built by
                    // hand with the three keys outcome_dict() gives, and the package can treat
                    // both alike.
                    d["ending"] = "TIMED_OUT";
                    d["refusal"] = "";
                    d["results"] = py::list();
                    return d;
                }
                break;
            }
        }
        corvane::Outcome<R> out = end.get();
        // Picks up files queued after the last round, above all those written while
        // cancel_and_wait() ran. An error raised by `progress` here goes up in place of the
        // outcome.
        report(*queue, progress);
        // Replaces the ending that the cancelled request reports. Results that arrived before or
        // during the cancel stay in the outcome, so a timed-out call can still hold some.
        if (timed_out) out.ending = corvane::Ending::TIMED_OUT;
        return outcome_dict(out);
    }

    /// A whole listing, which blocks a thread of its own while this one watches for Ctrl-C.
    template <class List>
    py::dict listing(const List& list) {
        using O = decltype(list(std::declval<MfpSoapClient&>()));
        ensure_started();
        std::unique_lock<std::mutex> lock(mutex_, std::defer_lock);
        {
            NoGil nogil;
            lock.lock();
        }
        // `list` is captured by reference and used on the other thread, so this frame must not end
        // before that thread does. Both ways out of the loop come after a wait for it, and the
        // future of std::async also blocks in its destructor.
        std::future<O> end = std::async(std::launch::async, [this, &list] { return list(client_); });
        const bool main = on_main_thread();
        for (;;) {
            bool done = false;
            {
                NoGil nogil;
                // There is no deadline here: the listing functions get their timeout as an
                // argument and end by themselves. The main thread still wakes every slice to look
                // for signals, while other threads wait in one go.
                if (main) {
                    done = end.wait_for(kSlice) == std::future_status::ready;
                } else {
                    end.wait();
                    done = true;
                }
            }
            if (done) break;
            if (PyErr_CheckSignals() != 0) {
                // A listing runs several requests and names none of them: stopping the service
                // ends the one in flight; the client then starts again for later calls.
                {
                    NoGil nogil;
                    client_.stop_service();
                    // The listing has to return before the service starts again, or its next
                    // request would run on the restarted service.
                    end.wait();
                    // Holds false when the restart fails; later calls are then refused by
                    // ensure_started().
                    started_ = client_.start_service(1);
                }
                throw py::error_already_set();
            }
        }
        // Also rethrows an exception that left `list` on the other thread.
        O out = end.get();
        return outcome_dict(out);
    }

    // --- login ------------------------------------------------------------------------------

    /// Logs in; the token stays here, for the client's later calls and its logout.
    py::dict login(std::string user, std::string password, int type, milliseconds timeout) {
        // The lambda reads the strings by reference; this holds because run_login() calls it
        // before it returns, and the password is wiped after that.
        py::dict d = run_login(
            [&](MfpSoapClient& c) {
                return c.call<&MfpSoapClient::service_login_system>(
                    user.c_str(), password.c_str(), static_cast<corvane::AUTHENTICATION_TYPE>(type));
            },
            timeout);
        wipe(password);
        return d;
    }
    py::dict login_account(milliseconds timeout) {
        // login() takes its strings by value, so it wipes a copy and the stored password stays for
        // the next login.
        return login(user_, password_, corvane::AUTHENTICATION_TYPE_UNSPECIFIED, timeout);
    }
    py::dict logout(milliseconds timeout) {
        std::string token = token_;
        py::dict d = run(
            [&](MfpSoapClient& c) {
                // The token goes back with the encoding type that the login result gave for it.
                return c.call<&MfpSoapClient::service_logout_system>(encode_, token.c_str());
            },
            timeout);
        // Done whatever ending run() returned, so logged_in() is false even after a logout that
        // timed out.
        wipe(token);
        wipe(token_);
        return d;
    }

    MfpSoapClient& client() { return client_; }

private:
    // Carries finished files from the worker thread to the thread that waits in run(). Its own
    // mutex is held just for the push or the swap, not during a Python call, so a slow progress
    // function does not hold up the worker.
    class WrittenQueue {
    public:
        void push(Written w) {
            std::lock_guard<std::mutex> lock(mutex_);
            items_.push_back(std::move(w));
        }
        std::deque<Written> take() {
            std::lock_guard<std::mutex> lock(mutex_);
            // The whole batch is swapped out under the lock, so each file is given out once and
            // those pushed meanwhile wait for the next take().
            std::deque<Written> out;
            out.swap(items_);
            return out;
        }

    private:
        std::mutex mutex_;
        std::deque<Written> items_;
    };

    /// Hands each file written since the last time to `progress`; every one of them reaches
    /// it even when a call raises, and the first error is raised afterwards.
    static void report(WrittenQueue& queue, const py::object& progress) {
        if (progress.is_none()) return;
        std::unique_ptr<py::error_already_set> first;
        for (Written& w : queue.take()) {
            try {
                progress(py::bytes(w.path), w.size, py::bytes(w.document));
            } catch (py::error_already_set& e) {
                // Later errors are dropped. The loop has to go on after the first one, because
                // take() has already emptied the queue and a file left out here would not be
                // reported again.
                if (!first) first = std::make_unique<py::error_already_set>(std::move(e));
            }
        }
        if (first) throw py::error_already_set(std::move(*first));
    }
    /// The files written before a request that is being given up ended, so that the package
    /// learns of every one; errors of `progress` are dropped, the request's own error goes up.
    static void drain(WrittenQueue& queue, const py::object& progress) {
        try {
            report(queue, progress);
        } catch (py::error_already_set&) {
        }
    }

    // Cancels request `id` and waits (GIL released) for it to end. A request whose exchange is
    // under way ends only with the exchange: when it has not ended within the grace, the
    // service stops (which aborts the exchange, so that no file comes of it later) and starts
    // again for the client's later calls. False when it has not ended even so.
    template <class F>
    bool cancel_and_wait(int id, F& end) {
        // Held for the whole function, so no Python code may be added here. The callers hold
        // mutex_, which keeps other requests of this client away while the service stops and
        // starts again.
        NoGil nogil;
        client_.cancel_request(id);
        if (end.wait_for(kCancelGrace) == std::future_status::ready) return true;
        client_.stop_service();
        started_ = client_.start_service(1);
        // The second grace follows the stop, so a call can outlast its timeout by up to 2 seconds
        // plus the stop and restart: with a timeout of 5 seconds, a little over 7.
        return end.wait_for(kCancelGrace) == std::future_status::ready;
    }

    void ensure_started() {
        if (!started_) throw py::value_error("the client is closed");
    }

    // The login form of run(): the token of a successful login is kept here and cleared in
    // the result, so that it never reaches Python.
    template <class Make>
    py::dict run_login(const Make& make, milliseconds timeout) {
        ensure_started();
        std::unique_lock<std::mutex> lock(mutex_, std::defer_lock);
        {
            NoGil nogil;
            lock.lock();
        }
        // From here the steps match run(), without a folder or a progress function. A change to
        // the waiting or the cancelling there usually belongs here as well.
        auto pending = make(client_);
        std::future<corvane::Outcome<corvane::ResultInfo_LoginSystem>> end = pending.future();
        const int id = pending.request_id();
        bool done = id < 0;
        bool timed_out = false;
        const auto deadline = Clock::now() + timeout;
        const bool main = on_main_thread();
        while (!done) {
            {
                NoGil nogil;
                done = end.wait_until(slice_end(deadline, main)) ==
                       std::future_status::ready;
            }
            if (done) break;
            if (PyErr_CheckSignals() != 0) {
                cancel_and_wait(id, end);
                // cancel_and_wait() runs no Python code, so the error can stay set in this thread
                // until it is picked up here; run() has to take it out earlier because of its
                // progress function.
                throw py::error_already_set();
            }
            if (Clock::now() >= deadline) {
                timed_out = true;
                if (!cancel_and_wait(id, end)) {
                    py::dict d;
                    d["ending"] = "TIMED_OUT";
                    d["refusal"] = "";
                    d["results"] = py::list();
                    return d;
                }
                break;
            }
        }
        auto out = end.get();
        if (timed_out) out.ending = corvane::Ending::TIMED_OUT;
        py::dict d;
        d["ending"] = ending_text(out.ending);
        d["refusal"] = out.refusal;
        py::list results;
        for (auto& r : out.results) {
            // A token is kept when the login succeeded and its text is not empty, so a failed
            // attempt leaves the token of an earlier login in place.
            if (r->get_result_code() == corvane::RESULT_SUCCESS && *r->get_token()) {
                wipe(token_);
                token_ = r->get_token();
                encode_ = r->get_encode_type();
            }
            // The result's copy goes with it; it is wiped first.
            std::string t = r->get_token();
            wipe(t);
            r->set_token("");
            // Uses common() and not a payload, so the entry says how the login ended and has no
            // key for a token.
            results.append(common(*r));
        }
        d["results"] = results;
        return d;
    }

    std::mutex mutex_;  // one request of this client at a time: the download folder is shared
    std::string user_;
    std::string password_;
    std::string token_;
    // Start value until a login stores the type that came with its token.
    corvane::ENCODE_TYPE encode_ = corvane::ENCODE_TYPE_HEX;
    // Atomic because abort(), close() and ensure_started() use it without holding mutex_.
    std::atomic<bool> started_{false};
    MfpSoapClient client_;  // last: its worker stops before the rest goes
};

// Python gives seconds as a float. Negative values become 0 and fractions of a millisecond are cut
// off: 1.5 gives 1500 ms, 0.0005 gives 0.
milliseconds ms_of(double seconds) {
    if (seconds < 0) seconds = 0;
    return milliseconds(static_cast<long long>(seconds * 1000.0));
}

corvane::BoxHandle handle_of(int type, const std::string& number, const std::string& password) {
    return corvane::BoxHandle(static_cast<corvane::BOX_TYPE>(type), number.c_str(),
                              password.c_str());
}

// Builds the box description from the package's dictionary. "type" and "number" must be there, or
// the lookup raises KeyError. The other keys are optional, and an absent one leaves the field as
// BoxInfo's constructor set it, so leaving a key out differs from giving an empty value.
corvane::BoxInfo box_info_of(const py::dict& d) {
    corvane::BoxInfo info;
    info.set_type(static_cast<corvane::BOX_TYPE>(d["type"].cast<int>()));
    info.set_no(d["number"].cast<std::string>());
    if (d.contains("name")) info.set_name(d["name"].cast<std::string>().c_str());
    if (d.contains("kana_name")) info.set_kana_name(d["kana_name"].cast<std::string>().c_str());
    if (d.contains("password")) {
        // The presence of the key decides, not the text: an empty password still sets the change
        // flag, and without the key the flag is not touched.
        std::string pass = d["password"].cast<std::string>();
        info.set_pass(pass.c_str());
        info.set_change_password(true);
        wipe(pass);
    }
    if (d.contains("owner")) info.set_owner_id(d["owner"].cast<std::string>().c_str());
    if (d.contains("owner_type"))
        info.set_owner_type(static_cast<corvane::OWNER_TYPE>(d["owner_type"].cast<int>()));
    if (d.contains("security"))
        info.set_security_mode(static_cast<corvane::SECURITY_MODE>(d["security"].cast<int>()));
    if (d.contains("quota")) info.set_disk_quota(d["quota"].cast<unsigned>());
    if (d.contains("preservation_period"))
        info.set_preservation_period(d["preservation_period"].cast<unsigned>());
    if (d.contains("overwrite")) info.set_overwrite(d["overwrite"].cast<bool>());
    return info;
}

// --- the simulator ---------------------------------------------------------------------------

class NativeSimulator {
public:
    NativeSimulator(int boxes, int documents_per_box, bool require_login, bool tls,
                    const std::vector<std::tuple<std::string, std::string, std::string>>& users,
                    bool record_requests) {
        corvane::sim::Simulator::Options options;
        options.record_requests = record_requests;
        // A negative box count turns the simulator's own seeding on, and the loop below then adds
        // nothing. With 0 there is no seeding and no box.
        options.seed = boxes < 0;
        // One of the two ports is 0 and the other -1, so the device is reached by either HTTP or
        // HTTPS, as `tls` says. The port in use is read back through port() after the start.
        options.http_port = tls ? -1 : 0;
        options.https_port = tls ? 0 : -1;
        std::string error;
        {
            NoGil nogil;
            if (!sim_.start(options, &error)) {
                py::gil_scoped_acquire gil;
                throw py::value_error("cannot start the simulator: " + error);
            }
        }
        tls_ = tls;
        corvane::sim::DeviceState& state = sim_.state();
        // Needed even in the constructor, because the server has been started above and shares
        // this state.
        std::lock_guard<std::mutex> lock(state.mutex);
        state.require_login = require_login;
        // The limit is raised when more boxes are asked for than it allows; a smaller count leaves
        // it alone.
        if (boxes > static_cast<int>(state.max_boxes)) state.max_boxes = boxes;
        for (int n = 1; n <= boxes; ++n) {
            corvane::sim::Box box;
            box.type = 0;
            box.number = n;
            box.name = "Box " + std::to_string(n);
            // Spreads the boxes over seven owners: box 6 belongs to owner6, box 7 to owner0 and
            // box 8 to owner1.
            box.owner = "owner" + std::to_string(n % 7);
            box.quota_size = 100;
            state.boxes.push_back(std::move(box));
            for (int k = 1; k <= documents_per_box; ++k) {
                corvane::sim::Document doc;
                doc.name = "doc-" + std::to_string(k);
                // Page counts go round 2, 3, 1 for k = 1, 2, 3, so that documents differ but a
                // test can work out what to expect.
                doc.page_count = 1 + (k % 3);
                doc.data_size = 1000 * k;
                // The remainders keep the third argument within 1 to 28 and the fifth within 0 to
                // 59 however many documents are asked for: k = 30 gives 3 and 30.
                doc.register_date = corvane::sim::DateTime::of(125, 0, 1 + (k % 28), 9, k % 60, 0);
                doc.final_modify_date = doc.register_date;
                // Finds its box by type and number, so the box has to be in state.boxes before its
                // documents are added.
                state.add_document(0, n, std::move(doc));
            }
        }
        for (const auto& u : users) {
            corvane::sim::User user;
            // Numbers go on from the users already there; with none, the first one gets the id
            // "1".
            user.id = std::to_string(state.users.size() + 1);
            user.login_name = std::get<0>(u);
            user.password = std::get<1>(u);
            user.user_name = std::get<2>(u);
            state.users.push_back(std::move(user));
        }
    }
    ~NativeSimulator() { stop(); }

    void stop() {
        // Other Python threads can run while the server shuts down. The destructor calls this
        // again after an explicit stop().
        NoGil nogil;
        sim_.stop();
    }
    std::string url() const {
        // The path of one box operation serves as the address of the whole device; endpoint_path()
        // below gives the same path without a simulator.
        const char* path = corvane::get_endpoint_path(corvane::SID_GET_DETAIL_BOX_INFORMATION);
        return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port()) + path;
    }
    int port() const { return tls_ ? sim_.https_port() : sim_.http_port(); }
    std::string ca_file() const { return tls_ ? sim_.ca_file() : std::string(); }
    bool tls() const { return tls_; }

    void script_fault(const std::string& operation, const std::string& device_result,
                      int http_status, double delay_seconds, bool drop, bool soap_fault, int times) {
        corvane::sim::Fault f;
        f.device_result = device_result;
        f.http_status = http_status;
        // Seconds as Python gives them; ms_of() turns a negative delay into none.
        f.delay = ms_of(delay_seconds);
        f.drop = drop;
        f.soap_fault = soap_fault;
        f.times = times;
        sim_.script_fault(operation, f);
    }
    void clear_faults() { sim_.clear_faults(); }
    void release_delays() { sim_.release_delays(); }
    void set_job_file_size(unsigned long long size) {
        std::lock_guard<std::mutex> lock(sim_.state().mutex);
        sim_.state().job_file_size = size;
    }
    /// A document in user box `number`, or in the polling box when `number` is 0.
    void add_document(int number, const std::string& name, int pages) {
        corvane::sim::DeviceState& state = sim_.state();
        std::lock_guard<std::mutex> lock(state.mutex);
        corvane::sim::Document doc;
        doc.name = name;
        doc.page_count = pages;
        doc.data_size = 500 * pages;
        doc.register_date = corvane::sim::DateTime::of(125, 5, 15, 12, 30, 45);
        doc.final_modify_date = doc.register_date;
        if (number == 0) {
            state.polling_documents.push_back(std::move(doc));
            return;
        }
        // The result is false when no box has this number, which Python sees as a ValueError. The
        // guard releases the state on the way out.
        if (!state.add_document(0, number, std::move(doc))) throw py::value_error("no such box");
    }
    void set_box_password(int number, const std::string& password) {
        corvane::sim::DeviceState& state = sim_.state();
        std::lock_guard<std::mutex> lock(state.mutex);
        corvane::sim::Box* box = state.find_box(0, number);
        if (!box) throw py::value_error("no such box");
        box->password = password;
    }
    /// The operations of the requests that arrived, in order (when recording).
    std::vector<std::string> operations() const {
        std::vector<std::string> out;
        for (const auto& r : sim_.requests()) out.push_back(r.operation);
        return out;
    }
    int box_count() {
        std::lock_guard<std::mutex> lock(sim_.state().mutex);
        return static_cast<int>(sim_.state().boxes.size());
    }
    py::list addresses() {
        std::lock_guard<std::mutex> lock(sim_.state().mutex);
        // The rows are copied into Python objects under the lock, so the caller gets a snapshot
        // that later changes on the device do not touch. The package reads the tuples by position.
        py::list out;
        for (const auto& a : sim_.state().addresses)
            out.append(py::make_tuple(a.id, a.name, a.mail_address, a.fax_number, a.group, a.members));
        return out;
    }

private:
    corvane::sim::Simulator sim_;
    bool tls_ = false;
};

}  // namespace

PYBIND11_MODULE(_native, m) {
    m.doc() = "corvane's waited calls; use the corvane package, which wraps this module";
    // Asks the threading module rather than taking the current thread's id, since the module may
    // be imported first from some other thread.
    g_main_thread = py::module_::import("threading").attr("main_thread")().attr("ident").cast<unsigned long>();

    using C = MfpSoapClient;

    // At the interpreter's end, once the clients' services are stopped: waits, with the
    // interpreter let go, at most `seconds` for every thread still waiting in the module to
    // have come back to Python. True when they all did.
    m.def("wait_until_back", [](double seconds) {
        const auto end = std::chrono::steady_clock::now() +
                         std::chrono::milliseconds(static_cast<long>(seconds * 1000));
        py::gil_scoped_release nogil;  // not counted: this thread waits for the others
        // Looks every 5 ms. The GIL must be free during this time, because the threads waited for
        // need it to lower the count.
        while (g_without_gil.load() > 0 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Reads the count once more instead of looking at the clock, so a thread that came back
        // right at the deadline still counts as back.
        return g_without_gil.load() == 0;
    });
    m.def("endpoint_path", [] {
        return std::string(corvane::get_endpoint_path(corvane::SID_GET_DETAIL_BOX_INFORMATION));
    });
    m.def("stack_status_text", [](int status) {
        return std::string(corvane::SoapConst::get_gsoap_ret_code_str(status));
    });
    m.def("wire_texts", [] {
        // The library's texts of its enumerations, by value, for the package's enumerations.
        py::dict d;
        // The loops run from 0 to a named last constant, so they rely on each enumeration having
        // no gaps and on that constant being its highest value. A value added after it stays
        // unknown to Python until the bound here is changed.
        py::dict box, security, owner, image, auth;
        for (int v = 0; v <= corvane::BOX_TYPE_FAX_POLLING; ++v)
            box[py::int_(v)] = corvane::SoapConst::get_box_type_str(static_cast<corvane::BOX_TYPE>(v));
        for (int v = 0; v <= corvane::SECURITY_MODE_SHARED; ++v)
            security[py::int_(v)] =
                corvane::SoapConst::get_security_mode_str(static_cast<corvane::SECURITY_MODE>(v));
        for (int v = 0; v <= corvane::OWNER_TYPE_NETWORK_USER; ++v)
            owner[py::int_(v)] =
                corvane::SoapConst::get_owner_type_str(static_cast<corvane::OWNER_TYPE>(v));
        for (int v = 0; v <= corvane::IMAGE_TYPE_CODED_PDF; ++v)
            image[py::int_(v)] =
                corvane::SoapConst::get_image_type_str(static_cast<corvane::IMAGE_TYPE>(v));
        for (int v = 0; v <= corvane::AUTHENTICATION_TYPE_NETWORK; ++v)
            auth[py::int_(v)] = corvane::SoapConst::get_authentication_type(
                static_cast<corvane::AUTHENTICATION_TYPE>(v));
        d["box_type"] = box;
        d["security"] = security;
        d["owner_type"] = owner;
        d["image_type"] = image;
        d["authentication"] = auth;
        return d;
    });

    // The lambdas below translate and hold little logic: seconds become milliseconds, plain
    // integers become enumerations, and the call goes to run(), listing() or a login method.
    // Strings holding passwords are taken by value, so that this copy can be wiped. Capturing by
    // reference is enough, because run() calls the lambda before it returns and listing() waits
    // for the thread that uses it.
    py::class_<NativeClient>(m, "NativeClient")
        .def(py::init<const std::string&, bool, const std::string&, std::string, std::string>(),
             py::arg("server"), py::arg("tls"), py::arg("ca"), py::arg("user"), py::arg("password"))
        .def("close", &NativeClient::close)
        .def("abort", &NativeClient::abort)
        .def("has_account", &NativeClient::has_account)
        .def("logged_in", &NativeClient::logged_in)
        .def("set_timeouts", &NativeClient::set_timeouts)
        .def("login",
             [](NativeClient& n, std::string user, std::string password, int type, double t) {
                 return n.login(std::move(user), std::move(password), type, ms_of(t));
             })
        .def("login_account", [](NativeClient& n, double t) { return n.login_account(ms_of(t)); })
        .def("logout", [](NativeClient& n, double t) { return n.logout(ms_of(t)); })
        .def("auth_status",
             [](NativeClient& n, double t) {
                 return n.run([](C& c) { return c.call<&C::service_get_authentication_status>(); },
                              ms_of(t));
             })
        // --- boxes
        .def("list_boxes",
             [](NativeClient& n, int type, double t, unsigned range) {
                 // The timeout goes to the library's listing function, as listing() has none of
                 // its own. The lambda runs on another thread without the GIL, so it must not use
                 // Python objects.
                 return n.listing([&](C& c) {
                     return c.list_boxes(static_cast<corvane::BOX_TYPE>(type), ms_of(t), range);
                 });
             })
        .def("box",
             [](NativeClient& n, int type, std::string number, std::string password, double t) {
                 const corvane::BoxHandle h = handle_of(type, number, password);
                 // From here on the call uses the handle alone.
                 wipe(password);
                 return n.run([&](C& c) { return c.call<&C::service_box_get_info>(h); }, ms_of(t));
             })
        .def("create_box",
             [](NativeClient& n, py::dict fields, double t) {
                 // Read from the dictionary before anything is queued, so a missing key or a wrong
                 // type raises without a request being made.
                 const corvane::BoxInfo info = box_info_of(fields);
                 return n.run([&](C& c) { return c.call<&C::service_box_create>(info); }, ms_of(t));
             })
        .def("modify_box",
             [](NativeClient& n, int type, std::string number, std::string password,
                py::dict fields, double t) {
                 // The handle names the box as it is now, with its present password; `fields`
                 // holds the values to set, and a new password travels there under "password".
                 const corvane::BoxHandle h = handle_of(type, number, password);
                 wipe(password);
                 const corvane::BoxInfo info = box_info_of(fields);
                 return n.run([&](C& c) { return c.call<&C::service_box_modify>(h, info); },
                              ms_of(t));
             })
        .def("remove_boxes",
             [](NativeClient& n, std::vector<std::tuple<int, std::string, std::string>> boxes,
                double t) {
                 std::vector<corvane::BoxHandle> handles;
                 for (auto& b : boxes) {
                     handles.push_back(handle_of(std::get<0>(b), std::get<1>(b), std::get<2>(b)));
                     // Each password is wiped as soon as its handle exists.
                     wipe(std::get<2>(b));
                 }
                 return n.run([&](C& c) { return c.call<&C::service_box_remove>(handles); },
                              ms_of(t));
             })
        .def("quota",
             [](NativeClient& n, unsigned number, double t) {
                 return n.run([&](C& c) { return c.call<&C::service_box_maximum_quota_size>(number); },
                              ms_of(t));
             })
        .def("polling_box",
             [](NativeClient& n, double t) {
                 return n.run([](C& c) { return c.call<&C::service_get_pollingbox_information>(); },
                              ms_of(t));
             })
        // --- documents
        .def("list_documents",
             [](NativeClient& n, int type, std::string number, std::string password, double t,
                unsigned range) {
                 const corvane::BoxHandle h = handle_of(type, number, password);
                 wipe(password);
                 return n.listing([&](C& c) { return c.list_documents(h, ms_of(t), range); });
             })
        .def("list_polling_documents",
             [](NativeClient& n, double t, unsigned range) {
                 return n.listing([&](C& c) { return c.list_polling_documents(ms_of(t), range); });
             })
        .def("rename_document",
             [](NativeClient& n, int type, std::string number, std::string password,
                std::string now_name, std::string new_name, double t) {
                 const corvane::BoxHandle h = handle_of(type, number, password);
                 wipe(password);
                 return n.run(
                     [&](C& c) {
                         return c.call<&C::service_doc_modify>(h, now_name.c_str(), new_name.c_str());
                     },
                     ms_of(t));
             })
        .def("move_documents",
             [](NativeClient& n, int type, std::string number, std::string password, int to_type,
                std::string to_number, std::string to_password, bool overwrite,
                std::string source_name, std::string target_name, double t) {
                 // Each box has its own handle, and so its own password: one for the source, one
                 // for the target.
                 const corvane::BoxHandle from = handle_of(type, number, password);
                 const corvane::BoxHandle to = handle_of(to_type, to_number, to_password);
                 wipe(password);
                 wipe(to_password);
                 return n.run(
                     [&](C& c) {
                         return c.call<&C::service_doc_move>(from, to, overwrite, source_name.c_str(),
                                                             target_name.c_str());
                     },
                     ms_of(t));
             })
        .def("remove_documents",
             [](NativeClient& n, int type, std::string number, std::string password,
                std::vector<std::string> names, bool all, double t) {
                 const corvane::BoxHandle h = handle_of(type, number, password);
                 wipe(password);
                 // The polling box has its own operations, which take no box handle; number and
                 // password are not used for it. With `all` set, the names are ignored. The four
                 // calls must give the same result type, since the lambda can have just one return
                 // type.
                 const bool polling = type == corvane::BOX_TYPE_FAX_POLLING;
                 return n.run(
                     [&](C& c) {
                         if (polling)
                             return all ? c.call<&C::service_delete_all_pollingbox_document>()
                                        : c.call<&C::service_delete_pollingbox_document>(names);
                         return all ? c.call<&C::service_doc_remove_all>(h)
                                    : c.call<&C::service_doc_remove>(h, names);
                     },
                     ms_of(t));
             })
        // --- pictures and files
        .def("thumbnails",
             [](NativeClient& n, int type, std::string number, std::string password,
                std::string folder, double t) {
                 const corvane::BoxHandle h = handle_of(type, number, password);
                 wipe(password);
                 // Chosen the same way as for removing documents: the polling box's call takes no
                 // handle. The pictures go to `folder`, which run() sets on the client just before
                 // it queues the request.
                 const bool polling = type == corvane::BOX_TYPE_FAX_POLLING;
                 return n.run(
                     [&](C& c) {
                         return polling ? c.call<&C::service_get_pollingbox_document_thumbnail>()
                                        : c.call<&C::service_doc_get_thumbnail>(h);
                     },
                     ms_of(t), folder);
             })
        .def("preview",
             [](NativeClient& n, int type, std::string number, std::string password,
                std::string name, unsigned page, std::string folder, double t) {
                 const corvane::BoxHandle h = handle_of(type, number, password);
                 wipe(password);
                 const bool polling = type == corvane::BOX_TYPE_FAX_POLLING;
                 return n.run(
                     [&](C& c) {
                         // Both branches give the same result type, which the conditional
                         // expression and run() need.
                         return polling
                                    ? c.call<&C::service_get_pollingbox_document_preview>(name.c_str(), page)
                                    : c.call<&C::service_doc_get_preview>(h, name.c_str(), page);
                     },
                     ms_of(t), folder);
             })
        .def("prepare_download",
             [](NativeClient& n, int type, std::string number, std::string password,
                int image_type, std::string file_name, bool each_page, int color, double t) {
                 const corvane::BoxHandle h = handle_of(type, number, password);
                 wipe(password);
                 return n.run(
                     [&](C& c) {
                         // First step of a download: the result holds the operation id that
                         // start_download and cancel_download ask for. The box type is passed
                         // twice, in the handle and as an argument of its own.
                         return c.call<&C::service_prepare_download>(
                             h, static_cast<corvane::IMAGE_TYPE>(image_type), file_name.c_str(),
                             static_cast<corvane::BOX_TYPE>(type),
                             each_page ? corvane::FILE_SEPARATION_EACH_PAGE
                                       : corvane::FILE_SEPARATION_OFF,
                             static_cast<corvane::COLOR_SELECTION_TYPE>(color));
                     },
                     ms_of(t));
             })
        .def("start_download",
             [](NativeClient& n, unsigned operation_id, std::string folder, double t,
                py::object progress) {
                 // The one call that hands a progress function to run(). It is called on this
                 // thread with path, size and document name, soon after a file is written, and an
                 // error it raises cancels the download.
                 return n.run(
                     [&](C& c) { return c.call<&C::service_start_download>(operation_id); },
                     ms_of(t), folder, progress);
             })
        .def("cancel_download",
             [](NativeClient& n, unsigned operation_id, double t) {
                 // Takes its turn on mutex_ like other requests, so it is sent after a
                 // start_download in flight on this same client has ended.
                 return n.run([&](C& c) { return c.call<&C::service_cancel_download>(operation_id); },
                              ms_of(t));
             })
        // --- users and the address book
        .def("list_users",
             [](NativeClient& n, double t, unsigned range) {
                 return n.listing([&](C& c) { return c.list_users(ms_of(t), range); });
             })
        .def("add_users",
             [](NativeClient& n, std::vector<std::tuple<std::string, std::string, std::string, std::string>> rows,
                double t) {
                 std::vector<corvane::UserInfo> users;
                 // The tuples are read by position: user id, login name, name, reading of the
                 // name. The package must build them in this order.
                 for (const auto& r : rows) {
                     corvane::UserInfo u;
                     u.set_user_id(std::get<0>(r).c_str());
                     u.set_user_login_name(std::get<1>(r).c_str());
                     u.set_user_name(std::get<2>(r).c_str());
                     u.set_user_name_kana(std::get<3>(r).c_str());
                     users.push_back(std::move(u));
                 }
                 return n.run([&](C& c) { return c.call<&C::service_add_user_information>(users); },
                              ms_of(t));
             })
        .def("add_addresses",
             [](NativeClient& n, std::vector<std::tuple<std::string, std::string, std::string, std::string>> rows,
                double t) {
                 std::vector<corvane::PersonalAddress> people;
                 for (const auto& r : rows) {
                     // Position matters here as well: name, reading, mail address, fax number.
                     corvane::PersonalAddress a;
                     a.set_name(std::get<0>(r).c_str());
                     a.set_furigana(std::get<1>(r).c_str());
                     a.set_mail_address(std::get<2>(r).c_str());
                     a.set_fax_number(std::get<3>(r).c_str());
                     people.push_back(std::move(a));
                 }
                 return n.run([&](C& c) { return c.call<&C::service_add_personal_address>(people); },
                              ms_of(t));
             })
        .def("add_group_address",
             [](NativeClient& n, std::string name, std::vector<unsigned> members, double t) {
                 // The library takes a list of groups, while Python adds one group per call.
                 std::vector<corvane::GroupAddress> groups(1);
                 groups[0].set_name(name.c_str());
                 groups[0].set_member_ids(members);
                 return n.run([&](C& c) { return c.call<&C::service_add_group_address>(groups); },
                              ms_of(t));
             });

    // The constructor's arguments have names but no defaults, so the package must give all six. In
    // script_fault just the operation is required.
    py::class_<NativeSimulator>(m, "NativeSimulator")
        .def(py::init<int, int, bool, bool,
                      const std::vector<std::tuple<std::string, std::string, std::string>>&,
                      bool>(),
             py::arg("boxes"), py::arg("documents_per_box"), py::arg("require_login"),
             py::arg("tls"), py::arg("users"), py::arg("record_requests"))
        .def("operations", &NativeSimulator::operations)
        .def("stop", &NativeSimulator::stop)
        .def_property_readonly("url", &NativeSimulator::url)
        .def_property_readonly("port", &NativeSimulator::port)
        .def_property_readonly("ca_file", &NativeSimulator::ca_file)
        .def_property_readonly("tls", &NativeSimulator::tls)
        .def("script_fault", &NativeSimulator::script_fault, py::arg("operation"),
             py::arg("device_result") = "", py::arg("http_status") = 0,
             py::arg("delay") = 0.0, py::arg("drop") = false, py::arg("soap_fault") = false,
             py::arg("times") = -1)
        .def("clear_faults", &NativeSimulator::clear_faults)
        .def("release_delays", &NativeSimulator::release_delays)
        .def("set_job_file_size", &NativeSimulator::set_job_file_size)
        .def("add_document", &NativeSimulator::add_document)
        .def("set_box_password", &NativeSimulator::set_box_password)
        .def("box_count", &NativeSimulator::box_count)
        .def("addresses", &NativeSimulator::addresses);

    m.def("large_job_file_chunk", [](int page, unsigned long long offset, size_t length) {
        // The content follows from page and offset, so a test can check a large file piece by
        // piece without holding all of it. A length of 0 is fine: out[0] is then the string's
        // terminating null, and nothing is to be written.
        std::string out(length, '\0');
        corvane::sim::fill_large_job_file(page, offset, reinterpret_cast<unsigned char*>(&out[0]),
                                          length);
        return py::bytes(out);
    });
}

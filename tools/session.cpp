#include "session.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <streambuf>

#include "explain.h"
#include "output.h"
#include "sim/simulator.h"

namespace corvane_cli {

// --- secrets -------------------------------------------------------------------------------

bool read_secret(const char* env, const char* prompt, std::string& out, std::string& error) {
    if (const char* value = std::getenv(env)) {
        out = value;
        return true;
    }
    const int tty = open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (tty < 0) {
        // No terminal: one line of standard input, as from a pipe.
        if (!std::getline(std::cin, out)) {
            error = std::string("no password: set ") + env + " or run on a terminal";
            return false;
        }
        if (!out.empty() && out.back() == '\r') out.pop_back();
        return true;
    }
    termios saved{};
    const bool is_terminal = tcgetattr(tty, &saved) == 0;
    if (is_terminal) {
        termios quiet = saved;
        quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
        tcsetattr(tty, TCSAFLUSH, &quiet);
    }
    if (write(tty, prompt, std::strlen(prompt)) < 0) {
        // The prompt is a courtesy; reading goes on without it.
    }
    out.clear();
    char c = 0;
    bool got_line = false;
    while (read(tty, &c, 1) == 1) {
        if (c == '\n') {
            got_line = true;
            break;
        }
        out += c;
    }
    if (is_terminal) tcsetattr(tty, TCSAFLUSH, &saved);
    if (write(tty, "\n", 1) < 0) {
        // As above.
    }
    close(tty);
    if (!got_line && out.empty()) {
        error = "no password given";
        return false;
    }
    return true;
}

// --- a series -----------------------------------------------------------------------------

namespace detail {

void SeriesState::pass(const corvane::ResultInfo& result, const std::function<void()>& take) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!open_) return;
    if (hold_back_ && Session::refused_for_want_of_session(result)) {
        // Held back: the request is issued again after a login.
        refused_for_session_ = true;
        return;
    }
    take();
    last_ = std::chrono::steady_clock::now();
}

void SeriesState::close() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = false;
}

bool SeriesState::refused_for_session() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return refused_for_session_;
}

std::chrono::steady_clock::time_point SeriesState::last_result() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return last_;
}

void SeriesState::restart_clock() {
    std::lock_guard<std::mutex> lock(mutex_);
    last_ = std::chrono::steady_clock::now();
}

}  // namespace detail

// --- the log file --------------------------------------------------------------------------

namespace {

// Appends to a file descriptor it owns, through a buffer of its own.
class FileAppender : public std::streambuf {
public:
    explicit FileAppender(int fd) : fd_(fd) { setp(buffer_, buffer_ + sizeof buffer_); }
    ~FileAppender() override {
        flush();
        ::close(fd_);
    }
    FileAppender(const FileAppender&) = delete;
    FileAppender& operator=(const FileAppender&) = delete;

protected:
    int_type overflow(int_type c) override {
        if (!flush()) return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override { return flush() ? 0 : -1; }

private:
    bool flush() {
        const char* at = pbase();
        while (at < pptr()) {
            const ssize_t n = ::write(fd_, at, static_cast<size_t>(pptr() - at));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            at += n;
        }
        setp(buffer_, buffer_ + sizeof buffer_);
        return true;
    }

    int fd_;
    char buffer_[4096];
};

}  // namespace

std::unique_ptr<std::streambuf> open_log_file(const std::string& path, std::string& why) {
    // The log names the user and the device: the file is the user's alone, new or old. A
    // link at the path is not followed, and only a regular file is written (a FIFO without a
    // reader would not even open without O_NONBLOCK).
    const int fd = ::open(
        path.c_str(),
        O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK, 0600);
    if (fd < 0) {
        why = errno == ELOOP ? "it is a symbolic link" : std::strerror(errno);
        return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = "not a regular file";
        ::close(fd);
        return nullptr;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if ((st.st_mode & 07777) != 0600 && ::fchmod(fd, 0600) != 0) {
        why = std::string("cannot make it the user's alone: ") + std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        why = std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<std::streambuf>(new FileAppender(fd));
}

// --- Session -------------------------------------------------------------------------------

Session::Session() = default;

Session::~Session() {
    // The worker must be gone before the log streams and the simulator go.
    close();
    if (log_file_attached_) client_.remove_log_output(&log_file_);
    if (sim_) sim_->stop();
    std::fill(password_.begin(), password_.end(), '\0');
}

int Session::open(const CommandLine& line, std::string& reason) {
    timeout_ = std::chrono::seconds(line.timeout_seconds);
    if (!line.log_file.empty()) {
        std::string why;
        log_buf_ = open_log_file(line.log_file, why);
        if (!log_buf_) {
            reason = "cannot write the log file " + line.log_file + ": " + why;
            return EXIT_SETUP;
        }
        log_file_.rdbuf(log_buf_.get());
        client_.append_log_output(&log_file_);
        log_file_attached_ = true;
    }
    // Names are UTF-8 on the terminal as on the wire.
    corvane::platform::set_host_code_page("UTF-8");

    const char* path = corvane::get_endpoint_path(corvane::SID_GET_DETAIL_BOX_INFORMATION);
    std::string server;
    std::string ca = line.ca_file;
    if (line.device.empty()) {
        sim_ = std::make_unique<corvane::sim::Simulator>();
        embedded_ = std::make_unique<EmbeddedState>();
        const int taken = embedded_->open(*sim_, line.timeout_seconds, reason);
        if (taken != EXIT_OK) return taken;
        corvane::sim::Simulator::Options options;
        options.seed = false;  // the state file's boxes, or the samples put there by open()
        options.after_request = embedded_->hook();
        options.record_requests = false;
        options.http_port = line.tls ? -1 : 0;
        options.https_port = line.tls ? 0 : -1;
        std::string error;
        if (!sim_->start(options, &error)) {
            reason = "cannot start the embedded simulator: " + error;
            return EXIT_SETUP;
        }
        std::fprintf(stderr, "corvane: no device given: using the embedded simulator, state in %s\n",
                     printable(embedded_->path()).c_str());
        const int port = line.tls ? sim_->https_port() : sim_->http_port();
        server = std::string(line.tls ? "https" : "http") + "://127.0.0.1:" +
                 std::to_string(port) + path;
        if (ca.empty() && line.tls) ca = sim_->ca_file();
    } else if (line.tls && line.device.compare(0, 5, "http:") == 0) {
        reason = "--tls goes with a device name, an address or an https URL, not with an http URL";
        return EXIT_USAGE;
    } else if (line.port != 0) {
        if (line.device.compare(0, 4, "http") == 0) {
            reason = "--port goes with a device name or address, not with an endpoint URL";
            return EXIT_USAGE;
        }
        std::string host = line.device;
        if (host.find(':') != std::string::npos && host[0] != '[') host = "[" + host + "]";
        server = std::string(line.tls ? "https" : "http") + "://" + host + ":" +
                 std::to_string(line.port) + path;
    } else {
        server = line.device;
    }
    {
        // "scheme://host:port/..." or "scheme://[v6]:port/...": where a TLS failure is looked into.
        Subject& about = subject();
        about.ca_file = ca;
        const size_t scheme = server.find("://");
        const size_t start = scheme == std::string::npos ? 0 : scheme + 3;
        const size_t slash = server.find('/', start);
        const std::string authority = server.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        const size_t close_bracket = authority.find(']');
        const size_t colon = authority.rfind(':');
        const bool has_port = colon != std::string::npos &&
                              (close_bracket == std::string::npos || colon > close_bracket);
        std::string host = has_port ? authority.substr(0, colon) : authority;
        if (host.size() > 1 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
        about.host = host;
        about.port = has_port ? std::atoi(authority.c_str() + colon + 1) : (line.tls ? 9091 : 9090);
    }
    if (!client_.set_server(server.c_str(), line.tls)) {
        reason = "cannot find the device " + line.device;
        return EXIT_FAILED;
    }
    if (!ca.empty()) {
        if (access(ca.c_str(), R_OK) != 0) {
            reason = "cannot read the CA file " + ca;
            return EXIT_SETUP;
        }
        client_.set_ssl_ca(ca.c_str(), nullptr);
    }
    if (!line.user.empty()) {
        std::string password;
        // As every password: read only when its option asks for it, so that a variable left
        // set for one device never goes to another unasked.
        if (line.ask_password) {
            std::string error;
            if (!read_secret("CORVANE_PASSWORD", "Password: ", password, error)) {
                reason = error;
                return EXIT_USAGE;
            }
        }
        if (!client_.set_account(true, line.user.c_str(), password.c_str())) {
            // The library takes any user and password but a missing one.
            reason = "the account was refused (user and password must be given)";
            return EXIT_USAGE;
        }
        user_ = line.user;
        password_.swap(password);
        std::fill(password.begin(), password.end(), '\0');
    } else if (line.ask_password) {
        reason = "--password goes with --user";
        return EXIT_USAGE;
    }
    // The library's bounds are the command line's: a connection opens within the time-out,
    // and no answer goes that long without a byte.
    client_.set_timeouts(static_cast<unsigned>(line.timeout_seconds),
                         static_cast<unsigned>(line.timeout_seconds));
    if (!client_.start_service(1)) {
        reason = "cannot start the service (no device address, or no worker thread)";
        return EXIT_SETUP;
    }
    started_ = true;
    return EXIT_OK;
}

bool Session::refused_for_want_of_session(const corvane::ResultInfo& result) {
    // The device's reasons for refusing a request that came without a valid session.
    const std::string message = result.get_error_msg();
    return result.get_result_code() != corvane::RESULT_SUCCESS &&
           (message == "ACCESS_ERROR" || message == "OUT_OF_LOGIN_SESSION_ERROR");
}

CallStatus Session::status_of(corvane::Ending ending, const std::string& refusal) const {
    CallStatus status;
    switch (ending) {
    case corvane::Ending::COMPLETED: break;
    case corvane::Ending::REFUSED:
        status.kind = CallStatus::REFUSED;
        status.reason = refusal.empty() ? "the library refused the request" : refusal;
        break;
    case corvane::Ending::TIMED_OUT:
        status.kind = CallStatus::NO_ANSWER;
        status.reason = "no answer within " + std::to_string(timeout_.count()) + " s";
        break;
    case corvane::Ending::CANCELLED:
        status.kind = CallStatus::NO_ANSWER;
        status.reason = "cancelled";
        break;
    case corvane::Ending::STOPPED:
        status.kind = CallStatus::NO_ANSWER;
        status.reason = "the service stopped before the answer came";
        break;
    }
    return status;
}

void Session::close() {
    if (!started_) return;
    logout();
    client_.stop_service();
    started_ = false;
}

int Session::finish(int status) {
    close();
    if (!sim_) return status;
    sim_->stop();
    std::string error;
    if (embedded_ && !embedded_->save(error)) {
        std::fprintf(stderr, "corvane: %s\n", printable(error).c_str());
        return status == EXIT_OK ? EXIT_FAILED : status;
    }
    return status;
}

bool Session::follow_series(int id, detail::SeriesState& state,
                            const std::function<bool(std::chrono::milliseconds)>& ended,
                            const std::function<bool()>& interrupt,
                            const std::function<void()>& tick, bool& interrupted) {
    using Clock = std::chrono::steady_clock;
    interrupted = false;
    following_ = id;
    state.restart_clock();
    bool done = false;
    // The library ends a request whose answer goes the time-out without a byte; a transfer
    // that keeps moving has no bound here. Once cancelled, the time-out bounds the wait for
    // its end.
    while (!(done = ended(std::chrono::milliseconds(100)))) {
        if (!interrupted && interrupt && interrupt()) {
            interrupted = true;
            client_.cancel_request(id);
            abort_in_flight();
            state.restart_clock();
        }
        if (interrupted && Clock::now() - state.last_result() > timeout_) break;
        if (tick) tick();
    }
    if (!done) client_.cancel_request(id);
    following_ = 0;
    return done;
}

void Session::abort_in_flight() {
    // A stop aborts the exchange of a cancelled request at once; the service starts again
    // for what the command still has to say to the device (drop the job, log out), each of
    // which waits a few seconds at most now.
    client_.stop_service();
    timeout_ = std::min(timeout_, std::chrono::seconds(5));
    client_.set_timeouts(static_cast<unsigned>(timeout_.count()),
                         static_cast<unsigned>(timeout_.count()));
    // As at the first start, the worker starts with SIGINT blocked.
    sigset_t interrupt_set, saved_set;
    sigemptyset(&interrupt_set);
    sigaddset(&interrupt_set, SIGINT);
    pthread_sigmask(SIG_BLOCK, &interrupt_set, &saved_set);
    started_ = client_.start_service(1);
    pthread_sigmask(SIG_SETMASK, &saved_set, nullptr);
}

bool Session::log_in_for_retry(CallStatus& status) {
    const std::string why = login();
    if (why.empty()) return true;
    status.kind = CallStatus::REFUSED;
    status.reason = "login failed: " + why;
    return false;
}

std::string Session::login() {
    login_tried_ = true;
    const auto in = call<&corvane::MfpSoapClient::service_login_system>(
        user_.c_str(), password_.c_str(), corvane::AUTHENTICATION_TYPE_UNSPECIFIED);
    if (in.status.kind != CallStatus::ANSWERED) return in.status.reason;
    if (in.results.empty()) return "no token";
    corvane::ResultInfo_LoginSystem& result = *in.results.front();
    if (result.get_result_code() != corvane::RESULT_SUCCESS) return reason_of(result);
    token_ = result.get_token();
    token_encode_ = result.get_encode_type();
    result.set_token("");
    return token_.empty() ? "no token" : "";
}

void Session::logout() {
    if (token_.empty()) return;
    const auto out =
        call<&corvane::MfpSoapClient::service_logout_system>(token_encode_, token_.c_str());
    std::fill(token_.begin(), token_.end(), '\0');
    token_.clear();
    std::string reason = out.status.reason;
    if (out.status.kind == CallStatus::ANSWERED)
        for (const auto& r : out.results)
            if (reason.empty() && r->get_result_code() != corvane::RESULT_SUCCESS)
                reason = reason_of(*r);
    if (!reason.empty())
        std::fprintf(stderr, "corvane: warning: logout failed: %s\n", printable(reason).c_str());
}

namespace {

// The stack's name of a status, "SOAP_TCP_ERROR" out of "gSOAP Error:  28 SOAP_TCP_ERROR".
std::string stack_name(int status) {
    // The end of the stream (a time-out too) is the one status the library's texts leave out.
    if (status == -1) return "SOAP_EOF";
    const std::string text = corvane::SoapConst::get_gsoap_ret_code_str(status);
    const std::string prefix = "gSOAP Error:";
    const size_t blank = text.rfind(' ');
    if (text.compare(0, prefix.size(), prefix) == 0 && blank != std::string::npos)
        return text.substr(blank + 1);
    return "status " + std::to_string(status);
}

std::string http_reason(int http) {
    std::string text = "HTTP " + std::to_string(http);
    if (http == 401) text += " (unauthorized)";
    else if (http == 307) text += " (redirected)";
    return text;
}

}  // namespace

std::string Session::reason_of(const corvane::ResultInfo& result) {
    const int soap = result.get_soap_status();
    const int http = result.get_http_status();
    const std::string message = result.get_error_msg();
    const bool device_text = !message.empty() && message != "no data" && message != "SUCCESS";
    const std::string name = stack_name(soap);
    // The fault record names the request, not the device's fault text; the stack's status
    // tells which side the device blamed.
    if (name == "SOAP_CLI_FAULT" || name == "SOAP_SVR_FAULT") return "SOAP fault (" + name + ")";
    if (http >= 300) return http_reason(http);
    if (soap == 0 && http != 0) {
        // The device answered, and said no.
        return device_text ? message : "the device's answer held no data";
    }
    if (soap == 0) {
        // Nothing went over the wire.
        switch (result.get_result_code()) {
        case corvane::RESULT_CANCEL: return "cancelled";
        case corvane::RESULT_NO_ENGINE: return "no SOAP engine";
        default: break;
        }
        if (!message.empty()) return message;
        return std::string("request failed (") + result.get_fault_string() + ")";
    }
    if (name == "SOAP_EOF")
        return http == 0 ? "connection closed without an answer (SOAP_EOF)"
                         : "answer cut short (SOAP_EOF)";
    if (name == "SOAP_TCP_ERROR") return "connection refused (SOAP_TCP_ERROR)";
    if (name == "SOAP_SSL_ERROR") return "TLS failed (SOAP_SSL_ERROR)";
    if (http != 0) return "unreadable answer (" + name + ")";
    return "exchange failed (" + name + ")";
}

}  // namespace corvane_cli

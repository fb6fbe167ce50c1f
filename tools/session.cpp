#include "session.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "output.h"
#include "sim/simulator.h"

namespace corvane_cli {

// --- LogCatcher ----------------------------------------------------------------------------

void LogCatcher::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    last_error_.clear();
}

std::string LogCatcher::last_error() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return last_error_;
}

int LogCatcher::overflow(int c) {
    if (c != traits_type::eof()) {
        const char ch = static_cast<char>(c);
        take(&ch, 1);
    }
    return traits_type::not_eof(c);
}

std::streamsize LogCatcher::xsputn(const char* s, std::streamsize n) {
    take(s, static_cast<size_t>(n));
    return n;
}

void LogCatcher::take(const char* s, size_t n) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (size_t i = 0; i < n; ++i) {
        if (s[i] != '\n') {
            line_ += s[i];
            continue;
        }
        // "[ERR  ][tid][MM/DD-hh:mm:ss.mmm] text": the level is padded to five characters.
        static const std::string kErrorPrefix = [] {
            char prefix[16];
            std::snprintf(prefix, sizeof prefix, "[%-5.5s]",
                          corvane::Log::level_name(corvane::Log::ERR));
            return std::string(prefix);
        }();
        if (line_.compare(0, kErrorPrefix.size(), kErrorPrefix) == 0) {
            const size_t text = line_.find("] ", kErrorPrefix.size());
            last_error_ = text == std::string::npos ? line_ : line_.substr(text + 2);
        }
        line_.clear();
    }
}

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

// --- Session -------------------------------------------------------------------------------

Session::Session()
    : callback_([this](corvane::ResultInfo& r) { deliver(r); }), catcher_stream_(&catcher_) {
    client_.set_callback(callback_);
}

Session::~Session() {
    // The worker must be gone before the callback, the log streams and the simulator go.
    close();
    client_.remove_log_output(&catcher_stream_);
    if (log_file_attached_) client_.remove_log_output(&log_file_);
    if (sim_) sim_->stop();
    std::fill(password_.begin(), password_.end(), '\0');
}

int Session::open(const CommandLine& line, std::string& reason) {
    timeout_ = std::chrono::seconds(line.timeout_seconds);
    client_.append_log_output(&catcher_stream_);
    if (!line.log_file.empty()) {
        // The log names the user and the device: a new log file is the user's alone.
        const int fd = ::open(line.log_file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd >= 0) ::close(fd);
        log_file_.open(line.log_file, std::ios::app);
        if (!log_file_) {
            reason = "cannot write the log file " + line.log_file;
            return EXIT_SETUP;
        }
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
        corvane::sim::Simulator::Options options;
        options.record_requests = false;
        options.http_port = line.tls ? -1 : 0;
        options.https_port = line.tls ? 0 : -1;
        std::string error;
        if (!sim_->start(options, &error)) {
            reason = "cannot start the embedded simulator: " + error;
            return EXIT_SETUP;
        }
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
        if (std::getenv("CORVANE_PASSWORD") || line.ask_password) {
            std::string error;
            if (!read_secret("CORVANE_PASSWORD", "Password: ", password, error)) {
                reason = error;
                return EXIT_USAGE;
            }
        }
        if (!client_.set_account(true, line.user.c_str(), password.c_str())) {
            reason = "the account was refused: " + catcher_.last_error();
            return EXIT_USAGE;
        }
        user_ = line.user;
        password_.swap(password);
        std::fill(password.begin(), password.end(), '\0');
    } else if (line.ask_password) {
        reason = "--password goes with --user";
        return EXIT_USAGE;
    }
    if (!client_.start_service(1)) {
        reason = "cannot start the service: " + catcher_.last_error();
        return EXIT_SETUP;
    }
    started_ = true;
    return EXIT_OK;
}

namespace {
// The device's reasons for refusing a request that came without a valid session.
bool refused_for_want_of_session(const corvane::ResultInfo& result) {
    const std::string message = result.get_error_msg();
    return result.get_result_code() != corvane::RESULT_SUCCESS &&
           (message == "ACCESS_ERROR" || message == "OUT_OF_LOGIN_SESSION_ERROR");
}
}  // namespace

void Session::close() {
    if (!started_) return;
    logout();
    client_.stop_service();
    started_ = false;
}

void Session::deliver(corvane::ResultInfo& result) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (sentinel_id_ >= 0 && result.get_req_id() == sentinel_id_) {
        sentinel_done_ = true;
        answered_.notify_all();
        return;
    }
    if (!on_result_ || result.get_req_id() != pending_id_ || received_ >= wanted_) return;
    if (gate_ && refused_for_want_of_session(result)) {
        // Held back: the request is issued again after a login.
        refused_for_session_ = true;
        received_ = wanted_;
        answered_.notify_all();
        return;
    }
    on_result_(result);
    ++received_;
    last_result_ = std::chrono::steady_clock::now();
    answered_.notify_all();
}

CallStatus Session::call_series(const Issue& issue, const OnResult& on_result,
                                const std::function<bool()>& interrupt,
                                const std::function<void()>& tick) {
    bool needs_login = false;
    CallStatus status = series_once(issue, on_result, interrupt, tick, needs_login);
    if (!needs_login || status.kind == CallStatus::INTERRUPTED) return status;
    const std::string why = login();
    if (!why.empty()) {
        status.kind = CallStatus::REFUSED;
        status.reason = "login failed: " + why;
        return status;
    }
    return series_once(issue, on_result, interrupt, tick, needs_login);
}

CallStatus Session::series_once(const Issue& issue, const OnResult& on_result,
                                const std::function<bool()>& interrupt,
                                const std::function<void()>& tick, bool& needs_login) {
    using Clock = std::chrono::steady_clock;
    CallStatus status;
    needs_login = false;
    std::unique_lock<std::mutex> lock(mutex_);
    catcher_.clear();
    on_result_ = on_result;
    wanted_ = static_cast<size_t>(-1);
    received_ = 0;
    gate_ = !user_.empty() && !login_tried_;
    refused_for_session_ = false;
    sentinel_done_ = false;
    sentinel_id_ = -1;
    pending_id_ = issue(client_);
    if (pending_id_ < 0) {
        on_result_ = nullptr;
        status.kind = CallStatus::REFUSED;
        status.reason = catcher_.last_error();
        if (status.reason.empty()) status.reason = "the library refused the request";
        return status;
    }
    // The status query needs no session and changes nothing on the device; whatever its
    // answer says, its arrival ends the series.
    sentinel_id_ = client_.service_get_authentication_status();
    if (sentinel_id_ < 0) {
        const int id = pending_id_;
        on_result_ = nullptr;
        pending_id_ = -1;
        gate_ = false;
        lock.unlock();
        client_.cancel_request(id);
        status.kind = CallStatus::REFUSED;
        status.reason = "cannot queue the request that ends the series: " + catcher_.last_error();
        return status;
    }
    last_result_ = Clock::now();
    bool interrupted = false;
    while (!sentinel_done_) {
        answered_.wait_for(lock, std::chrono::milliseconds(100));
        if (sentinel_done_) break;
        if (!interrupted && interrupt && interrupt()) {
            interrupted = true;
            const int id = pending_id_;
            lock.unlock();
            client_.cancel_request(id);
            lock.lock();
            last_result_ = Clock::now();  // the time-out now bounds the wait for the end
        }
        if (Clock::now() - last_result_ > timeout_) break;
        if (tick) {
            lock.unlock();
            tick();
            lock.lock();
        }
    }
    const bool done = sentinel_done_;
    const int id = pending_id_;
    on_result_ = nullptr;
    pending_id_ = -1;
    sentinel_id_ = -1;
    needs_login = refused_for_session_;
    gate_ = false;
    lock.unlock();
    if (!done) client_.cancel_request(id);
    if (interrupted) {
        status.kind = CallStatus::INTERRUPTED;
        status.reason = done ? "interrupted"
                             : "interrupted; the transfer did not end within " +
                                   std::to_string(timeout_.count()) + " s";
    } else if (!done) {
        status.kind = CallStatus::NO_ANSWER;
        status.reason = "no answer within " + std::to_string(timeout_.count()) + " s";
    }
    return status;
}

CallStatus Session::call(const Issue& issue, const OnResult& on_result, size_t count) {
    bool needs_login = false;
    CallStatus status = call_once(issue, on_result, count, needs_login);
    if (!needs_login) return status;
    const std::string why = login();
    if (!why.empty()) {
        status.kind = CallStatus::REFUSED;
        status.reason = "login failed: " + why;
        return status;
    }
    return call_once(issue, on_result, count, needs_login);
}

std::string Session::login() {
    login_tried_ = true;
    bool needs_login = false;
    std::string reason;
    const CallStatus status = call_once(
        [&](corvane::MfpSoapClient& c) {
            return c.service_login_system(user_.c_str(), password_.c_str(),
                                          corvane::AUTHENTICATION_TYPE_UNSPECIFIED);
        },
        [&](corvane::ResultInfo& r) {
            auto* login = dynamic_cast<corvane::ResultInfo_LoginSystem*>(&r);
            if (r.get_result_code() == corvane::RESULT_SUCCESS && login) {
                token_ = login->get_token();
                token_encode_ = login->get_encode_type();
            } else {
                reason = reason_of(r);
            }
        },
        1, needs_login);
    if (status.kind != CallStatus::ANSWERED) return status.reason;
    return token_.empty() && reason.empty() ? "no token" : reason;
}

void Session::logout() {
    if (token_.empty()) return;
    bool needs_login = false;
    std::string reason;
    const CallStatus status = call_once(
        [&](corvane::MfpSoapClient& c) {
            return c.service_logout_system(token_encode_, token_.c_str());
        },
        [&](corvane::ResultInfo& r) {
            if (r.get_result_code() != corvane::RESULT_SUCCESS) reason = reason_of(r);
        },
        1, needs_login);
    std::fill(token_.begin(), token_.end(), '\0');
    token_.clear();
    if (status.kind != CallStatus::ANSWERED) reason = status.reason;
    if (!reason.empty())
        std::fprintf(stderr, "corvane: warning: logout failed: %s\n", printable(reason).c_str());
}

CallStatus Session::call_once(const Issue& issue, const OnResult& on_result, size_t count,
                              bool& needs_login) {
    CallStatus status;
    needs_login = false;
    std::unique_lock<std::mutex> lock(mutex_);
    catcher_.clear();
    on_result_ = on_result;
    wanted_ = count;
    received_ = 0;
    gate_ = !user_.empty() && !login_tried_;
    refused_for_session_ = false;
    // The lock is held while the call queues its request, so that a result which arrives at
    // once waits until its id is known here.
    pending_id_ = issue(client_);
    if (pending_id_ < 0) {
        on_result_ = nullptr;
        status.kind = CallStatus::REFUSED;
        status.reason = catcher_.last_error();
        if (status.reason.empty()) status.reason = "the library refused the request";
        return status;
    }
    const bool done = answered_.wait_for(lock, timeout_, [&] { return received_ >= wanted_; });
    const int id = pending_id_;
    // Results that come later find no one to take them.
    on_result_ = nullptr;
    pending_id_ = -1;
    needs_login = refused_for_session_;
    gate_ = false;
    if (!done) {
        lock.unlock();
        client_.cancel_request(id);
        status.kind = CallStatus::NO_ANSWER;
        status.reason = "no answer within " + std::to_string(timeout_.count()) + " s";
    }
    return status;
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

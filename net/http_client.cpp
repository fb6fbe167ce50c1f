#include <corvane/http_client.h>
#include <corvane/log.h>

#include "net/curl_global.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace corvane {

// --- ResultInfo_DownloadProgress ----------------------------------------------------------

ResultInfo_DownloadProgress::ResultInfo_DownloadProgress(const RequestInfo& request)
    : ResultInfo(request, RESULT_SUCCESS) {
    set_service_id(SID_RESERVED_20);
}

ResultInfo_DownloadProgress::~ResultInfo_DownloadProgress() = default;

void ResultInfo_DownloadProgress::load_xml(XmlNode element) {
    LogManager::log().puts(Log::FINE, "ResultInfo_DownloadProgress::loadXml()");
    ResultInfo::load_xml(element);
}

void ResultInfo_DownloadProgress::load_xml2(XmlNode element, RequestInfo&) {
    LogManager::log().puts(Log::FINE, "ResultInfo_DownloadProgress::loadXml2()");
    ResultInfo::load_xml(element);
}

// --- HttpClient ---------------------------------------------------------------------------

// The session is a libcurl handle, which keeps the connection to the server alive between
// files; the "connection" is the base address of that server.
struct HttpClient::Impl {
    CURL* session = nullptr;
    std::string base_url;
    // libcurl's built-in trust, restored whenever the host's CA settings are empty.
    std::string default_ca_file;
    std::string default_ca_dir;
    bool has_default_ca_file = false;
    bool has_default_ca_dir = false;
    ~Impl() {
        if (session) curl_easy_cleanup(session);
    }
};

namespace {

// One get_file call: what the callbacks of libcurl need to see and report.
struct Transfer {
    Transfer(CURL* c, const char* l, Callback& cb, ResultInfo_DownloadProgress& p,
             const RequestInfo& r)
        : curl(c), local(l), callback(cb), progress(p), request(r) {}
    CURL* curl;
    const char* local;
    Callback& callback;
    ResultInfo_DownloadProgress& progress;
    const RequestInfo& request;
    std::string content_length;
    long status = 0;
    int fd = -1;
    bool begun = false;
    bool http_error = false;
    bool cancelled = false;
    bool file_error = false;
    bool callback_failed = false;  // the host callback threw
    std::string file_error_text;
    unsigned long long written = 0;
};

std::string trim(const char* b, const char* e) {
    while (b < e && (*b == ' ' || *b == '\t')) ++b;
    while (e > b && (e[-1] == ' ' || e[-1] == '\t' || e[-1] == '\r' || e[-1] == '\n')) --e;
    return std::string(b, e);
}

size_t on_header(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    const char* end = data + n;
    // A new status line starts the headers of another response (a redirect or 100 Continue).
    if (n >= 5 && std::strncmp(data, "HTTP/", 5) == 0) t->content_length.clear();
    static const char name[] = "Content-Length:";
    const size_t len = sizeof name - 1;
    if (n >= len && ::strncasecmp(data, name, len) == 0) t->content_length = trim(data + len, end);
    return n;
}

// Runs once the final response's headers are in: the status decides whether a file is made.
bool begin_body(Transfer& t) {
    t.begun = true;
    curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &t.status);
    if (t.status > 399) {
        t.http_error = true;
        return false;
    }
    LogManager::log().puts(Log::FINE, "HttpClient::get_file() Content-Length=%s",
                           t.content_length.c_str());
    t.progress.set_download_status(DOWNLOAD_STATUS_DOWNLOADING);
    t.progress.set_total_size(
        static_cast<unsigned int>(std::strtoull(t.content_length.c_str(), nullptr, 10)));
    t.fd = ::open(t.local, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (t.fd < 0) {
        t.file_error = true;
        t.file_error_text = std::strerror(errno);
        return false;
    }
    return true;
}

bool write_all(int fd, const char* data, size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, data, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (!t->begun && !begin_body(*t)) return 0;
    for (size_t done = 0; done < n;) {
        if (t->request.is_cancel()) {
            t->cancelled = true;
            return 0;
        }
        const size_t block = std::min(n - done, HttpClient::BLOCK_SIZE);
        if (!write_all(t->fd, data + done, block)) {
            t->file_error = true;
            t->file_error_text = std::strerror(errno);
            return 0;
        }
        done += block;
        t->written += block;
        t->progress.set_progress_size(t->progress.get_progress_size() +
                                      static_cast<unsigned int>(block));
        try {
            t->callback(t->progress);
        } catch (...) {
            // A host callback that throws must not unwind through the transfer library.
            t->callback_failed = true;
            return 0;
        }
    }
    return n;
}

}  // namespace

HttpClient::HttpClient(bool use_proxy, bool ssl) : use_proxy_(use_proxy), ssl_(ssl) {}

HttpClient::~HttpClient() {
    if (impl_) {
        try {
            close();
        } catch (...) {
        }
    }
}

void HttpClient::set_ssl_ca(const char* ca_file, const char* ca_dir) {
    ca_file_ = ca_file ? ca_file : "";
    ca_dir_ = ca_dir ? ca_dir : "";
}

bool HttpClient::connect(const char* server) {
    Log& log = LogManager::log();
    log.puts(Log::FINE, "HttpClient::connect(server[%s] ssl[%s])", server ? server : "(null)",
             ssl_ ? "true" : "false");
    if (impl_) close();
    server_ = server ? server : "";
    if (server_.empty()) {
        log.puts(Log::ERR, "HttpClient::connect() %s", "no server name");
        return false;
    }

    net::ensure_curl_global();
    impl_.reset(new Impl);
    impl_->session = curl_easy_init();
    if (!impl_->session) {
        log.puts(Log::ERR, "HttpClient::connect() %s", "cannot open an internet session");
        impl_.reset();
        return false;
    }
    char* ca = nullptr;
    if (curl_easy_getinfo(impl_->session, CURLINFO_CAINFO, &ca) == CURLE_OK && ca) {
        impl_->default_ca_file = ca;
        impl_->has_default_ca_file = true;
    }
    ca = nullptr;
    if (curl_easy_getinfo(impl_->session, CURLINFO_CAPATH, &ca) == CURLE_OK && ca) {
        impl_->default_ca_dir = ca;
        impl_->has_default_ca_dir = true;
    }
    curl_easy_setopt(impl_->session, CURLOPT_USERAGENT, "MFP SoapClient");
    curl_easy_setopt(impl_->session, CURLOPT_NOSIGNAL, 1L);
    // Without proxy use every transfer goes directly, whatever the environment says.
    if (!use_proxy_) curl_easy_setopt(impl_->session, CURLOPT_PROXY, "");

    // No port in the text means the scheme's own: 443 over TLS, else 80.
    impl_->base_url = std::string(ssl_ ? "https://" : "http://") + server_;
    return true;
}

// A session exists only between a successful connect and close.
bool HttpClient::is_connect() const { return impl_ != nullptr; }

void HttpClient::close() {
    LogManager::log().puts(Log::FINE, "HttpClient::close()");
    impl_.reset();
}

bool HttpClient::get_file(const char* remote, const char* local, Callback& callback,
                          ResultInfo_DownloadProgress& progress, const RequestInfo& request) {
    Log& log = LogManager::log();
    log.puts(Log::FINE, "HttpClient::get_file(remote[%s] local[%s])", remote ? remote : "(null)",
             local ? local : "(null)");
    if (!is_connect()) {
        log.puts(Log::ERR, "HttpClient::get_file() not connect");
        return false;
    }
    if (!local || !*local) {
        log.puts(Log::ERR, "httpClient::get_file() Local File-ERROR: %s", "no local file name");
        log.puts(Log::FINE, "HttpClient::get_file() %s", "NG");
        return false;
    }
    std::string path = remote ? remote : "";
    if (path.empty() || path[0] != '/') path.insert(0, "/");
    const std::string url = impl_->base_url + path;

    CURL* c = impl_->session;
    Transfer t{c, local, callback, progress, request};
    char errbuf[CURL_ERROR_SIZE] = {0};
    struct curl_slist* headers = curl_slist_append(nullptr, "Cache-Control: no-cache");
    headers = curl_slist_append(headers, "Pragma: no-cache");

    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
    // A redirect may never leave TLS once the transfer started over it.
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, ssl_ ? "https" : "http,https");
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    const char* ca_file = !ca_file_.empty() ? ca_file_.c_str()
                          : impl_->has_default_ca_file ? impl_->default_ca_file.c_str()
                                                       : nullptr;
    const char* ca_dir = !ca_dir_.empty() ? ca_dir_.c_str()
                         : impl_->has_default_ca_dir ? impl_->default_ca_dir.c_str()
                                                     : nullptr;
    curl_easy_setopt(c, CURLOPT_CAINFO, ca_file);
    curl_easy_setopt(c, CURLOPT_CAPATH, ca_dir);
    curl_easy_setopt(c, CURLOPT_BUFFERSIZE, static_cast<long>(BLOCK_SIZE));
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 30L);
    // A server that stops sending for a minute ends the transfer instead of blocking forever.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 60L);

    const CURLcode rc = curl_easy_perform(c);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);
    curl_slist_free_all(headers);

    // An empty body never reaches the write callback; its status still decides.
    if (rc == CURLE_OK && !t.begun) begin_body(t);

    bool ok = false;
    if (t.cancelled) {
        log.puts(Log::FINE, "HttpClient::get_file() Cancel!");
        ok = true;
    } else if (t.callback_failed) {
        log.puts(Log::ERR, "httpClient::get_file() the progress callback failed");
    } else if (t.http_error) {
        log.puts(Log::ERR, "httpClient::get_file() HTTP-ERROR: %d", static_cast<int>(t.status));
    } else if (t.file_error) {
        log.puts(Log::ERR, "httpClient::get_file() Local File-ERROR: %s", t.file_error_text.c_str());
    } else if (rc != CURLE_OK) {
        log.puts(Log::ERR, "httpClient::get_file() Network-ERROR: %s",
                 errbuf[0] ? errbuf : curl_easy_strerror(rc));
    } else {
        log.puts(Log::FINE, "HttpClient::get_file() LoadSizeTotal=%d", static_cast<int>(t.written));
        ok = true;
    }
    if (t.fd >= 0 && ::close(t.fd) != 0 && ok && !t.cancelled) {
        log.puts(Log::ERR, "httpClient::get_file() Local File-ERROR: %s", std::strerror(errno));
        ok = false;
    }
    log.puts(Log::FINE, "HttpClient::get_file() %s", ok ? "OK" : "NG");
    return ok;
}

}  // namespace corvane

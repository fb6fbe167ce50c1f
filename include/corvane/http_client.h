#pragma once
// An HTTP file fetcher with progress reports, and the progress result it reports with.
#include <corvane/export.h>
#include <corvane/request.h>
#include <corvane/result.h>
#include <corvane/worker.h>
#include <corvane/xml.h>

#include <memory>
#include <string>

namespace corvane {

enum DOWNLOAD_STATUS { DOWNLOAD_STATUS_NONE = 0, DOWNLOAD_STATUS_DOWNLOADING = 1 };

/// Progress of one file transfer. Its service id is always 20, so that a host can tell
/// progress reports from service results.
class CORVANE_API ResultInfo_DownloadProgress : public ResultInfo {
public:
    explicit ResultInfo_DownloadProgress(const RequestInfo& request);
    ResultInfo_DownloadProgress(const ResultInfo_DownloadProgress&) = default;
    ResultInfo_DownloadProgress& operator=(const ResultInfo_DownloadProgress&) = default;
    ~ResultInfo_DownloadProgress() override;

    void load_xml(XmlNode element) override;
    void load_xml2(XmlNode element, RequestInfo& request) override;

    unsigned int get_total_size() const { return total_size_; }
    unsigned int get_progress_size() const { return progress_size_; }
    DOWNLOAD_STATUS get_download_status() const { return download_status_; }
    void set_total_size(unsigned int size) { total_size_ = size; }
    void set_progress_size(unsigned int size) { progress_size_ = size; }
    void set_download_status(DOWNLOAD_STATUS status) { download_status_ = status; }

private:
    unsigned int total_size_ = 0;
    unsigned int progress_size_ = 0;
    DOWNLOAD_STATUS download_status_ = DOWNLOAD_STATUS_NONE;
};

/// Fetches files from one server over HTTP or HTTPS, on the calling thread. Over HTTPS the
/// server's certificate and host name are always verified.
class CORVANE_API HttpClient {
public:
    /// Largest block read and reported at once.
    static constexpr size_t BLOCK_SIZE = 65536;

    /// `use_proxy` false: always direct; true: the system's proxy setting applies.
    HttpClient(bool use_proxy, bool ssl);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    /// `server` is a host, optionally with ":port" (default 443 over TLS, else 80).
    bool connect(const char* server);
    bool is_connect() const;
    void close();

    /// Trust for HTTPS: a CA file and a CA directory; null or empty for the system's store.
    void set_ssl_ca(const char* ca_file, const char* ca_dir);

    /// GETs `remote` into the file `local`, handing `progress` to `callback` after every block
    /// and stopping between blocks once `request` is cancelled (a cancelled transfer succeeds
    /// and leaves the partial file). False on an HTTP status above 399 (no file is created),
    /// a network failure or a local file failure.
    bool get_file(const char* remote, const char* local, Callback& callback,
                  ResultInfo_DownloadProgress& progress, const RequestInfo& request);

    struct Impl;

private:
    std::string server_;
    std::unique_ptr<Impl> impl_;  // the session and connection; none until connected
    bool use_proxy_;
    bool ssl_;
    std::string ca_file_;
    std::string ca_dir_;
};

}  // namespace corvane

#pragma once
// The HTTP side of a served connection: reading one request whole, writing answers by hand.
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace corvane {
namespace sim {

struct HttpRequest {
    std::string method;
    std::string target;   // path and query as sent
    std::string version;  // "HTTP/1.1"
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;     // de-chunked
};

enum class ReadStatus { ok, closed, malformed, too_large };

/// Reads one request. `read` returns the bytes it got (0: end or error), `write` sends an
/// interim answer (100 Continue). Bounded by size limits and by `deadline`. On a connection that
/// carries several requests, `pending` holds what was read past the end of the previous one and
/// keeps what is read past the end of this one.
ReadStatus read_http_request(const std::function<size_t(char*, size_t)>& read,
                             const std::function<bool(const std::string&)>& write,
                             std::chrono::steady_clock::time_point deadline, HttpRequest& request,
                             std::string* pending = nullptr);

/// Whether the client asks to keep the connection after this request: HTTP/1.1 unless it says
/// "close", HTTP/1.0 only when it says "keep-alive".
bool wants_keep_alive(const HttpRequest& request);

/// Makes the Connection header of a complete answer say "keep-alive" or "close".
void set_connection(std::string& answer, bool keep);

/// The request again as gSOAP should parse it: plain Content-Length, no Expect, no chunks.
std::string serialize_for_parser(const HttpRequest& request);

/// A complete answer with Content-Length and Connection: close (see set_connection).
std::string http_answer(int status, const std::string& content_type, const std::string& body,
                        const std::vector<std::pair<std::string, std::string>>& extra = {});

const char* reason_phrase(int status);

}  // namespace sim
}  // namespace corvane

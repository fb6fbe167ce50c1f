#include "sim/http.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace corvane {
namespace sim {
namespace {

constexpr size_t kMaxHeaderBytes = 64 * 1024;
constexpr size_t kMaxBodyBytes = 64 * 1024 * 1024;
constexpr int kMaxReads = 1 << 20;

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string trim(const std::string& text) {
    const size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) return std::string();
    const size_t end = text.find_last_not_of(" \t\r");
    return text.substr(begin, end - begin + 1);
}

// Buffered reading over `read`, with the bounds of one request.
class Reader {
public:
    Reader(const std::function<size_t(char*, size_t)>& read,
           std::chrono::steady_clock::time_point deadline, std::string& buffer)
        : read_(read), deadline_(deadline), buffer_(buffer) {}
    // What was read past the end of the request stays in the buffer for the next one.
    ~Reader() { buffer_.erase(0, pos_); }

    bool fill() {
        if (++reads_ > kMaxReads || std::chrono::steady_clock::now() > deadline_) return false;
        char chunk[16384];
        const size_t got = read_(chunk, sizeof chunk);
        if (got == 0) return false;
        buffer_.append(chunk, got);
        return true;
    }
    // A line without its CR LF; false at the end of the stream or past `limit`.
    bool line(std::string& out, size_t limit) {
        for (;;) {
            const size_t end = buffer_.find("\r\n", pos_);
            if (end != std::string::npos) {
                out = buffer_.substr(pos_, end - pos_);
                pos_ = end + 2;
                return true;
            }
            if (buffer_.size() - pos_ > limit || !fill()) return false;
        }
    }
    bool bytes(size_t count, std::string& out) {
        while (buffer_.size() - pos_ < count)
            if (!fill()) return false;
        out.append(buffer_, pos_, count);
        pos_ += count;
        return true;
    }
    bool empty() const { return buffer_.size() == pos_; }

private:
    const std::function<size_t(char*, size_t)>& read_;
    std::chrono::steady_clock::time_point deadline_;
    std::string& buffer_;
    size_t pos_ = 0;
    int reads_ = 0;
};

}  // namespace

ReadStatus read_http_request(const std::function<size_t(char*, size_t)>& read,
                             const std::function<bool(const std::string&)>& write,
                             std::chrono::steady_clock::time_point deadline,
                             HttpRequest& request, std::string* pending) {
    std::string own;
    Reader reader(read, deadline, pending ? *pending : own);
    std::string line;
    if (!reader.line(line, kMaxHeaderBytes)) return reader.empty() ? ReadStatus::closed
                                                                    : ReadStatus::malformed;
    const size_t sp1 = line.find(' ');
    const size_t sp2 = line.rfind(' ');
    if (sp1 == std::string::npos || sp2 == sp1) return ReadStatus::malformed;
    request.method = line.substr(0, sp1);
    request.target = line.substr(sp1 + 1, sp2 - sp1 - 1);
    request.version = line.substr(sp2 + 1);

    size_t header_bytes = line.size();
    for (;;) {
        if (!reader.line(line, kMaxHeaderBytes)) return ReadStatus::malformed;
        if (line.empty()) break;
        header_bytes += line.size();
        if (header_bytes > kMaxHeaderBytes) return ReadStatus::too_large;
        const size_t colon = line.find(':');
        if (colon == std::string::npos) return ReadStatus::malformed;
        const std::string name = lower(trim(line.substr(0, colon)));
        const std::string value = trim(line.substr(colon + 1));
        auto found = request.headers.find(name);
        if (found == request.headers.end())
            request.headers[name] = value;
        else
            found->second += ", " + value;
    }

    auto expect = request.headers.find("expect");
    if (expect != request.headers.end() && lower(expect->second) == "100-continue")
        write("HTTP/1.1 100 Continue\r\n\r\n");

    auto encoding = request.headers.find("transfer-encoding");
    if (encoding != request.headers.end() && lower(encoding->second).find("chunked") !=
                                                 std::string::npos) {
        for (int chunks = 0;; ++chunks) {
            if (chunks > kMaxReads || !reader.line(line, 1024)) return ReadStatus::malformed;
            errno = 0;
            char* end = nullptr;
            const unsigned long long size = std::strtoull(line.c_str(), &end, 16);
            if (end == line.c_str() || errno == ERANGE) return ReadStatus::malformed;
            // Compared without an addition that could wrap around.
            if (size > kMaxBodyBytes - request.body.size()) return ReadStatus::too_large;
            if (size == 0) {
                // Trailers up to the empty line.
                for (int trailers = 0; trailers < 100; ++trailers)
                    if (!reader.line(line, kMaxHeaderBytes) || line.empty()) break;
                return ReadStatus::ok;
            }
            if (!reader.bytes(static_cast<size_t>(size), request.body) || !reader.line(line, 2))
                return ReadStatus::malformed;
        }
    }
    auto length = request.headers.find("content-length");
    if (length != request.headers.end()) {
        const unsigned long long size = std::strtoull(length->second.c_str(), nullptr, 10);
        if (size > kMaxBodyBytes) return ReadStatus::too_large;
        if (!reader.bytes(static_cast<size_t>(size), request.body)) return ReadStatus::malformed;
    }
    return ReadStatus::ok;
}

std::string serialize_for_parser(const HttpRequest& request) {
    std::string out = request.method + " " + request.target + " " + request.version + "\r\n";
    for (const auto& header : request.headers) {
        if (header.first == "expect" || header.first == "transfer-encoding" ||
            header.first == "content-length")
            continue;
        out += header.first + ": " + header.second + "\r\n";
    }
    out += "content-length: " + std::to_string(request.body.size()) + "\r\n\r\n";
    out += request.body;
    return out;
}

bool wants_keep_alive(const HttpRequest& request) {
    auto found = request.headers.find("connection");
    const std::string value = found == request.headers.end() ? std::string() : lower(found->second);
    if (request.version == "HTTP/1.1") return value.find("close") == std::string::npos;
    return value.find("keep-alive") != std::string::npos;
}

void set_connection(std::string& answer, bool keep) {
    const size_t head_end = answer.find("\r\n\r\n");
    if (head_end == std::string::npos) return;
    const std::string line = std::string("Connection: ") + (keep ? "keep-alive" : "close");
    // Header names are compared without case; the first line is the status line.
    const std::string head = lower(answer.substr(0, head_end));
    size_t at = head.find("\r\nconnection:");
    if (at == std::string::npos) {
        answer.insert(head_end, "\r\n" + line);
        return;
    }
    at += 2;
    const size_t end = head.find("\r\n", at);
    answer.replace(at, (end == std::string::npos ? head_end : end) - at, line);
}

const char* reason_phrase(int status) {
    switch (status) {
        case 200: return "OK";
        case 307: return "Temporary Redirect";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 413: return "Payload Too Large";
        case 500: return "Internal Server Error";
        case 503: return "Service Unavailable";
        default: return "Status";
    }
}

std::string http_answer(int status, const std::string& content_type, const std::string& body,
                        const std::vector<std::pair<std::string, std::string>>& extra) {
    std::string out = "HTTP/1.1 " + std::to_string(status) + " " + reason_phrase(status) + "\r\n";
    out += "Server: corvane-sim\r\n";
    if (!content_type.empty()) out += "Content-Type: " + content_type + "\r\n";
    out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    for (const auto& header : extra) out += header.first + ": " + header.second + "\r\n";
    out += "Connection: close\r\n\r\n";
    out += body;
    return out;
}

}  // namespace sim
}  // namespace corvane

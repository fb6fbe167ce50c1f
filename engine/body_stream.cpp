#include "engine/body_stream.h"

#include <corvane/log.h>

#include <stdsoap2.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include <strings.h>

namespace corvane {
namespace detail {

namespace {

// One read of the connection asks for this much.
constexpr size_t READ_SIZE = 128 * 1024;
// Decoded bytes are handed to a sink in blocks of this size.
constexpr size_t SINK_BLOCK = 128 * 1024;
// Bounds of the structures read here; past them the rest goes on to the stack as it is.
constexpr size_t HEAD_MAX = 64 * 1024;
constexpr size_t LINE_BYTES_MAX = 1024;
constexpr size_t PART_HEAD_MAX = 16 * 1024;
constexpr size_t NAME_MAX_CHARS = 256;
constexpr size_t BLANKS_MAX = 4096;
constexpr size_t ENTITY_MAX = 10;

// The base64 alphabet and the other characters the element's text may hold.
constexpr signed char B64_BLANK = -2;
constexpr signed char B64_PAD = -3;
constexpr signed char B64_LT = -4;
constexpr signed char B64_AMP = -5;
struct Base64Table {
    signed char v[256];
    Base64Table() {
        for (int i = 0; i < 256; ++i) v[i] = -1;
        const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (int i = 0; i < 64; ++i) v[static_cast<unsigned char>(alphabet[i])] = static_cast<signed char>(i);
        for (unsigned char c : {' ', '\t', '\r', '\n'}) v[c] = B64_BLANK;
        v[static_cast<unsigned char>('=')] = B64_PAD;
        v[static_cast<unsigned char>('<')] = B64_LT;
        v[static_cast<unsigned char>('&')] = B64_AMP;
    }
};
const Base64Table B64;

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && blank(s[a])) ++a;
    while (b > a && blank(s[b - 1])) --b;
    return s.substr(a, b - a);
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string without_brackets(const std::string& id) {
    if (id.size() >= 2 && id.front() == '<' && id.back() == '>') return id.substr(1, id.size() - 2);
    return id;
}

// The value of parameter `name` of a header value ("a/b; name=value; ..."), quoted or not.
std::string parameter(const std::string& value, const char* name) {
    const size_t n = std::strlen(name);
    size_t i = value.find(';');
    while (i != std::string::npos) {
        ++i;
        while (i < value.size() && blank(value[i])) ++i;
        if (value.size() - i > n && strncasecmp(value.c_str() + i, name, n) == 0) {
            size_t j = i + n;
            while (j < value.size() && blank(value[j])) ++j;
            if (j < value.size() && value[j] == '=') {
                ++j;
                while (j < value.size() && blank(value[j])) ++j;
                if (j < value.size() && value[j] == '"') {
                    const size_t end = value.find('"', j + 1);
                    return end == std::string::npos ? std::string() : value.substr(j + 1, end - j - 1);
                }
                size_t end = j;
                while (end < value.size() && value[end] != ';' && !blank(value[end])) ++end;
                return value.substr(j, end - j);
            }
        }
        // On to the next ";" outside quotes.
        bool quoted = false;
        for (; i < value.size(); ++i) {
            if (value[i] == '"') quoted = !quoted;
            else if (value[i] == ';' && !quoted) break;
        }
        if (i >= value.size()) break;
    }
    return std::string();
}

// The header lines of a head (after its first line): name and value, as the stack splits them.
struct Header {
    std::string line;  // as it came, without its line end
    std::string name;
    std::string value;
};

}  // namespace

BodyStream::BodyStream(std::string element) : element_(std::move(element)) {
    in_.reserve(READ_SIZE);
    decoded_.reserve(SINK_BLOCK + 3);
}

BodyStream::~BodyStream() = default;

void BodyStream::reset() {
    phase_ = Phase::HEAD;
    failed_ = false;
    yield_ = false;
    total_ = 0;
    streamed_ = 0;
    in_.clear();
    in_pos_ = 0;
    source_ended_ = false;
    out_.clear();
    out_pos_ = 0;
    pending_.clear();
    head_.clear();
    line_start_ = 0;
    framing_ = Framing::CLOSE;
    left_ = 0;
    chunk_ = Chunk::SIZE;
    chunk_line_.clear();
    body_end_ = false;
    mime_ = Mime::NONE;
    delimiter_.clear();
    start_.clear();
    work_.clear();
    work_pos_ = 0;
    first_part_ = true;
    at_body_start_ = true;
    root_seen_ = false;
    part_id_.clear();
    claim_open_ = false;
    claimed_ = false;
    claim_sink_ = nullptr;
    xml_ = Xml::TEXT;
    markup_.clear();
    tag_closing_ = tag_named_ = tag_match_ = false;
    tag_last_ = 0;
    quote_ = 0;
    end_match_ = 0;
    ws_.clear();
    entity_.clear();
    inline_sink_ = nullptr;
    quad_ = 0;
    quad_count_ = 0;
    padding_ = 0;
    decoded_.clear();
}

size_t BodyStream::read(char* buf, size_t len, Source source, void* owner,
                        unsigned long long limit) {
    limit_ = limit;
    for (;;) {
        if (out_pos_ < out_.size()) {
            const size_t n = std::min(len, out_.size() - out_pos_);
            std::memcpy(buf, out_.data() + out_pos_, n);
            out_pos_ += n;
            return n;
        }
        out_.clear();
        out_pos_ = 0;
        if (failed_ || phase_ == Phase::DONE) return 0;
        yield_ = false;
        step();
        if (!out_.empty() || failed_ || phase_ == Phase::DONE) continue;
        // Nothing could be made of what is held: more of the answer is needed.
        if (source_ended_ || !fill(source, owner)) {
            source_ended_ = true;
            step();
            if (out_.empty() && !failed_) {
                // The answer ended before its framing did: the stack meets the end of its
                // stream, as it would have.
                flush_chunk();
                phase_ = Phase::DONE;
            }
        }
    }
}

bool BodyStream::fill(Source source, void* owner) {
    if (in_pos_ > 0) {
        in_.erase(0, in_pos_);
        in_pos_ = 0;
    }
    const size_t have = in_.size();
    in_.resize(have + READ_SIZE);
    const size_t n = source(owner, &in_[have], READ_SIZE);
    in_.resize(have + n);
    total_ += n;
    if (limit_ && total_ > limit_) {
        fail("the answer is longer than the limit");
        return false;
    }
    return n > 0;
}

void BodyStream::step() {
    switch (phase_) {
    case Phase::HEAD:
        take_head();
        if (phase_ != Phase::BODY) break;
        // The body's first bytes may have come with the head.
        [[fallthrough]];
    case Phase::BODY:
        take_body();
        break;
    case Phase::PASS:
        out_.append(in_, in_pos_, std::string::npos);
        in_pos_ = in_.size();
        if (source_ended_) phase_ = Phase::DONE;
        break;
    case Phase::DONE:
        break;
    }
}

void BodyStream::take_head() {
    while (phase_ == Phase::HEAD) {
        const size_t nl = in_.find('\n', in_pos_);
        if (nl == std::string::npos) {
            head_.append(in_, in_pos_, std::string::npos);
            in_pos_ = in_.size();
            if (head_.size() > HEAD_MAX || source_ended_) {
                // Not a head this reads: the stack judges it.
                out_ += head_;
                head_.clear();
                line_start_ = 0;
                phase_ = source_ended_ ? Phase::DONE : Phase::PASS;
            }
            return;
        }
        head_.append(in_, in_pos_, nl + 1 - in_pos_);
        in_pos_ = nl + 1;
        std::string line = head_.substr(line_start_);
        line_start_ = head_.size();
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        if (!line.empty()) {
            if (head_.size() > HEAD_MAX) {
                out_ += head_;
                head_.clear();
                phase_ = Phase::PASS;
            }
            continue;
        }
        // The head is whole. An interim one ("1xx") goes on as it is, and another follows.
        const int status = std::atoi(head_.c_str() + std::min(head_.find(' '), head_.size()));
        line_start_ = 0;
        if (status >= 100 && status < 200) {
            out_ += head_;
            head_.clear();
            continue;
        }
        decide(status);
    }
}

void BodyStream::decide(int status) {
    std::vector<Header> headers;
    size_t pos = head_.find('\n');
    const std::string first = head_.substr(0, pos == std::string::npos ? head_.size() : pos + 1);
    while (pos != std::string::npos && pos + 1 < head_.size()) {
        const size_t next = head_.find('\n', pos + 1);
        std::string line = head_.substr(pos + 1, next == std::string::npos ? std::string::npos
                                                                           : next - pos - 1);
        pos = next;
        while (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) break;
        Header h;
        h.line = line;
        const size_t colon = line.find(':');
        if (colon != std::string::npos) {
            h.name = trim(line.substr(0, colon));
            h.value = trim(line.substr(colon + 1));
        }
        headers.push_back(std::move(h));
    }
    bool stream = status >= 200 && status <= 299;
    std::string type;
    bool chunked = false, has_length = false;
    unsigned long long length = 0;
    for (const Header& h : headers) {
        if (h.name.empty() || h.line[0] == ' ' || h.line[0] == '\t') {
            stream = false;  // a line that is no header, or a folded one: not read here
            continue;
        }
        // Names are matched as the stack matches them.
        if (soap_tag_cmp(h.name.c_str(), "Content-Length") == 0) {
            char* end = nullptr;
            errno = 0;
            length = std::strtoull(h.value.c_str(), &end, 10);
            if (errno || !end || *end || h.value.empty() || has_length) stream = false;
            has_length = true;
        } else if (soap_tag_cmp(h.name.c_str(), "Transfer-Encoding") == 0) {
            if (lower(h.value) == "chunked" && !chunked) chunked = true;
            else stream = false;
        } else if (soap_tag_cmp(h.name.c_str(), "Content-Encoding") == 0) {
            if (lower(h.value) != "identity") stream = false;
        } else if (soap_tag_cmp(h.name.c_str(), "Content-Type") == 0) {
            if (!type.empty()) stream = false;
            type = h.value;
        }
    }
    // An announced length past the limit is refused by the stack as it reads the head.
    if (has_length && limit_ && length > limit_) stream = false;
    if (stream) {
        const std::string t = lower(type);
        if (t.compare(0, 18, "multipart/related;") == 0 || t.compare(0, 17, "multipart/related") == 0) {
            const std::string boundary = parameter(type, "boundary");
            if (boundary.empty() || boundary.size() > 200) {
                stream = false;
            } else {
                mime_ = Mime::PREAMBLE;
                delimiter_ = "\r\n--" + boundary;
                start_ = without_brackets(trim(parameter(type, "start")));
            }
        } else if (t.find("xml") == std::string::npos) {
            stream = false;
        }
    }
    if (!stream) {
        mime_ = Mime::NONE;
        out_ += head_;
        head_.clear();
        phase_ = Phase::PASS;
        return;
    }
    // The stack reads the body as chunks: it no longer has the length the device announced.
    out_ += first;
    for (const Header& h : headers) {
        if (!h.name.empty() && (soap_tag_cmp(h.name.c_str(), "Content-Length") == 0 ||
                                soap_tag_cmp(h.name.c_str(), "Transfer-Encoding") == 0))
            continue;
        out_ += h.line;
        out_ += "\r\n";
    }
    out_ += "Transfer-Encoding: chunked\r\n\r\n";
    head_.clear();
    framing_ = chunked ? Framing::CHUNKED : has_length ? Framing::LENGTH : Framing::CLOSE;
    left_ = length;
    if (framing_ == Framing::LENGTH && left_ == 0) body_end_ = true;
    phase_ = Phase::BODY;
}

void BodyStream::take_body() {
    if (!yield_ && !body_end_) {
        switch (framing_) {
        case Framing::LENGTH: {
            const size_t n = static_cast<size_t>(
                std::min<unsigned long long>(left_, in_.size() - in_pos_));
            left_ -= n;
            if (left_ == 0) body_end_ = true;
            const size_t at = in_pos_;
            in_pos_ += n;
            body(in_.data() + at, n);
            break;
        }
        case Framing::CLOSE: {
            const size_t at = in_pos_;
            in_pos_ = in_.size();
            if (source_ended_) body_end_ = true;
            body(in_.data() + at, in_.size() - at);
            break;
        }
        case Framing::CHUNKED:
            dechunk();
            break;
        }
    }
    if (failed_) return;
    if (mime_ != Mime::NONE && !yield_) mime();
    if (failed_) return;
    const bool idle = mime_ == Mime::NONE || work_pos_ >= work_.size();
    if (body_end_ && idle && !yield_) {
        if (inline_sink_ && !b64_end()) return;
        if (xml_ == Xml::B64_PENDING) {
            emit(ws_.data(), ws_.size());
            ws_.clear();
        }
        flush_chunk();
        out_ += "0\r\n\r\n";
        phase_ = Phase::DONE;
        return;
    }
    flush_chunk();
}

void BodyStream::dechunk() {
    while (!failed_ && !body_end_ && in_pos_ < in_.size()) {
        switch (chunk_) {
        case Chunk::SIZE:
        case Chunk::DATA_END:
        case Chunk::TRAILER: {
            const size_t nl = in_.find('\n', in_pos_);
            const size_t end = nl == std::string::npos ? in_.size() : nl;
            chunk_line_.append(in_, in_pos_, end - in_pos_);
            in_pos_ = nl == std::string::npos ? in_.size() : nl + 1;
            if (chunk_line_.size() > LINE_BYTES_MAX) return fail("a chunk of the answer is malformed");
            if (nl == std::string::npos) return;
            std::string line;
            line.swap(chunk_line_);
            while (!line.empty() && line.back() == '\r') line.pop_back();
            if (chunk_ == Chunk::DATA_END) {
                if (!line.empty()) return fail("a chunk of the answer is malformed");
                chunk_ = Chunk::SIZE;
            } else if (chunk_ == Chunk::TRAILER) {
                if (line.empty()) body_end_ = true;
            } else {
                char* stop = nullptr;
                errno = 0;
                const unsigned long long size = std::strtoull(line.c_str(), &stop, 16);
                if (errno || stop == line.c_str() || (*stop && *stop != ';' && !blank(*stop)))
                    return fail("a chunk of the answer is malformed");
                left_ = size;
                chunk_ = size == 0 ? Chunk::TRAILER : Chunk::DATA;
            }
            break;
        }
        case Chunk::DATA: {
            const size_t n = static_cast<size_t>(
                std::min<unsigned long long>(left_, in_.size() - in_pos_));
            left_ -= n;
            const size_t at = in_pos_;
            in_pos_ += n;
            if (left_ == 0) chunk_ = Chunk::DATA_END;
            body(in_.data() + at, n);
            if (yield_) return;
            break;
        }
        }
    }
}

void BodyStream::body(const char* data, size_t size) {
    if (mime_ == Mime::NONE) {
        xml(data, size);
        return;
    }
    if (work_pos_ > 0) {
        work_.erase(0, work_pos_);
        work_pos_ = 0;
    }
    work_.append(data, size);
}

void BodyStream::mime() {
    const size_t dn = delimiter_.size();
    while (!failed_ && !yield_) {
        const char* w = work_.data();
        const size_t size = work_.size();
        size_t pos = work_pos_;
        switch (mime_) {
        case Mime::NONE:
            return;
        case Mime::PREAMBLE: {
            if (at_body_start_) {
                // The first boundary may open the body without a line end before it.
                if (size - pos < dn - 2 && !body_end_) return;
                at_body_start_ = false;
                if (size - pos >= dn - 2 && std::memcmp(w + pos, delimiter_.data() + 2, dn - 2) == 0) {
                    emit(w + pos, dn - 2);
                    work_pos_ = pos + dn - 2;
                    mime_ = Mime::AFTER_DELIMITER;
                    break;
                }
            }
            const void* at = memmem(w + pos, size - pos, delimiter_.data(), dn);
            if (!at) {
                const size_t safe = body_end_ ? size : std::max(pos, size > dn ? size - dn + 1 : 0);
                emit(w + pos, safe - pos);
                work_pos_ = safe;
                return;
            }
            const size_t k = static_cast<const char*>(at) - w;
            emit(w + pos, k + dn - pos);
            work_pos_ = k + dn;
            mime_ = Mime::AFTER_DELIMITER;
            break;
        }
        case Mime::AFTER_DELIMITER: {
            const void* nl = std::memchr(w + pos, '\n', size - pos);
            if (!nl) {
                if (size - pos > LINE_BYTES_MAX || body_end_) mime_ = Mime::EPILOGUE;
                else return;
                break;
            }
            const size_t k = static_cast<const char*>(nl) - w;
            const bool close = k - pos >= 2 && w[pos] == '-' && w[pos + 1] == '-';
            emit(w + pos, k + 1 - pos);
            work_pos_ = k + 1;
            mime_ = close ? Mime::EPILOGUE : Mime::HEADERS;
            break;
        }
        case Mime::HEADERS: {
            size_t end;
            if (size - pos >= 2 && w[pos] == '\r' && w[pos + 1] == '\n') {
                end = pos + 2;
            } else {
                const void* at = memmem(w + pos, size - pos, "\r\n\r\n", 4);
                if (!at) {
                    if (size - pos > PART_HEAD_MAX || body_end_) mime_ = Mime::EPILOGUE;
                    else return;
                    break;
                }
                end = static_cast<const char*>(at) - w + 4;
            }
            read_part_head(w + pos, end - pos);
            emit(w + pos, end - pos);
            work_pos_ = end;
            const bool root = start_.empty() ? first_part_ : !root_seen_ && without_brackets(part_id_) == start_;
            first_part_ = false;
            if (root) {
                root_seen_ = true;
                mime_ = Mime::ROOT;
            } else if (part_binary_) {
                // The stack opens the part once it has read its head: it may claim the body.
                mime_ = Mime::PART_CLAIM;
                claim_open_ = true;
                claimed_ = false;
                claim_sink_ = nullptr;
                yield_ = true;
            } else {
                mime_ = Mime::PART_PASS;
            }
            break;
        }
        case Mime::PART_CLAIM:
            claim_open_ = false;
            mime_ = claimed_ ? Mime::PART_SINK : Mime::PART_PASS;
            break;
        case Mime::ROOT:
        case Mime::PART_PASS:
        case Mime::PART_SINK: {
            const void* at = memmem(w + pos, size - pos, delimiter_.data(), dn);
            const size_t end = at ? static_cast<const char*>(at) - w
                                  : body_end_ ? size : std::max(pos, size > dn ? size - dn + 1 : 0);
            if (mime_ == Mime::ROOT) xml(w + pos, end - pos);
            else if (mime_ == Mime::PART_PASS) emit(w + pos, end - pos);
            else if (!sink_write(claim_sink_, w + pos, end - pos)) return;
            if (failed_) return;
            work_pos_ = end;
            if (!at) return;
            emit(delimiter_.data(), dn);
            work_pos_ = end + dn;
            mime_ = Mime::AFTER_DELIMITER;
            break;
        }
        case Mime::EPILOGUE:
            emit(w + pos, size - pos);
            work_pos_ = size;
            return;
        }
    }
}

void BodyStream::read_part_head(const char* data, size_t size) {
    part_id_.clear();
    part_binary_ = true;
    size_t pos = 0;
    while (pos < size) {
        const void* nl = std::memchr(data + pos, '\n', size - pos);
        const size_t end = nl ? static_cast<const char*>(nl) - data : size;
        std::string line(data + pos, end - pos);
        pos = end + 1;
        while (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        const std::string name = trim(line.substr(0, colon));
        const std::string value = trim(line.substr(colon + 1));
        if (strcasecmp(name.c_str(), "Content-ID") == 0) {
            part_id_ = value;
        } else if (strcasecmp(name.c_str(), "Content-Transfer-Encoding") == 0) {
            const std::string e = lower(value);
            // Only bytes as they are go to a sink; an encoded part is left to the stack.
            part_binary_ = e == "binary" || e == "8bit" || e == "7bit";
        }
    }
}

void BodyStream::claim_part(const char* id, StreamSink* sink) {
    if (!claim_open_ || claimed_ || !id || part_id_.empty()) return;
    const std::string given = trim(id);
    if (given != part_id_ && without_brackets(given) != without_brackets(part_id_)) return;
    claimed_ = true;
    claim_sink_ = sink;
}

// --- the XML of the answer -----------------------------------------------------------------

void BodyStream::xml(const char* data, size_t size) {
    size_t i = 0;
    while (i < size && !failed_) {
        switch (xml_) {
        case Xml::TEXT: {
            const void* lt = std::memchr(data + i, '<', size - i);
            if (!lt) {
                emit(data + i, size - i);
                return;
            }
            const size_t k = static_cast<const char*>(lt) - data;
            emit(data + i, k + 1 - i);
            i = k + 1;
            xml_ = Xml::MARKUP;
            markup_.clear();
            break;
        }
        case Xml::B64_PENDING: {
            const char c = data[i];
            if (blank(c)) {
                ws_ += c;
                ++i;
                if (ws_.size() > BLANKS_MAX) {
                    emit(ws_.data(), ws_.size());
                    ws_.clear();
                    xml_ = Xml::TEXT;
                }
                break;
            }
            if (c != '<') inline_sink_ = open_inline();
            if (!inline_sink_) {
                // No text, or none to stream: the stack reads the element.
                emit(ws_.data(), ws_.size());
                ws_.clear();
                xml_ = Xml::TEXT;
                break;
            }
            ws_.clear();
            quad_ = 0;
            quad_count_ = 0;
            padding_ = 0;
            xml_ = Xml::B64;
            break;
        }
        case Xml::B64: {
            size_t used = 0;
            if (!b64(data + i, size - i, used)) return;
            i += used;
            break;
        }
        case Xml::ENTITY: {
            const char c = data[i++];
            if (c != ';') {
                entity_ += c;
                if (entity_.size() > ENTITY_MAX) return fail("the answer's file data is not base64");
                break;
            }
            unsigned long code = 0;
            char* end = nullptr;
            if (entity_.size() > 2 && (entity_[1] == 'x' || entity_[1] == 'X') && entity_[0] == '#')
                code = std::strtoul(entity_.c_str() + 2, &end, 16);
            else if (entity_.size() > 1 && entity_[0] == '#')
                code = std::strtoul(entity_.c_str() + 1, &end, 10);
            if (!end || *end || code == 0 || code > 127 || code == '<' || code == '&')
                return fail("the answer's file data is not base64");
            entity_.clear();
            xml_ = Xml::B64;
            if (!b64_char(static_cast<unsigned char>(code))) return;
            break;
        }
        default: {
            // Markup goes on as it is; only its state is followed.
            const size_t run = i;
            while (i < size && xml_ != Xml::TEXT && xml_ != Xml::B64_PENDING) xml_markup(data[i++]);
            emit(data + run, i - run);
            break;
        }
        }
    }
}

void BodyStream::xml_markup(char c) {
    switch (xml_) {
    case Xml::MARKUP:
        markup_.clear();
        tag_named_ = tag_match_ = false;
        tag_last_ = 0;
        if (c == '!') {
            markup_ = "!";
            xml_ = Xml::BANG;
        } else if (c == '?') {
            xml_ = Xml::OTHER;
        } else if (c == '/') {
            tag_closing_ = true;
            xml_ = Xml::TAG;
        } else {
            tag_closing_ = false;
            xml_ = Xml::TAG;
            xml_markup(c);
        }
        return;
    case Xml::BANG:
        markup_ += c;
        if (markup_ == "!--") {
            xml_ = Xml::COMMENT;
            end_match_ = 0;
        } else if (markup_ == "![CDATA[") {
            xml_ = Xml::CDATA;
            end_match_ = 0;
        } else if (std::string("!--").compare(0, markup_.size(), markup_) != 0 &&
                   std::string("![CDATA[").compare(0, markup_.size(), markup_) != 0) {
            xml_ = c == '>' ? Xml::TEXT : Xml::OTHER;
        }
        return;
    case Xml::COMMENT:
    case Xml::CDATA: {
        const char mark = xml_ == Xml::COMMENT ? '-' : ']';
        if (c == mark) end_match_ = std::min(end_match_ + 1, 2);
        else if (c == '>' && end_match_ == 2) xml_ = Xml::TEXT;
        else end_match_ = 0;
        return;
    }
    case Xml::OTHER:
        if (c == '>') xml_ = Xml::TEXT;
        return;
    case Xml::QUOTED:
        if (c == quote_) {
            xml_ = Xml::TAG;
            tag_last_ = c;
        }
        return;
    case Xml::TAG:
        if (!tag_named_) {
            if (!blank(c) && c != '/' && c != '>') {
                if (markup_.size() <= NAME_MAX_CHARS) markup_ += c;
                tag_last_ = c;
                return;
            }
            tag_named_ = true;
            const size_t colon = markup_.rfind(':');
            const std::string local = colon == std::string::npos ? markup_ : markup_.substr(colon + 1);
            tag_match_ = !tag_closing_ && local == element_;
        }
        if (c == '"' || c == '\'') {
            quote_ = c;
            xml_ = Xml::QUOTED;
        } else if (c == '>') {
            const bool empty_element = tag_last_ == '/';
            xml_ = tag_match_ && !empty_element ? Xml::B64_PENDING : Xml::TEXT;
            ws_.clear();
        }
        if (!blank(c)) tag_last_ = c;
        return;
    default:
        return;
    }
}

bool BodyStream::b64(const char* data, size_t size, size_t& used) {
    size_t i = 0;
    const auto* u = reinterpret_cast<const unsigned char*>(data);
    for (;;) {
        // Whole groups of four: the text of a large file is almost all of them.
        if (quad_count_ == 0 && padding_ == 0) {
            const size_t room = (SINK_BLOCK + 3 - decoded_.size()) / 3;
            size_t groups = std::min((size - i) / 4, room);
            if (groups > 0) {
                const size_t at = decoded_.size();
                decoded_.resize(at + groups * 3);
                char* o = &decoded_[at];
                size_t g = 0;
                for (; g < groups; ++g, i += 4) {
                    const int a = B64.v[u[i]], b = B64.v[u[i + 1]], c = B64.v[u[i + 2]],
                              d = B64.v[u[i + 3]];
                    if ((a | b | c | d) < 0) break;  // a blank, the end or padding: one by one
                    const unsigned v = (static_cast<unsigned>(a) << 18) |
                                       (static_cast<unsigned>(b) << 12) |
                                       (static_cast<unsigned>(c) << 6) | static_cast<unsigned>(d);
                    *o++ = static_cast<char>(v >> 16);
                    *o++ = static_cast<char>(v >> 8);
                    *o++ = static_cast<char>(v);
                }
                decoded_.resize(at + g * 3);
                if (decoded_.size() >= SINK_BLOCK) {
                    if (!sink_write(inline_sink_, decoded_.data(), decoded_.size())) return false;
                    decoded_.clear();
                }
            }
        }
        if (i >= size) break;
        const signed char v = B64.v[static_cast<unsigned char>(data[i])];
        if (v >= 0 && padding_ == 0) {
            quad_ = (quad_ << 6) | static_cast<unsigned>(v);
            if (++quad_count_ == 4) {
                decoded_ += static_cast<char>(quad_ >> 16);
                decoded_ += static_cast<char>(quad_ >> 8);
                decoded_ += static_cast<char>(quad_);
                quad_count_ = 0;
                quad_ = 0;
                if (decoded_.size() >= SINK_BLOCK) {
                    if (!sink_write(inline_sink_, decoded_.data(), decoded_.size())) return false;
                    decoded_.clear();
                }
            }
            ++i;
            continue;
        }
        if (v == B64_BLANK) {
            ++i;
            continue;
        }
        if (v == B64_LT) {
            // The element's text ends: the stack reads on from its end tag.
            if (!b64_end()) return false;
            xml_ = Xml::TEXT;
            used = i;
            return true;
        }
        if (v == B64_AMP) {
            entity_.clear();
            xml_ = Xml::ENTITY;
            used = i + 1;
            return true;
        }
        if (!b64_char(static_cast<unsigned char>(data[i]))) return false;
        ++i;
    }
    used = i;
    return true;
}

bool BodyStream::b64_char(unsigned char c) {
    const signed char v = B64.v[c];
    if (v == B64_BLANK) return true;
    if (v >= 0 && padding_ == 0) {
        const char one = static_cast<char>(c);
        size_t used = 0;
        return b64(&one, 1, used);
    }
    // Padding completes the last group; nothing but blanks may follow it.
    if (v == B64_PAD && quad_count_ >= 2 && quad_count_ + padding_ < 4) {
        ++padding_;
        if (quad_count_ + padding_ == 4) {
            if (quad_count_ == 2) {
                decoded_ += static_cast<char>(quad_ >> 4);
            } else {
                decoded_ += static_cast<char>(quad_ >> 10);
                decoded_ += static_cast<char>(quad_ >> 2);
            }
            quad_count_ = 4;  // whole: no further group
        }
        return true;
    }
    fail("the answer's file data is not base64");
    return false;
}

bool BodyStream::b64_end() {
    if (padding_ > 0 && quad_count_ != 4) {
        fail("the answer's file data is not base64");
        return false;
    }
    if (padding_ == 0 && quad_count_ != 0) {
        // A last group without its padding, as the stack accepts it.
        if (quad_count_ == 1) {
            fail("the answer's file data is not base64");
            return false;
        }
        if (quad_count_ == 2) {
            decoded_ += static_cast<char>(quad_ >> 4);
        } else {
            decoded_ += static_cast<char>(quad_ >> 10);
            decoded_ += static_cast<char>(quad_ >> 2);
        }
    }
    quad_ = 0;
    quad_count_ = 0;
    padding_ = 0;
    const bool ok = decoded_.empty() || sink_write(inline_sink_, decoded_.data(), decoded_.size());
    decoded_.clear();
    inline_sink_ = nullptr;
    return ok;
}

bool BodyStream::sink_write(StreamSink* sink, const char* data, size_t size) {
    if (size == 0) return true;
    streamed_ += size;
    if (!sink) return true;  // a part no element refers to
    if (sink->write(data, size)) return true;
    fail("the file it carries cannot be written");
    return false;
}

void BodyStream::emit(const char* data, size_t size) {
    pending_.append(data, size);
}

void BodyStream::flush_chunk() {
    if (pending_.empty()) return;
    char size[24];
    std::snprintf(size, sizeof size, "%zx\r\n", pending_.size());
    out_ += size;
    out_ += pending_;
    out_ += "\r\n";
    pending_.clear();
}

void BodyStream::fail(const char* why) {
    if (!failed_)
        LogManager::log().puts(Log::ERR, "The answer cannot be received: %s", why);
    failed_ = true;
    phase_ = Phase::DONE;
    out_.clear();
    out_pos_ = 0;
    pending_.clear();
}

}  // namespace detail
}  // namespace corvane

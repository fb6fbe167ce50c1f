// The receive stream that takes a stored-data file out of an answer: whatever the pieces the
// connection brings the answer in, and whatever the stack asks for at a time, the file's bytes
// reach the sink exactly and the stack reads the answer with the file's text or part left out,
// in chunks; what the stream does not take goes on to the stack byte for byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/body_stream.h"
#include "support/http_server.h"

using corvane::detail::BodyStream;
using corvane::detail::StreamSink;

namespace {

struct Collect : StreamSink {
    std::string bytes;
    bool refuse = false;
    bool write(const char* data, size_t size) override {
        if (refuse) return false;
        bytes.append(data, size);
        return true;
    }
};

class TestStream : public BodyStream {
public:
    TestStream() : BodyStream("binary_data") {}
    std::vector<std::unique_ptr<Collect>> inline_files;
    bool refuse_writes = false;

protected:
    StreamSink* open_inline() override {
        inline_files.push_back(std::make_unique<Collect>());
        inline_files.back()->refuse = refuse_writes;
        return inline_files.back().get();
    }
};

// The connection: the answer in pieces of the sizes given, in turn.
struct Connection {
    std::string raw;
    std::vector<size_t> pieces;
    size_t pos = 0, turn = 0;
    static size_t read(void* self, char* buf, size_t len) {
        auto* c = static_cast<Connection*>(self);
        const size_t piece = c->pieces[c->turn++ % c->pieces.size()];
        const size_t n = std::min({len, piece, c->raw.size() - c->pos});
        c->raw.copy(buf, n, c->pos);
        c->pos += n;
        return n;
    }
};

// What the stack reads: the head as it comes, the body out of its chunks; and, as the stack
// does, the part whose head it has just read is claimed for `part_sink`.
struct StackView {
    std::string head, body;
    bool head_done = false, terminal = false, malformed = false;
    std::string pending;  // bytes not yet taken apart
    size_t chunk_left = 0;
    enum { SIZE, DATA, DATA_END, END } state = SIZE;

    void take(const std::string& bytes) {
        pending += bytes;
        while (!head_done) {
            const size_t end = pending.find("\r\n\r\n");
            if (end == std::string::npos) return;
            head = pending.substr(0, end + 4);
            pending.erase(0, end + 4);
            head_done = head.compare(0, 10, "HTTP/1.1 1") != 0;  // an interim head: another follows
        }
        for (;;) {
            if (state == SIZE) {
                const size_t nl = pending.find("\r\n");
                if (nl == std::string::npos) return;
                char* end = nullptr;
                const std::string size = pending.substr(0, nl);
                chunk_left = std::strtoul(size.c_str(), &end, 16);
                if (end == size.c_str() || *end) {
                    malformed = true;
                    return;
                }
                pending.erase(0, nl + 2);
                state = chunk_left == 0 ? END : DATA;
            } else if (state == DATA) {
                const size_t n = std::min(chunk_left, pending.size());
                body.append(pending, 0, n);
                pending.erase(0, n);
                chunk_left -= n;
                if (chunk_left > 0) return;
                state = DATA_END;
            } else if (state == END) {
                // The last chunk, without trailers: nothing may follow its blank line.
                terminal = pending == "\r\n";
                malformed = malformed || pending.size() > 2 ||
                            std::string("\r\n").compare(0, pending.size(), pending) != 0;
                return;
            } else {
                if (pending.size() < 2) return;
                malformed = malformed || pending.compare(0, 2, "\r\n") != 0;
                pending.erase(0, 2);
                state = SIZE;
            }
        }
    }
};

struct Received {
    StackView stack;
    Collect part;
    bool failed = false;
    std::string passed;  // what the stack read, raw
};

// Reads the whole answer through a stream, the stack asking for `asks` bytes in turn.
Received run(TestStream& stream, Connection& connection, const std::vector<size_t>& asks,
        const std::string& part_head_end = std::string(), const char* part_id = nullptr) {
    Received r;
    std::vector<char> buf(70000);
    stream.reset();
    for (size_t turn = 0; turn < 1000000; ++turn) {
        const size_t len = asks[turn % asks.size()];
        const size_t n = stream.read(buf.data(), len, &Connection::read, &connection, 0);
        if (n == 0) break;
        const std::string got(buf.data(), n);
        r.passed += got;
        r.stack.take(got);
        if (part_id && r.stack.body.size() >= part_head_end.size() &&
            r.stack.body.compare(r.stack.body.size() - part_head_end.size(), std::string::npos,
                                 part_head_end) == 0)
            stream.claim_part(part_id, &r.part);
    }
    r.failed = stream.failed();
    return r;
}

// A file of every byte value, larger than a read and than a sink's block.
std::string file_bytes(size_t size) {
    std::mt19937 random(7);
    std::string s(size, '\0');
    for (char& c : s) c = static_cast<char>(random() & 0xFF);
    // Bytes that begin the boundary without being it, and a lone CR LF "--".
    s.replace(1000, 14, "\r\n--==bound=X\r\n");
    return s;
}

// Base64 in lines of `line` characters (0: one line).
std::string base64(const std::string& bytes, size_t line) {
    const std::string text = corvane_test::HttpServer::base64(bytes);
    if (line == 0) return text;
    std::string out;
    for (size_t i = 0; i < text.size(); i += line) out += text.substr(i, line) + "\r\n";
    return out;
}

const std::string ENVELOPE_START =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SOAP-ENV:Envelope "
    "xmlns:SOAP-ENV=\"http://www.w3.org/2003/05/soap-envelope\" xmlns:q=\"urn:q\"><SOAP-ENV:Body>"
    "<q:start_downloading_dataResponse><q:result>ALL_GET_COMPLETE</q:result><q:data>"
    "<!-- <q:binary_data>not this</q:binary_data> --><q:file_name>f</q:file_name>";
const std::string ENVELOPE_END =
    "<q:file_type>JPEG</q:file_type></q:data></q:start_downloading_dataResponse>"
    "</SOAP-ENV:Body></SOAP-ENV:Envelope>";

std::string with_length(const std::string& type, const std::string& body) {
    return "HTTP/1.1 200 OK\r\nContent-Type: " + type +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
           body;
}

std::string chunked(const std::string& type, const std::string& body, size_t piece) {
    std::string out = "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Type: " + type +
                      "\r\nTransfer-Encoding: chunked\r\n\r\n";
    for (size_t i = 0; i < body.size(); i += piece) {
        const std::string data = body.substr(i, piece);
        char size[32];
        std::snprintf(size, sizeof size, "%zx;ext=1\r\n", data.size());
        out += size + data + "\r\n";
    }
    return out + "0\r\nTrailer: x\r\n\r\n";
}

const char* const XML_TYPE = "application/soap+xml; charset=utf-8";
const char* const MIME_TYPE =
    "multipart/related; boundary=\"==bound==\"; type=\"application/xop+xml\"; "
    "start=\"<root>\"";

// An MTOM body: the root part, then the file's part; and what the stack reads of it.
struct Mime {
    std::string body, read;
};
Mime mime_body(const std::string& file) {
    const std::string root = ENVELOPE_START +
                             "<q:binary_data><xop:Include xmlns:xop=\"urn:x\" "
                             "href=\"cid:file@h\"/></q:binary_data>" +
                             ENVELOPE_END;
    const std::string root_part = "--==bound==\r\nContent-Type: application/xop+xml\r\n"
                                  "Content-ID: <root>\r\n\r\n" + root;
    const std::string file_head = "\r\n--==bound==\r\nContent-Type: image/jpeg\r\n"
                                  "Content-Transfer-Encoding: binary\r\nContent-ID: <file@h>\r\n\r\n";
    const std::string end = "\r\n--==bound==--\r\n";
    return {root_part + file_head + file + end, root_part + file_head + end};
}

}  // namespace

// The file arrives whole in every form and framing, whatever pieces the connection brings and
// whatever the stack asks for: boundaries and base64 groups split across reads, line breaks and
// character references in the text, a comment that names the element.
TEST(BodyStream, TheFileReachesItsSinkWholeWhateverThePieces) {
    const std::string file = file_bytes(140 * 1024 + 2);
    const std::string text = base64(file, 76);
    const std::string inline_body =
        ENVELOPE_START + "<q:binary_data xmlns:z=\"a>b\">\n  " + text.substr(0, 4000) +
        "&#13;&#x0A;" + text.substr(4000) + "</q:binary_data>" + ENVELOPE_END;
    const std::string inline_read =
        ENVELOPE_START + "<q:binary_data xmlns:z=\"a>b\"></q:binary_data>" + ENVELOPE_END;
    const Mime mtom = mime_body(file);
    const struct {
        const char* name;
        std::string raw;
        std::string read;  // the body the stack reads
        bool part;         // the file comes as a part, not inline
    } forms[] = {
        {"InlineWithLength", with_length(XML_TYPE, inline_body), inline_read, false},
        {"InlineChunked", chunked(XML_TYPE, inline_body, 5000), inline_read, false},
        {"MtomWithLength", with_length(MIME_TYPE, mtom.body), mtom.read, true},
        {"MtomChunked", chunked(MIME_TYPE, mtom.body, 3), mtom.read, true},
    };
    const std::vector<std::vector<size_t>> pieces = {{1}, {3, 7, 2}, {4095}, {1 << 20}};
    const std::vector<std::vector<size_t>> asks = {{65535}, {1, 9, 333}};
    for (const auto& form : forms) {
        for (const auto& piece : pieces) {
            for (const auto& ask : asks) {
                SCOPED_TRACE(std::string(form.name) + " pieces of " + std::to_string(piece[0]) +
                             ", asks of " + std::to_string(ask[0]));
                TestStream stream;
                Connection c{form.raw, piece};
                const Received r = run(stream, c, ask,
                                  "Content-ID: <file@h>\r\n\r\n", form.part ? "<file@h>" : nullptr);
                ASSERT_FALSE(r.failed);
                EXPECT_TRUE(r.stack.terminal);
                EXPECT_FALSE(r.stack.malformed);
                EXPECT_EQ(r.stack.head.find("Content-Length"), std::string::npos);
                EXPECT_NE(r.stack.head.find("Transfer-Encoding: chunked\r\n"), std::string::npos);
                EXPECT_NE(r.stack.head.find("Content-Type: "), std::string::npos);
                EXPECT_TRUE(r.stack.body == form.read) << r.stack.body.substr(0, 2000);
                const std::string& got =
                    form.part ? r.part.bytes
                              : (stream.inline_files.size() == 1 ? stream.inline_files[0]->bytes
                                                                 : std::string());
                EXPECT_EQ(got.size(), file.size());
                EXPECT_TRUE(got == file);
                EXPECT_EQ(stream.streamed(), file.size());
                EXPECT_EQ(c.pos, c.raw.size());  // nothing of the answer left unread
            }
        }
    }
}

// What the stream does not take goes on as it came, byte for byte: another status, an
// encoded body, a part the stack did not claim, an element the stack reads itself.
TEST(BodyStream, WhatItDoesNotTakeGoesOnAsItCame) {
    const std::string file = file_bytes(20000);
    const std::string inline_body =
        ENVELOPE_START + "<q:binary_data>" + base64(file, 0) + "</q:binary_data>" + ENVELOPE_END;
    const struct {
        const char* name;
        std::string raw;
    } cases[] = {
        {"AFault", "HTTP/1.1 500 Internal Server Error\r\nContent-Type: application/soap+xml\r\n"
                   "Content-Length: " + std::to_string(inline_body.size()) + "\r\n\r\n" + inline_body},
        {"AnEncodedBody", "HTTP/1.1 200 OK\r\nContent-Type: application/soap+xml\r\n"
                          "Content-Encoding: gzip\r\nContent-Length: 5\r\n\r\nabcde"},
        {"NotXml", "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 5\r\n\r\n<b>x"},
        {"TwoLengths", "HTTP/1.1 200 OK\r\nContent-Type: application/soap+xml\r\n"
                       "Content-Length: 5\r\nContent-length: 6\r\n\r\nabcdef"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        TestStream stream;
        Connection c{k.raw, {100}};
        const Received r = run(stream, c, {4096});
        EXPECT_FALSE(r.failed);
        EXPECT_TRUE(r.passed == k.raw);
        EXPECT_EQ(stream.streamed(), 0u);
    }
    {
        SCOPED_TRACE("AnUnclaimedPart");
        const Mime mtom = mime_body(file);
        TestStream stream;
        Connection c{with_length(MIME_TYPE, mtom.body), {1000}};
        const Received r = run(stream, c, {4096});
        EXPECT_FALSE(r.failed);
        EXPECT_TRUE(r.stack.body == mtom.body);
        EXPECT_EQ(stream.streamed(), 0u);
    }
}

// A file cut short, text that is not base64 and a sink that cannot write: the stack meets the
// end of its stream before the end of the answer, never a whole answer.
TEST(BodyStream, AnAnswerCutShortOrBrokenNeverEndsWhole) {
    const std::string file = file_bytes(50000);
    const std::string text = base64(file, 76);
    const std::string inline_body =
        ENVELOPE_START + "<q:binary_data>" + text + "</q:binary_data>" + ENVELOPE_END;
    const Mime mtom = mime_body(file);
    const std::string cut_inline = with_length(XML_TYPE, inline_body);
    const std::string cut_mtom = with_length(MIME_TYPE, mtom.body);
    const struct {
        const char* name;
        std::string raw;
        bool part;
        bool refuse_writes;
        bool fails;  // logged as a failure of its own (else only cut short)
    } cases[] = {
        {"InlineCut", cut_inline.substr(0, cut_inline.size() / 2), false, false, false},
        {"MtomCut", cut_mtom.substr(0, cut_mtom.size() / 2), true, false, false},
        {"MtomChunkedCut", chunked(MIME_TYPE, mtom.body, 4000).substr(0, 30000), true, false, false},
        {"NotBase64",
         with_length(XML_TYPE, ENVELOPE_START + "<q:binary_data>AAAA@AAA</q:binary_data>" +
                                   ENVELOPE_END),
         false, false, true},
        {"DataAfterPadding",
         with_length(XML_TYPE, ENVELOPE_START + "<q:binary_data>AA==AAAA</q:binary_data>" +
                                   ENVELOPE_END),
         false, false, true},
        {"ANamedEntity",
         with_length(XML_TYPE, ENVELOPE_START + "<q:binary_data>AA&amp;AA</q:binary_data>" +
                                   ENVELOPE_END),
         false, false, true},
        {"TheSinkCannotWrite", cut_inline, false, true, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        TestStream stream;
        stream.refuse_writes = k.refuse_writes;
        Connection c{k.raw, {777}};
        const Received r = run(stream, c, {65535}, "Content-ID: <file@h>\r\n\r\n",
                          k.part ? "<file@h>" : nullptr);
        EXPECT_FALSE(r.stack.terminal);
        EXPECT_EQ(r.failed, k.fails);
    }
}

// An answer longer than its limit fails as it is read, whatever its framing announced.
TEST(BodyStream, AnAnswerPastItsLimitFails) {
    const std::string body = ENVELOPE_START + "<q:binary_data>" +
                             base64(file_bytes(400000), 0) + "</q:binary_data>" + ENVELOPE_END;
    for (const std::string& raw : {chunked(XML_TYPE, body, 10000), with_length(XML_TYPE, body)}) {
        TestStream stream;
        Connection c{raw, {65536}};
        stream.reset();
        std::vector<char> buf(65536);
        size_t total = 0;
        while (size_t n = stream.read(buf.data(), buf.size(), &Connection::read, &c, 100000))
            total += n;
        EXPECT_TRUE(stream.failed());
        EXPECT_LE(c.pos, 100000u + 128 * 1024);
        EXPECT_LT(total, 100000u);
    }
}

#pragma once
// Streams the file an answer carries from the connection into a sink of its own (a file under
// a temporary name), block by block, while the SOAP stack reads the rest of the answer as
// before. It sits between the connection's reads and the stack:
//
// - the head of a successful answer goes on with its framing rewritten (chunked, whatever the
//   device used), since the stack no longer sees the bytes that went to the sink;
// - in a MIME or MTOM answer, the body of an attachment part that the stack has just opened
//   and given a sink (`claim_part`) goes to that sink, found by a block-wise search for the
//   part's boundary, and the stack sees the part empty;
// - in the XML of the answer (its root part, or the whole body), the base64 text of the
//   element named at construction is decoded block by block into the sink `open_inline` gives,
//   and the stack sees the element empty.
//
// Whatever it does not recognise (another status, an encoded body, a part the stack did not
// claim, a malformed structure) goes on to the stack byte for byte, so that the stack reads and
// judges it as it always did.
#include <cstddef>
#include <string>

namespace corvane {
namespace detail {

/// Where the bytes of one streamed file go.
class StreamSink {
public:
    virtual ~StreamSink() = default;
    /// False when the bytes cannot be kept; the answer then fails.
    virtual bool write(const char* data, size_t size) = 0;
};

class BodyStream {
public:
    /// One read of the connection: the bytes read, 0 at the end of the stream.
    using Source = size_t (*)(void* owner, char* buf, size_t len);

    /// `element`: the local name of the element whose inline base64 text is streamed.
    explicit BodyStream(std::string element);
    virtual ~BodyStream();
    BodyStream(const BodyStream&) = delete;
    BodyStream& operator=(const BodyStream&) = delete;

    /// A new answer follows (its request was written).
    void reset();
    /// What the stack reads next, at most `len` bytes; 0 at the end of the answer, or when it
    /// failed (see `failed`). `limit` bounds what the answer may bring (0: no bound).
    size_t read(char* buf, size_t len, Source source, void* owner, unsigned long long limit);
    /// The stack opened the attachment part `id` whose head it was just handed: its body goes
    /// to `sink`, or nowhere when `sink` is null. A claim for any other part is not taken.
    void claim_part(const char* id, StreamSink* sink);
    /// The answer failed here (a sink that could not write, data that is not base64, an
    /// answer past its limit); the reason was logged.
    bool failed() const { return failed_; }
    /// Bytes that went to sinks in this answer, without passing through the stack.
    unsigned long long streamed() const { return streamed_; }

protected:
    /// The element's base64 text begins: where it goes, or null to leave it to the stack.
    virtual StreamSink* open_inline() = 0;

private:
    enum class Phase { HEAD, PASS, BODY, DONE };
    enum class Framing { LENGTH, CHUNKED, CLOSE };
    enum class Chunk { SIZE, DATA, DATA_END, TRAILER };
    enum class Mime { NONE, PREAMBLE, AFTER_DELIMITER, HEADERS, ROOT, PART_CLAIM, PART_PASS,
                      PART_SINK, EPILOGUE };
    enum class Xml { TEXT, MARKUP, BANG, COMMENT, CDATA, OTHER, TAG, QUOTED, B64_PENDING, B64,
                     ENTITY };

    bool fill(Source source, void* owner);
    void step();
    void take_head();
    void decide(int status);
    void take_body();
    void dechunk();
    void body(const char* data, size_t size);
    // MIME structure over the body buffer `work_`.
    void mime();
    void read_part_head(const char* data, size_t size);
    // The XML of the answer: passed on, but for the element's base64 text.
    void xml(const char* data, size_t size);
    void xml_markup(char c);
    bool b64(const char* data, size_t size, size_t& used);
    bool b64_char(unsigned char c);
    bool b64_end();
    bool sink_write(StreamSink* sink, const char* data, size_t size);
    void emit(const char* data, size_t size);
    void flush_chunk();
    void fail(const char* why);

    const std::string element_;
    Phase phase_ = Phase::HEAD;
    bool failed_ = false;
    bool yield_ = false;  // stop producing until the stack has read what is queued
    unsigned long long limit_ = 0;
    unsigned long long total_ = 0;     // bytes read of this answer
    unsigned long long streamed_ = 0;  // of them, gone to sinks

    // What was read and not yet taken.
    std::string in_;
    size_t in_pos_ = 0;
    bool source_ended_ = false;

    // What the stack reads next, and the chunk being gathered for it.
    std::string out_;
    size_t out_pos_ = 0;
    std::string pending_;

    // The head.
    std::string head_;
    size_t line_start_ = 0;  // where in it the line being read began

    // The body's framing.
    Framing framing_ = Framing::CLOSE;
    unsigned long long left_ = 0;  // of the announced length, or of the current chunk
    Chunk chunk_ = Chunk::SIZE;
    std::string chunk_line_;
    bool body_end_ = false;  // the whole body was read

    // MIME.
    Mime mime_ = Mime::NONE;
    std::string delimiter_;  // CR LF "--" boundary
    std::string start_;      // the root part's id, or "" for the first part
    std::string work_;       // body bytes not yet taken by the MIME structure
    size_t work_pos_ = 0;
    bool first_part_ = true;
    bool at_body_start_ = true;
    bool root_seen_ = false;
    bool part_binary_ = false;
    std::string part_id_;
    bool claim_open_ = false;  // a claim for the part in `part_id_` may come
    bool claimed_ = false;
    StreamSink* claim_sink_ = nullptr;

    // XML.
    Xml xml_ = Xml::TEXT;
    std::string markup_;  // the markup read since "<" (up to the tag's name)
    bool tag_closing_ = false;
    bool tag_named_ = false;
    bool tag_match_ = false;
    char tag_last_ = 0;
    char quote_ = 0;
    int end_match_ = 0;  // how much of "-->" or "]]>" was seen
    std::string ws_;     // blanks after the element's start tag, before its text
    std::string entity_;
    StreamSink* inline_sink_ = nullptr;
    unsigned quad_ = 0;
    int quad_count_ = 0;
    int padding_ = 0;
    std::string decoded_;
};

}  // namespace detail
}  // namespace corvane

// The receive stream of stored-data answers over any bytes a device may send, read in pieces
// of any size and asked for in any amounts: it never reads past the answer, never hands the
// stack more than the answer and its framing, never sends a sink more than the answer held,
// and ends within a bounded number of reads.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/body_stream.h"

namespace {

using corvane::detail::BodyStream;
using corvane::detail::StreamSink;

struct Sink : StreamSink {
    size_t bytes = 0;
    bool write(const char*, size_t size) override {
        bytes += size;
        return true;
    }
};

class Stream : public BodyStream {
public:
    Stream() : BodyStream("binary_data") {}
    std::vector<std::unique_ptr<Sink>> files;

protected:
    StreamSink* open_inline() override {
        files.push_back(std::make_unique<Sink>());
        return files.back().get();
    }
};

struct Input {
    const uint8_t* data;
    size_t size, pos = 0, turn = 0, piece;
    static size_t read(void* self, char* buf, size_t len) {
        auto* in = static_cast<Input*>(self);
        const size_t piece = 1 + (in->piece * (++in->turn)) % 4096;
        const size_t n = std::min({len, piece, in->size - in->pos});
        std::memcpy(buf, in->data + in->pos, n);
        in->pos += n;
        return n;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    Input in{data + 2, size - 2, 0, 0, data[0]};
    const size_t ask = 1 + data[1] * 257u;
    Stream stream;
    stream.reset();
    Sink part;
    std::vector<char> buf(ask);
    std::string out;
    size_t reads = 0;
    for (;;) {
        const size_t n = stream.read(buf.data(), ask, &Input::read, &in, 1u << 20);
        if (n == 0) break;
        if (n > ask) std::abort();
        out.append(buf.data(), n);
        // As the stack does: the part whose head was just read is claimed.
        if (out.size() >= 4 && out.compare(out.size() - 4, 4, "\r\n\r\n") == 0) {
            // The head just read: at most the last few KiB.
            const size_t from = out.size() > 16384 ? out.size() - 16384 : 0;
            const size_t id = out.find("Content-ID:", from);
            if (id != std::string::npos) {
                const size_t end = out.find("\r\n", id);
                stream.claim_part(out.substr(id + 11, end - id - 11).c_str(), &part);
            }
        }
        // Each read of the stack takes bytes the stream holds or makes it read the input.
        if (++reads > 16 * (in.size + 64)) std::abort();
    }
    size_t sunk = part.bytes;
    for (const auto& f : stream.files) sunk += f->bytes;
    // Base64 gives 3 bytes for 4; a part's bytes are the input's.
    if (sunk > in.size || stream.streamed() > in.size) std::abort();
    // The stack gets the answer, less what went to sinks, with at most the head's rewrite (a
    // line end of its own for each line) and the chunk framing of each piece added.
    if (out.size() > 2 * in.size + 64 + 12 * (reads + 1)) std::abort();
    return 0;
}

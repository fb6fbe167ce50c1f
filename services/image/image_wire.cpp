#include "services/image/image_wire.h"

#include <corvane/log.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace corvane {
namespace wire {

// --- attachments streamed into buffers of their own -----------------------------------------

struct AttachmentSinks::Sink {
    char* bytes = nullptr;  // std::malloc'd
    size_t size = 0;
    size_t capacity = 0;
    bool claimed = false;
};

namespace {
// The sinks of the exchange running on this thread (an exchange runs on one thread).
thread_local AttachmentSinks* current_sinks = nullptr;
}  // namespace

namespace {
// Where the bytes of a part that no element of the answer refers to go: nowhere.
AttachmentSinks::Sink discarded;
// A new part's buffer starts this large.
constexpr size_t FIRST_CAPACITY = 4096;
}  // namespace

void* open_sink_of(AttachmentSinks* owner, const char* id) {
    if (!owner) return nullptr;
    struct soap* soap = owner->soap_;
    if (++owner->parts_ > AttachmentSinks::PARTS_MAX) {
        LogManager::log().puts(Log::ERR, "The answer carries more than %d attachments",
                               AttachmentSinks::PARTS_MAX);
        soap->error = SOAP_EOM;
        return nullptr;
    }
    // The elements of the answer were read before its attachments: a part none of them refers
    // to is not kept.
    bool referred = false;
    for (const struct soap_xlist* x = soap->xlist; x && !referred; x = x->next)
        referred = x->id && id && soap_match_cid(soap, x->id, id) == 0;
    if (!referred) return &discarded;
    owner->sinks_.push_back(std::make_unique<AttachmentSinks::Sink>());
    return owner->sinks_.back().get();
}

int write_sink_of(AttachmentSinks* owner, void* handle, const char* buf, size_t len) {
    auto* sink = static_cast<AttachmentSinks::Sink*>(handle);
    if (!sink || !owner) return SOAP_EOM;
    if (sink == &discarded || len == 0) return SOAP_OK;  // nothing to hold
    if (len > sink->capacity - sink->size) {
        // Geometric growth; the allocator moves large blocks by remapping, not copying.
        size_t capacity = sink->capacity ? sink->capacity : FIRST_CAPACITY;
        while (capacity - sink->size < len) {
            if (capacity > (SIZE_MAX >> 1)) return SOAP_EOM;
            capacity <<= 1;
        }
        // What the buffers hold, not only what arrived, counts against the transfer limit:
        // every part costs its first capacity however few bytes it brings.
        const size_t held = owner->held_ - sink->capacity + capacity;
        const unsigned long long limit = owner->soap_->recv_maxlength;
        if (limit && held > limit) {
            LogManager::log().puts(Log::ERR,
                                   "The answer's attachments would hold more than the limit "
                                   "of %llu bytes",
                                   static_cast<unsigned long long>(limit));
            return SOAP_EOM;
        }
        char* grown = static_cast<char*>(std::realloc(sink->bytes, capacity));
        if (!grown) return SOAP_EOM;
        owner->held_ = held;
        sink->bytes = grown;
        sink->capacity = capacity;
    }
    std::memcpy(sink->bytes + sink->size, buf, len);
    sink->size += len;
    return SOAP_OK;
}

namespace {

void* open_sink(struct soap*, void*, const char* id, const char*, const char*,
                enum soap_mime_encoding) {
    return open_sink_of(current_sinks, id);
}

int write_sink(struct soap*, void* handle, const char* buf, size_t len) {
    return write_sink_of(current_sinks, handle, buf, len);
}

void close_sink(struct soap*, void*) {}

}  // namespace

AttachmentSinks::AttachmentSinks(struct soap* soap) : soap_(soap), outer_(current_sinks) {
    // A SOAP-with-attachments answer is read only with the MTOM mode among the input modes.
    soap_set_imode(soap_, SOAP_ENC_MIME | SOAP_ENC_MTOM);
    current_sinks = this;
    soap_->fmimewriteopen = open_sink;
    soap_->fmimewrite = write_sink;
    soap_->fmimewriteclose = close_sink;
}

AttachmentSinks::~AttachmentSinks() {
    soap_->fmimewriteopen = nullptr;
    soap_->fmimewrite = nullptr;
    soap_->fmimewriteclose = nullptr;
    for (auto& sink : sinks_)
        if (!sink->claimed) std::free(sink->bytes);
    current_sinks = outer_;
}

AttachmentSinks::Sink* AttachmentSinks::claim(void* handle) {
    if (!current_sinks || !handle) return nullptr;
    for (auto& sink : current_sinks->sinks_) {
        if (sink.get() == handle && !sink->claimed) {
            sink->claimed = true;
            return sink.get();
        }
    }
    return nullptr;
}

ImageData take_bytes(struct soap* soap, xsd__base64Binary* data) {
    if (data && data->__ptr && data->__size == 0) {
        // A streamed attachment: the element holds the handle of its buffer.
        if (AttachmentSinks::Sink* sink = AttachmentSinks::claim(data->__ptr)) {
            data->__ptr = nullptr;
            if (sink->size == 0 || sink->size > UINT_MAX) {
                std::free(sink->bytes);
                return ImageData();
            }
            return ImageData(sink->bytes, static_cast<unsigned>(sink->size));
        }
    }
    if (!data || !data->__ptr || data->__size <= 0) return ImageData();
    const unsigned size = static_cast<unsigned>(data->__size);
    // A buffer the context allocated is released from it and freed by the result; one it
    // did not (none is known, but the stack does not promise it) is copied.
    if (soap_unlink(soap, data->__ptr) == SOAP_OK) {
        ImageData taken(reinterpret_cast<char*>(data->__ptr), size);
        data->__ptr = nullptr;
        data->__size = 0;
        return taken;
    }
    return ImageData::copy_of(data->__ptr, size);
}

IMAGE_TYPE image_type_of_picture(int code) {
    switch (code) {
    case 0: return IMAGE_TYPE_JPEG;
    case 1: return IMAGE_TYPE_TIFF;
    case 2: return IMAGE_TYPE_PDF;
    case 3: return IMAGE_TYPE_XPS;
    case 4: return IMAGE_TYPE_CODED_PDF;
    case 5: return IMAGE_TYPE_PNG;
    default: return IMAGE_TYPE_UNKNOWN;
    }
}

IMAGE_TYPE image_type_of_stored_file(int code) {
    return code >= 0 && code <= 4 ? image_type_of_picture(code) : IMAGE_TYPE_UNKNOWN;
}

}  // namespace wire
}  // namespace corvane

#include "services/image/image_wire.h"

#include <corvane/log.h>

#include <algorithm>
#include <cctype>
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
    std::unique_ptr<detail::FileSpool> file;  // where the part goes instead, if anywhere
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

// The answer's references to its attachments, by id. The stack keeps the references it has
// not resolved yet in one list (soap->xlist) and, once a part is read, walks the whole of it
// to resolve those that name the part: an answer of n pictures cost n * n / 2 matches. Here
// the references wait in an index from the moment the first part opens, and while a part is
// read the stack's list holds only that part's references and one other, so that a reference
// no part resolves is still on the list when the answer ends and fails it, as it always did.
// Matching stays the stack's own (soap_match_cid): the index only finds the candidates, for
// ids whose match is plain text ("cid:" and an id of letters, digits and "-._@:/+=$"). An
// answer with any other reference, or whose references appeared only after parts were read,
// is resolved as the stack does it, over its whole list.
class AttachmentSinks::References {
public:
    explicit References(struct soap* soap) : soap_(soap) {}
    // At the end of the exchange the references still waiting here go back to the stack's
    // list, which frees them with the rest of the answer.
    ~References() {
        for (size_t i = 0; i < refs_.size(); ++i)
            if (refs_[i].waiting && !is_listed(i)) append(refs_[i].node);
    }
    /// A new answer begins (an exchange may make several calls): the stack has freed the
    /// last one's list, and those of its references that waited here are freed as it frees
    /// them.
    void forget() {
        for (size_t i = 0; i < refs_.size(); ++i)
            if (refs_[i].waiting && !is_listed(i)) std::free(refs_[i].node);
        refs_.clear();
        by_id_.clear();
        listed_.clear();
        first_ = 0;
        opened_ = 0;
        indexed_ = false;
        whole_list_ = false;
    }
    References(const References&) = delete;
    References& operator=(const References&) = delete;

    /// Whether a reference of the answer names the part `id` that opens now.
    bool refer(const char* id) {
        ++opened_;
        if (!id) return false;
        if (!indexed_ && !soap_->xlist) return false;  // no reference (yet)
        if (!indexed_) {
            indexed_ = true;
            whole_list_ = opened_ > 1 || !all_plain();
            if (whole_list_) return refer_over_list(id);
            for (struct soap_xlist* x = soap_->xlist; x; x = x->next) add(x);
            soap_->xlist = nullptr;
        } else if (whole_list_) {
            return refer_over_list(id);
        } else if (!take_back_list()) {
            return refer_over_list(id);
        }
        // The candidates, in the answer's order, confirmed by the stack's own match.
        std::vector<size_t> found;
        const std::string whole(id);
        const size_t n = whole.size();
        if (whole[0] == '<' && n < 2) {
            for (size_t i = 0; i < refs_.size(); ++i) found.push_back(i);
        } else {
            look_up(whole, found);
            if (whole[0] == '<') look_up(whole.substr(1, n - 2), found);
            std::sort(found.begin(), found.end());
            found.erase(std::unique(found.begin(), found.end()), found.end());
        }
        listed_.clear();
        struct soap_xlist** tail = &soap_->xlist;
        for (size_t i : found) {
            if (!refs_[i].waiting || soap_match_cid(soap_, refs_[i].node->id, id) != 0) continue;
            listed_.push_back(i);
            *tail = refs_[i].node;
            tail = &refs_[i].node->next;
        }
        const bool referred = !listed_.empty();
        // One reference of another part stays on the list: the stack then fails an answer
        // that leaves it unresolved.
        while (first_ < refs_.size() && !refs_[first_].waiting) ++first_;
        for (size_t i = first_; i < refs_.size(); ++i) {
            if (!refs_[i].waiting || is_listed(i)) continue;
            listed_.push_back(i);
            *tail = refs_[i].node;
            tail = &refs_[i].node->next;
            break;
        }
        *tail = nullptr;
        return referred;
    }

private:
    struct Ref {
        struct soap_xlist* node;
        bool waiting;  // not resolved yet (on the stack's list or here)
    };

    // An href that soap_match_cid compares as plain text: no blanks, escapes or brackets.
    static bool plain(const char* href) {
        if (!href) return false;
        if (std::strncmp(href, "cid:", 4) == 0) href += 4;
        if (!*href) return false;
        for (; *href; ++href) {
            const unsigned char c = static_cast<unsigned char>(*href);
            if (!std::isalnum(c) && !std::strchr("-._@:/+=$", c)) return false;
        }
        return true;
    }
    bool all_plain() const {
        for (const struct soap_xlist* x = soap_->xlist; x; x = x->next)
            if (!plain(x->id)) return false;
        return true;
    }

    // Indexed by the href as it is and without its "cid:".
    void add(struct soap_xlist* x) {
        const size_t i = refs_.size();
        refs_.push_back({x, true});
        const std::string href(x->id);
        by_id_[href].push_back(i);
        if (href.compare(0, 4, "cid:") == 0) by_id_[href.substr(4)].push_back(i);
    }
    void look_up(const std::string& key, std::vector<size_t>& found) const {
        const auto it = by_id_.find(key);
        if (it != by_id_.end()) found.insert(found.end(), it->second.begin(), it->second.end());
    }
    bool is_listed(size_t i) const {
        return std::find(listed_.begin(), listed_.end(), i) != listed_.end();
    }
    void append(struct soap_xlist* x) {
        struct soap_xlist** tail = &soap_->xlist;
        while (*tail) tail = &(*tail)->next;
        x->next = nullptr;
        *tail = x;
    }

    // What the stack left on its list since the last part: the references it resolved are
    // gone (and freed); those still there wait again. False (with every waiting reference
    // back on the stack's list) when the list holds one this index never saw.
    bool take_back_list() {
        std::vector<bool> still(listed_.size(), false);
        for (struct soap_xlist* x = soap_->xlist; x; x = x->next) {
            size_t k = 0;
            while (k < listed_.size() && refs_[listed_[k]].node != x) ++k;
            if (k == listed_.size()) {
                give_back();
                return false;
            }
            still[k] = true;
        }
        for (size_t k = 0; k < listed_.size(); ++k)
            if (!still[k]) refs_[listed_[k]].waiting = false;
        listed_.clear();
        soap_->xlist = nullptr;
        return true;
    }
    void give_back() {
        for (size_t i = 0; i < refs_.size(); ++i)
            if (refs_[i].waiting && !is_listed(i)) append(refs_[i].node);
        refs_.clear();
        listed_.clear();
        whole_list_ = true;
    }

    // The stack's way: any reference on its list that names the part.
    bool refer_over_list(const char* id) const {
        for (const struct soap_xlist* x = soap_->xlist; x; x = x->next)
            if (x->id && soap_match_cid(soap_, x->id, id) == 0) return true;
        return false;
    }

    struct soap* soap_;
    bool indexed_ = false;
    bool whole_list_ = false;
    std::vector<Ref> refs_;  // in the order of the stack's list
    std::unordered_map<std::string, std::vector<size_t>> by_id_;
    std::vector<size_t> listed_;  // the references put on the stack's list for this part
    size_t first_ = 0;            // no waiting reference before this one
    int opened_ = 0;              // the answer's parts so far
};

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
    if (!owner->references_) owner->references_.reset(new AttachmentSinks::References(soap));
    if (!owner->references_->refer(id)) {
        if (owner->stream_) owner->stream_->claim_part(id, nullptr);
        return &discarded;
    }
    owner->sinks_.push_back(std::make_unique<AttachmentSinks::Sink>());
    AttachmentSinks::Sink* sink = owner->sinks_.back().get();
    if (owner->spool_) {
        sink->file = detail::FileSpool::create(owner->spool_dir_);
        if (sink->file && owner->stream_) owner->stream_->claim_part(id, sink->file.get());
    }
    return sink;
}

int write_sink_of(AttachmentSinks* owner, void* handle, const char* buf, size_t len) {
    auto* sink = static_cast<AttachmentSinks::Sink*>(handle);
    if (!sink || !owner) return SOAP_EOM;
    if (sink == &discarded || len == 0) return SOAP_OK;  // nothing to hold
    if (sink->file) return sink->file->write(buf, len) ? SOAP_OK : SOAP_EOM;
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

// The start of each answer's reception, before any of its attachments.
int begin_answer(struct soap* soap) {
    AttachmentSinks* sinks = current_sinks;
    return sinks ? sinks->begin_answer(soap) : SOAP_OK;
}

}  // namespace

AttachmentSinks::AttachmentSinks(struct soap* soap, detail::BodyStream* stream,
                                 std::string spool_dir)
    : AttachmentSinks(soap) {
    stream_ = stream;
    spool_dir_ = std::move(spool_dir);
    spool_ = true;
}

AttachmentSinks::AttachmentSinks(struct soap* soap) : soap_(soap), outer_(current_sinks) {
    // A SOAP-with-attachments answer is read only with the MTOM mode among the input modes.
    soap_set_imode(soap_, SOAP_ENC_MIME | SOAP_ENC_MTOM);
    current_sinks = this;
    outer_begin_ = soap_->fprepareinitrecv;
    soap_->fprepareinitrecv = wire::begin_answer;
    soap_->fmimewriteopen = open_sink;
    soap_->fmimewrite = write_sink;
    soap_->fmimewriteclose = close_sink;
}

int AttachmentSinks::begin_answer(struct soap* soap) {
    if (references_) references_->forget();
    return outer_begin_ ? outer_begin_(soap) : SOAP_OK;
}

AttachmentSinks::~AttachmentSinks() {
    soap_->fprepareinitrecv = outer_begin_;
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
            if (sink->file) return sink->file->finish();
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

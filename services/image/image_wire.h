#pragma once
// The picture messages of the box information service and the stored data operation
// service: their exchanges, the attachment modes of their answers, and the move of a received
// picture out of the SOAP context.
#include <corvane/image_results.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/item_store.h"
#include "engine/body_stream.h"
#include "services/image/image_access.h"
#include "records/wire_texts.h"
#include "engine/answer_reader.h"
#include "engine/exchange.h"
#include "services/box/box_wire.h"
#include "wire/generated.h"

namespace corvane {
namespace wire {

using PictureExchange = BoxExchange;
using StoredExchange = Exchange<StoredDataOperationProxy>;

/// For the life of one exchange whose answer may carry its pictures inline, as MTOM or as
/// MIME attachments (input modes that belong to this request: the worker's context returns to
/// its own modes for the next one): attachments stream into buffers of their own as they arrive,
/// instead of being gathered by the stack and copied whole once they are complete, so that a
/// large file is held once. Only the parts an element of the answer refers to are kept, at most
/// PARTS_MAX parts are read, and what their buffers hold counts against the answer's limit (the
/// transfer limit). take_bytes hands such a buffer over; the ones no element took are freed
/// here, and the context forgets the streaming when this ends.
class AttachmentSinks {
public:
    explicit AttachmentSinks(struct soap* soap);
    /// The same, and every part that an element refers to goes into a file of its own in
    /// `spool_dir` as it arrives (read by `stream` when it can, else as the stack hands the
    /// bytes on), instead of into memory; a part no element refers to is dropped by `stream`.
    /// When such a file cannot be created, the part is held in memory as before.
    AttachmentSinks(struct soap* soap, detail::BodyStream* stream, std::string spool_dir);
    ~AttachmentSinks();
    AttachmentSinks(const AttachmentSinks&) = delete;
    AttachmentSinks& operator=(const AttachmentSinks&) = delete;

    struct Sink;
    /// The buffer of `handle` when it is one of this exchange's, which then belongs to the
    /// caller; null otherwise.
    static Sink* claim(void* handle);

    /// An answer carries one picture or file per document or page: one with more parts than
    /// this is not an answer of the device's, and fails.
    static constexpr int PARTS_MAX = 10000;

    /// Where the context's reception of an answer begins.
    int begin_answer(struct soap* soap);

private:
    friend void* open_sink_of(AttachmentSinks* owner, const char* id);
    class References;
    friend int write_sink_of(AttachmentSinks* owner, void* handle, const char* buf, size_t len);
    struct soap* soap_;
    detail::BodyStream* stream_ = nullptr;
    std::string spool_dir_;
    bool spool_ = false;
    AttachmentSinks* outer_;
    int (*outer_begin_)(struct soap*) = nullptr;
    std::vector<std::unique_ptr<Sink>> sinks_;
    int parts_ = 0;    // the answer's attachments so far, kept or not
    size_t held_ = 0;  // what the kept ones' buffers hold, counted against the transfer limit
    std::unique_ptr<References> references_;
};

/// Takes the bytes of `data` out of the context that received them, without copying them
/// when the context lets them go; empty for an element without bytes.
ImageData take_bytes(struct soap* soap, xsd__base64Binary* data);

/// The library's image type of a file type of the box service ("PNG" among them) and of the
/// stored data service; any other code is IMAGE_TYPE_UNKNOWN.
IMAGE_TYPE image_type_of_picture(int code);
IMAGE_TYPE image_type_of_stored_file(int code);

/// The device's result in the stored data service's numbering (SUCCESS for a missing
/// element), read by the wire rule.
inline int stored_result(AnswerReader& answer, std::string*& text) {
    return answer.element(detail::STORED_RESULT_TEXTS, text, true, "result");
}

}  // namespace wire
}  // namespace corvane

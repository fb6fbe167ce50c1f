#pragma once
// How the simulator's answers carry pictures and job files: base64 inline, MTOM, or SOAP with
// attachments, after DeviceState::binary_mode, and the streaming of large generated files.
#include <stdsoap2.h>

#include <memory>
#include <string>

#include "sim/simulator.h"
#include "wire/generated.h"

namespace corvane {
namespace sim {

/// Makes `data` carry `bytes` (copied into the context) in `mode`, as the attachment
/// `content_id` of type `mime_type` when it is one, and sets the context's output mode for it.
/// False when the context has no memory left.
bool put_binary(struct soap* soap, BinaryMode mode, const std::string& bytes,
                const char* mime_type, const std::string& content_id, xsd__base64Binary& data);

/// A generated large job file (fill_large_job_file) that goes out without being held twice:
/// as an attachment it is made piece by piece while gSOAP writes it; inline, it is made once
/// into a buffer that gSOAP encodes from. Lives until the answer is written; its destructor
/// takes the streaming callbacks off the context again.
class LargeFile {
public:
    LargeFile(struct soap* soap, int page, unsigned long long size);
    ~LargeFile();
    LargeFile(const LargeFile&) = delete;
    LargeFile& operator=(const LargeFile&) = delete;

    bool put(BinaryMode mode, const char* mime_type, const std::string& content_id,
             xsd__base64Binary& data);

    struct Stream {
        int page = 0;
        unsigned long long size = 0;
        unsigned long long offset = 0;
    };

private:
    struct soap* soap_;
    Stream stream_;
    std::unique_ptr<unsigned char[]> buffer_;
};

/// Puts the finishing touches on an answer as gSOAP writes it, given its start (the HTTP head,
/// the envelope and the header of every attachment part that follows). A binary_data element
/// that gSOAP wrote empty for a missing picture is left out. In an MTOM answer the parts'
/// Content-IDs go in angle brackets and the xop:Include references become "cid:" URLs; with
/// `swa` the answer becomes SOAP with attachments instead: a plain SOAP envelope as the first
/// part, each binary element empty with href="cid:..." naming its part. Content-Length follows
/// the change. False when nothing needed changing.
bool finish_attachment_answer(std::string& answer, bool swa);

/// The MIME type of a box service FILE_TYPE code, and of a stored-data one.
const char* picture_mime_type(int picture_type);
const char* job_mime_type(int file_type);

}  // namespace sim
}  // namespace corvane

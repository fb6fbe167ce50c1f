#include "sim/binary_data.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "sim/pictures.h"

namespace corvane {
namespace sim {
namespace {

// The answer's attachment output mode; the connection code restores the context's modes
// before the next request.
// SOAP with attachments is written as MTOM and rewritten when the answer is complete
// (finish_attachment_answer): gSOAP itself writes binary elements with an href as DIME.
void set_attachment_mode(struct soap* soap, BinaryMode mode) {
    if (mode != BinaryMode::INLINE) soap_set_omode(soap, SOAP_ENC_MTOM);
}

bool replace_once(std::string& text, size_t from, size_t to, const std::string& old_text,
                  const std::string& new_text) {
    const size_t at = text.find(old_text, from);
    if (at == std::string::npos || at >= to) return false;
    text.replace(at, old_text.size(), new_text);
    return true;
}

void name_attachment(struct soap* soap, BinaryMode mode, const char* mime_type,
                     const std::string& content_id, xsd__base64Binary& data) {
    data.id = nullptr;
    data.type = nullptr;
    data.options = nullptr;
    if (mode == BinaryMode::INLINE) return;
    data.id = soap_strdup(soap, content_id.c_str());
    data.type = soap_strdup(soap, mime_type);
}

void* stream_open(struct soap*, void* handle, const char*, const char*, const char*) {
    auto* stream = static_cast<LargeFile::Stream*>(handle);
    stream->offset = 0;
    return stream;
}

size_t stream_read(struct soap*, void* handle, char* buffer, size_t length) {
    auto* stream = static_cast<LargeFile::Stream*>(handle);
    const unsigned long long left = stream->size - stream->offset;
    const size_t count = left < length ? static_cast<size_t>(left) : length;
    fill_large_job_file(stream->page, stream->offset, reinterpret_cast<unsigned char*>(buffer),
                        count);
    stream->offset += count;
    return count;
}

void stream_close(struct soap*, void*) {}

// The body grew or shrank since the answer was `length_before` long with its head ending at
// `head_end_before`: the head's own changes (a rewritten Content-Type) are not the body's.
void fix_content_length(std::string& answer, size_t head_end_before, size_t length_before) {
    const size_t head_end = answer.find("\r\n\r\n");
    if (head_end == std::string::npos) return;
    const long long delta =
        (static_cast<long long>(answer.size()) - static_cast<long long>(head_end + 4)) -
        (static_cast<long long>(length_before) - static_cast<long long>(head_end_before));
    const std::string length_name = "\r\nContent-Length: ";
    const size_t length_at = answer.find(length_name);
    if (length_at == std::string::npos || length_at >= head_end) return;
    const size_t value_start = length_at + length_name.size();
    const size_t value_end = answer.find("\r\n", value_start);
    const long long said = std::strtoll(answer.c_str() + value_start, nullptr, 10);
    answer.replace(value_start, value_end - value_start, std::to_string(said + delta));
}

}  // namespace

bool put_binary(struct soap* soap, BinaryMode mode, const std::string& bytes,
                const char* mime_type, const std::string& content_id, xsd__base64Binary& data) {
    data.__size = static_cast<int>(bytes.size());
    data.__ptr = static_cast<unsigned char*>(soap_malloc(soap, bytes.size() ? bytes.size() : 1));
    if (!data.__ptr) return false;
    if (!bytes.empty()) std::memcpy(data.__ptr, bytes.data(), bytes.size());
    name_attachment(soap, mode, mime_type, content_id, data);
    set_attachment_mode(soap, mode);
    return true;
}

LargeFile::LargeFile(struct soap* soap, int page, unsigned long long size) : soap_(soap) {
    stream_.page = page;
    stream_.size = size;
}

LargeFile::~LargeFile() {
    soap_->fmimereadopen = nullptr;
    soap_->fmimeread = nullptr;
    soap_->fmimereadclose = nullptr;
}

bool LargeFile::put(BinaryMode mode, const char* mime_type, const std::string& content_id,
                    xsd__base64Binary& data) {
    data.__size = static_cast<int>(stream_.size);
    if (mode == BinaryMode::INLINE) {
        buffer_.reset(new (std::nothrow) unsigned char[stream_.size ? stream_.size : 1]);
        if (!buffer_) return false;
        fill_large_job_file(stream_.page, 0, buffer_.get(), static_cast<size_t>(stream_.size));
        data.__ptr = buffer_.get();
    } else {
        // gSOAP hands the pointer to the callbacks as the attachment's handle.
        data.__ptr = reinterpret_cast<unsigned char*>(&stream_);
        soap_->fmimereadopen = stream_open;
        soap_->fmimeread = stream_read;
        soap_->fmimereadclose = stream_close;
    }
    name_attachment(soap_, mode, mime_type, content_id, data);
    set_attachment_mode(soap_, mode);
    return true;
}

bool finish_attachment_answer(std::string& answer, bool swa) {
    size_t head_end = answer.find("\r\n\r\n");
    if (head_end == std::string::npos) return false;
    head_end += 4;
    const size_t head_end_before = head_end;
    const size_t length_before = answer.size();
    // A missing picture: gSOAP writes the required element empty; the device leaves it out.
    const size_t body_end = answer.find("</SOAP-ENV:Body>", head_end);
    bool changed = false;
    for (const char* empty : {"<qvboxinfo:binary_data/>", "<qvsavedata:binary_data/>"}) {
        const std::string tag = empty;
        for (size_t at = answer.find(tag, head_end); at != std::string::npos && at < body_end;
             at = answer.find(tag, at)) {
            answer.erase(at, tag.size());
            changed = true;
        }
    }
    const std::string xop_type = "type=\"application/xop+xml\"";
    const bool mtom = answer.substr(0, head_end).find(xop_type) != std::string::npos;
    if (!mtom && !changed) return false;
    if (!mtom) {
        fix_content_length(answer, head_end_before, length_before);
        return true;
    }
    if (swa) {
        replace_once(answer, 0, head_end, xop_type, "type=\"application/soap+xml\"");
        replace_once(answer, 0, head_end, "; start-info=\"application/soap+xml\"", "");
        head_end = answer.find("\r\n\r\n") + 4;
        replace_once(answer, head_end, answer.size(),
                     "Content-Type: application/xop+xml; charset=utf-8; type=\"application/soap+xml\"",
                     "Content-Type: application/soap+xml; charset=utf-8");
    }
    // The references in the envelope.
    const std::string include = "<xop:Include xmlns:xop=\"http://www.w3.org/2004/08/xop/include\" href=\"";
    const size_t envelope_end = answer.find("</SOAP-ENV:Envelope>", head_end);
    size_t end = envelope_end == std::string::npos ? answer.size() : envelope_end;
    for (size_t at = answer.find(include, head_end); at != std::string::npos && at < end;
         at = answer.find(include, at)) {
        const size_t id_start = at + include.size();
        const size_t id_end = answer.find('"', id_start);
        if (id_end == std::string::npos) break;
        const std::string id = answer.substr(id_start, id_end - id_start);
        const size_t close = answer.find("/>", id_end);
        if (close == std::string::npos) break;
        if (!swa) {
            answer.insert(id_start, "cid:");
            at = close + 4;
        } else {
            // <p:binary_data><xop:Include .../></p:binary_data> -> <p:binary_data href=".."/>
            const size_t open_end = at;                        // just past '>' of the element
            const size_t open_start = answer.rfind('<', open_end - 1);
            const size_t closing = answer.find('>', close + 2);
            if (open_start == std::string::npos || closing == std::string::npos) break;
            const std::string open_tag = answer.substr(open_start, open_end - 1 - open_start);
            const std::string element = open_tag + " href=\"cid:" + id + "\"/>";
            answer.replace(open_start, closing + 1 - open_start, element);
            at = open_start + element.size();
        }
        end = answer.find("</SOAP-ENV:Envelope>", head_end);
        if (end == std::string::npos) end = answer.size();
    }
    // The parts' Content-IDs, but the envelope's own.
    const std::string content_id = "\r\nContent-ID: ";
    for (size_t at = answer.find(content_id, end); at != std::string::npos;
         at = answer.find(content_id, at + 1)) {
        const size_t id_start = at + content_id.size();
        const size_t id_end = answer.find("\r\n", id_start);
        if (id_end == std::string::npos || answer[id_start] == '<') continue;
        answer.insert(id_end, ">");
        answer.insert(id_start, "<");
    }
    fix_content_length(answer, head_end_before, length_before);
    return true;
}

const char* picture_mime_type(int picture_type) {
    switch (picture_type) {
        case 0: return "image/jpeg";
        case 1: return "image/tiff";
        case 2:
        case 3:  // previews of these are sent as PDF (sim/pictures.h)
        case 4: return "application/pdf";
        case 5: return "image/png";
        default: return "application/octet-stream";
    }
}

const char* job_mime_type(int file_type) {
    return file_type >= 0 && file_type <= 2 ? picture_mime_type(file_type) : "application/octet-stream";
}

}  // namespace sim
}  // namespace corvane

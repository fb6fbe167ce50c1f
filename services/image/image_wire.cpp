#include "services/image/image_wire.h"

#include <cstring>

namespace corvane {
namespace wire {

void accept_attachments(struct soap* soap) {
    // A SOAP-with-attachments answer is read only with the MTOM mode among the input modes.
    soap_set_imode(soap, SOAP_ENC_MIME | SOAP_ENC_MTOM);
}

ImageData take_bytes(struct soap* soap, xsd__base64Binary* data) {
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

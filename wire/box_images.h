// The box information service: the pictures of stored documents, a thumbnail of every document
// of a box in one answer and the preview of one page, for user, fax confidential-reception and
// polling boxes. The box identification and the result codes are those of box_information.h.

//gsoap qvboxinfo service method-protocol: get_USCOREdocument_USCOREthumbnail SOAP1.2
//gsoap qvboxinfo service method-style: get_USCOREdocument_USCOREthumbnail document
//gsoap qvboxinfo service method-encoding: get_USCOREdocument_USCOREthumbnail literal
//gsoap qvboxinfo service method-action: get_USCOREdocument_USCOREthumbnail http://www.corvane.example/ws/qv-wsdl/setting/box_information/get_document_thumbnail
//gsoap qvboxinfo service method-protocol: get_USCOREpollingbox_USCOREdocument_USCOREthumbnail SOAP1.2
//gsoap qvboxinfo service method-style: get_USCOREpollingbox_USCOREdocument_USCOREthumbnail document
//gsoap qvboxinfo service method-encoding: get_USCOREpollingbox_USCOREdocument_USCOREthumbnail literal
//gsoap qvboxinfo service method-action: get_USCOREpollingbox_USCOREdocument_USCOREthumbnail http://www.corvane.example/ws/qv-wsdl/setting/box_information/get_pollingbox_document_thumbnail
//gsoap qvboxinfo service method-protocol: get_USCOREdocument_USCOREpreview SOAP1.2
//gsoap qvboxinfo service method-style: get_USCOREdocument_USCOREpreview document
//gsoap qvboxinfo service method-encoding: get_USCOREdocument_USCOREpreview literal
//gsoap qvboxinfo service method-action: get_USCOREdocument_USCOREpreview http://www.corvane.example/ws/qv-wsdl/setting/box_information/get_document_preview
//gsoap qvboxinfo service method-protocol: get_USCOREpollingbox_USCOREdocument_USCOREpreview SOAP1.2
//gsoap qvboxinfo service method-style: get_USCOREpollingbox_USCOREdocument_USCOREpreview document
//gsoap qvboxinfo service method-encoding: get_USCOREpollingbox_USCOREdocument_USCOREpreview literal
//gsoap qvboxinfo service method-action: get_USCOREpollingbox_USCOREdocument_USCOREpreview http://www.corvane.example/ws/qv-wsdl/setting/box_information/get_pollingbox_document_preview

// The kind of picture the device sends; a token read by the wire rule, like every enumeration.
//gsoap qvboxinfo schema type-documentation: FILE_USCORETYPE A file type's text, or its decimal code.
typedef xsd__token qvboxinfo__FILE_USCORETYPE;

// One picture of one document. The bytes come as base64 text inside binary_data or as an MTOM
// or MIME attachment that the element refers to; the stack hands either over as one buffer.
// binary_data is held by pointer so that an entry without it can be told from an empty picture.
class qvboxinfo__BINARY_USCOREDOCUMENT_USCOREENTRY {
public:
    int data_USCOREsize 1;
    std::string document_USCOREname 1;
    qvboxinfo__FILE_USCORETYPE* file_USCOREtype 1;
    xsd__base64Binary* binary_USCOREdata 1;
    struct soap* soap;
};

class _qvboxinfo__get_USCOREdocument_USCOREthumbnailRequest {
public:
    qvboxinfo__BOX_USCOREIDENTIFICATION_USCOREINFORMATION_USCOREENTRY identification_USCOREinformation 1;
    struct soap* soap;
};

class _qvboxinfo__get_USCOREdocument_USCOREthumbnailResponse {
public:
    qvboxinfo__RESULT_USCORECODE_USCORETYPE* result 1;
    std::vector<qvboxinfo__BINARY_USCOREDOCUMENT_USCOREENTRY> thumbnail_USCOREdata 0;
    struct soap* soap;
};

// The polling box is the only one of its kind: the request names no box.
class _qvboxinfo__get_USCOREpollingbox_USCOREdocument_USCOREthumbnailRequest {
public:
    struct soap* soap;
};

class _qvboxinfo__get_USCOREpollingbox_USCOREdocument_USCOREthumbnailResponse {
public:
    qvboxinfo__RESULT_USCORECODE_USCORETYPE* result 1;
    std::vector<qvboxinfo__BINARY_USCOREDOCUMENT_USCOREENTRY> thumbnail_USCOREdata 0;
    struct soap* soap;
};

class _qvboxinfo__get_USCOREdocument_USCOREpreviewRequest {
public:
    qvboxinfo__BOX_USCOREIDENTIFICATION_USCOREINFORMATION_USCOREENTRY identification_USCOREinformation 1;
    std::string document_USCOREname 1;
    int page_USCOREnumber 1;
    struct soap* soap;
};

class _qvboxinfo__get_USCOREdocument_USCOREpreviewResponse {
public:
    qvboxinfo__RESULT_USCORECODE_USCORETYPE* result 1;
    qvboxinfo__BINARY_USCOREDOCUMENT_USCOREENTRY* preview_USCOREdata 0;
    struct soap* soap;
};

class _qvboxinfo__get_USCOREpollingbox_USCOREdocument_USCOREpreviewRequest {
public:
    std::string document_USCOREname 1;
    int page_USCOREnumber 1;
    struct soap* soap;
};

class _qvboxinfo__get_USCOREpollingbox_USCOREdocument_USCOREpreviewResponse {
public:
    qvboxinfo__RESULT_USCORECODE_USCORETYPE* result 1;
    qvboxinfo__BINARY_USCOREDOCUMENT_USCOREENTRY* preview_USCOREdata 0;
    struct soap* soap;
};

int __qvboxinfo__get_USCOREdocument_USCOREthumbnail(_qvboxinfo__get_USCOREdocument_USCOREthumbnailRequest* qvboxinfo__get_USCOREdocument_USCOREthumbnailRequest, _qvboxinfo__get_USCOREdocument_USCOREthumbnailResponse& qvboxinfo__get_USCOREdocument_USCOREthumbnailResponse);
int __qvboxinfo__get_USCOREpollingbox_USCOREdocument_USCOREthumbnail(_qvboxinfo__get_USCOREpollingbox_USCOREdocument_USCOREthumbnailRequest* qvboxinfo__get_USCOREpollingbox_USCOREdocument_USCOREthumbnailRequest, _qvboxinfo__get_USCOREpollingbox_USCOREdocument_USCOREthumbnailResponse& qvboxinfo__get_USCOREpollingbox_USCOREdocument_USCOREthumbnailResponse);
int __qvboxinfo__get_USCOREdocument_USCOREpreview(_qvboxinfo__get_USCOREdocument_USCOREpreviewRequest* qvboxinfo__get_USCOREdocument_USCOREpreviewRequest, _qvboxinfo__get_USCOREdocument_USCOREpreviewResponse& qvboxinfo__get_USCOREdocument_USCOREpreviewResponse);
int __qvboxinfo__get_USCOREpollingbox_USCOREdocument_USCOREpreview(_qvboxinfo__get_USCOREpollingbox_USCOREdocument_USCOREpreviewRequest* qvboxinfo__get_USCOREpollingbox_USCOREdocument_USCOREpreviewRequest, _qvboxinfo__get_USCOREpollingbox_USCOREdocument_USCOREpreviewResponse& qvboxinfo__get_USCOREpollingbox_USCOREdocument_USCOREpreviewResponse);

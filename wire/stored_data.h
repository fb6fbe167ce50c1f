// The stored data operation service: the device turns a stored document into image files (one
// file, or one per page, in a chosen colour treatment) and hands them out one by one.

//gsoap qvsavedata schema namespace: http://www.corvane.example/ws/qv-wsdl/job/stored_data_operation
//gsoap qvsavedata schema elementForm: qualified
//gsoap qvsavedata service name: StoredDataOperation
//gsoap qvsavedata service namespace: http://www.corvane.example/ws/qv-wsdl/job/stored_data_operation
//gsoap qvsavedata service method-protocol: prepare_USCOREdownloading_USCOREdata SOAP1.2
//gsoap qvsavedata service method-style: prepare_USCOREdownloading_USCOREdata document
//gsoap qvsavedata service method-encoding: prepare_USCOREdownloading_USCOREdata literal
//gsoap qvsavedata service method-action: prepare_USCOREdownloading_USCOREdata http://www.corvane.example/ws/qv-wsdl/job/stored_data_operation/prepare_downloading_data
//gsoap qvsavedata service method-protocol: start_USCOREdownloading_USCOREdata SOAP1.2
//gsoap qvsavedata service method-style: start_USCOREdownloading_USCOREdata document
//gsoap qvsavedata service method-encoding: start_USCOREdownloading_USCOREdata literal
//gsoap qvsavedata service method-action: start_USCOREdownloading_USCOREdata http://www.corvane.example/ws/qv-wsdl/job/stored_data_operation/start_downloading_data
//gsoap qvsavedata service method-protocol: cancel_USCOREdownloading_USCOREdata SOAP1.2
//gsoap qvsavedata service method-style: cancel_USCOREdownloading_USCOREdata document
//gsoap qvsavedata service method-encoding: cancel_USCOREdownloading_USCOREdata literal
//gsoap qvsavedata service method-action: cancel_USCOREdownloading_USCOREdata http://www.corvane.example/ws/qv-wsdl/job/stored_data_operation/cancel_downloading_data

// The enumerations go out and come in as their texts, read by the wire rule (core/
// wire_texts.h), and are held by pointer, as in the other services. This service numbers its
// results differently from the box service.
//gsoap qvsavedata schema type-documentation: BOX_USCORETYPE A box type's text, or its decimal code.
typedef xsd__token qvsavedata__BOX_USCORETYPE;
//gsoap qvsavedata schema type-documentation: FILE_USCORETYPE A file type's text, or its decimal code.
typedef xsd__token qvsavedata__FILE_USCORETYPE;
//gsoap qvsavedata schema type-documentation: COLOR_USCORESELECTION_USCORETYPE A colour treatment's text, or its decimal code.
typedef xsd__token qvsavedata__COLOR_USCORESELECTION_USCORETYPE;
//gsoap qvsavedata schema type-documentation: FILE_USCORESEPARATION_USCORETYPE A file separation's text, or its decimal code.
typedef xsd__token qvsavedata__FILE_USCORESEPARATION_USCORETYPE;
//gsoap qvsavedata schema type-documentation: RESULT_USCORECODE_USCORETYPE A result text, or its decimal code.
typedef xsd__token qvsavedata__RESULT_USCORECODE_USCORETYPE;

// A box named by its path or by its number: one of the two, never both. The library always
// names a box by its number.
class qvsavedata__FILE_USCOREINDICATOR_USCOREENTRY {
public:
    std::string* path 0;
    int* box_USCOREnumber 0;
    struct soap* soap;
};

class qvsavedata__BOX_USCOREIDENTIFICATION_USCOREINFORMATION_USCOREENTRY {
public:
    qvsavedata__BOX_USCORETYPE* type 1;
    qvsavedata__FILE_USCOREINDICATOR_USCOREENTRY* indicator 0;
    std::string* password 0;
    struct soap* soap;
};

// One file of a job. As for the pictures of the box service, the bytes come inline or as an
// attachment, and binary_data is held by pointer.
class qvsavedata__BINARY_USCOREFILE_USCOREENTRY {
public:
    int data_USCOREsize 1;
    std::string file_USCOREname 1;
    xsd__base64Binary* binary_USCOREdata 1;
    qvsavedata__FILE_USCORETYPE* file_USCOREtype 1;
    struct soap* soap;
};

class _qvsavedata__prepare_USCOREdownloading_USCOREdataRequest {
public:
    qvsavedata__BOX_USCOREIDENTIFICATION_USCOREINFORMATION_USCOREENTRY identification_USCOREinformation 1;
    std::string file_USCOREname 1;
    qvsavedata__FILE_USCORETYPE* type 1;
    qvsavedata__COLOR_USCORESELECTION_USCORETYPE* color_USCOREselection 1;
    qvsavedata__FILE_USCORESEPARATION_USCORETYPE* file_USCOREseparation 1;
    struct soap* soap;
};

class _qvsavedata__prepare_USCOREdownloading_USCOREdataResponse {
public:
    qvsavedata__RESULT_USCORECODE_USCORETYPE* result 1;
    int* operation_USCOREid 0;
    struct soap* soap;
};

class _qvsavedata__start_USCOREdownloading_USCOREdataRequest {
public:
    int operation_USCOREid 1;
    struct soap* soap;
};

class _qvsavedata__start_USCOREdownloading_USCOREdataResponse {
public:
    qvsavedata__RESULT_USCORECODE_USCORETYPE* result 1;
    qvsavedata__BINARY_USCOREFILE_USCOREENTRY* data 0;
    struct soap* soap;
};

class _qvsavedata__cancel_USCOREdownloading_USCOREdataRequest {
public:
    int operation_USCOREid 1;
    struct soap* soap;
};

class _qvsavedata__cancel_USCOREdownloading_USCOREdataResponse {
public:
    qvsavedata__RESULT_USCORECODE_USCORETYPE* result 1;
    struct soap* soap;
};

int __qvsavedata__prepare_USCOREdownloading_USCOREdata(_qvsavedata__prepare_USCOREdownloading_USCOREdataRequest* qvsavedata__prepare_USCOREdownloading_USCOREdataRequest, _qvsavedata__prepare_USCOREdownloading_USCOREdataResponse& qvsavedata__prepare_USCOREdownloading_USCOREdataResponse);
int __qvsavedata__start_USCOREdownloading_USCOREdata(_qvsavedata__start_USCOREdownloading_USCOREdataRequest* qvsavedata__start_USCOREdownloading_USCOREdataRequest, _qvsavedata__start_USCOREdownloading_USCOREdataResponse& qvsavedata__start_USCOREdownloading_USCOREdataResponse);
int __qvsavedata__cancel_USCOREdownloading_USCOREdata(_qvsavedata__cancel_USCOREdownloading_USCOREdataRequest* qvsavedata__cancel_USCOREdownloading_USCOREdataRequest, _qvsavedata__cancel_USCOREdownloading_USCOREdataResponse& qvsavedata__cancel_USCOREdownloading_USCOREdataResponse);

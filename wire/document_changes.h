// The box information service: renaming, moving and removing the documents stored in a box,
// for user, fax confidential-reception and polling boxes. The box identification and the result
// codes are those of box_information.h, which this file follows.

//gsoap qvboxinfo service method-protocol: update_USCOREdocument_USCOREinformation SOAP1.2
//gsoap qvboxinfo service method-style: update_USCOREdocument_USCOREinformation document
//gsoap qvboxinfo service method-encoding: update_USCOREdocument_USCOREinformation literal
//gsoap qvboxinfo service method-action: update_USCOREdocument_USCOREinformation http://www.corvane.example/ws/qv-wsdl/setting/box_information/update_document_information
//gsoap qvboxinfo service method-protocol: update_USCOREpollingbox_USCOREdocument_USCOREinformation SOAP1.2
//gsoap qvboxinfo service method-style: update_USCOREpollingbox_USCOREdocument_USCOREinformation document
//gsoap qvboxinfo service method-encoding: update_USCOREpollingbox_USCOREdocument_USCOREinformation literal
//gsoap qvboxinfo service method-action: update_USCOREpollingbox_USCOREdocument_USCOREinformation http://www.corvane.example/ws/qv-wsdl/setting/box_information/update_pollingbox_document_information
//gsoap qvboxinfo service method-protocol: move_USCOREdocument SOAP1.2
//gsoap qvboxinfo service method-style: move_USCOREdocument document
//gsoap qvboxinfo service method-encoding: move_USCOREdocument literal
//gsoap qvboxinfo service method-action: move_USCOREdocument http://www.corvane.example/ws/qv-wsdl/setting/box_information/move_document
//gsoap qvboxinfo service method-protocol: delete_USCOREdocument SOAP1.2
//gsoap qvboxinfo service method-style: delete_USCOREdocument document
//gsoap qvboxinfo service method-encoding: delete_USCOREdocument literal
//gsoap qvboxinfo service method-action: delete_USCOREdocument http://www.corvane.example/ws/qv-wsdl/setting/box_information/delete_document
//gsoap qvboxinfo service method-protocol: delete_USCOREall_USCOREdocument SOAP1.2
//gsoap qvboxinfo service method-style: delete_USCOREall_USCOREdocument document
//gsoap qvboxinfo service method-encoding: delete_USCOREall_USCOREdocument literal
//gsoap qvboxinfo service method-action: delete_USCOREall_USCOREdocument http://www.corvane.example/ws/qv-wsdl/setting/box_information/delete_all_document
//gsoap qvboxinfo service method-protocol: delete_USCOREpollingbox_USCOREdocument SOAP1.2
//gsoap qvboxinfo service method-style: delete_USCOREpollingbox_USCOREdocument document
//gsoap qvboxinfo service method-encoding: delete_USCOREpollingbox_USCOREdocument literal
//gsoap qvboxinfo service method-action: delete_USCOREpollingbox_USCOREdocument http://www.corvane.example/ws/qv-wsdl/setting/box_information/delete_pollingbox_document
//gsoap qvboxinfo service method-protocol: delete_USCOREall_USCOREpollingbox_USCOREdocument SOAP1.2
//gsoap qvboxinfo service method-style: delete_USCOREall_USCOREpollingbox_USCOREdocument document
//gsoap qvboxinfo service method-encoding: delete_USCOREall_USCOREpollingbox_USCOREdocument literal
//gsoap qvboxinfo service method-action: delete_USCOREall_USCOREpollingbox_USCOREdocument http://www.corvane.example/ws/qv-wsdl/setting/box_information/delete_all_pollingbox_document

// The new name of a document, by its current one. "new" is a keyword of the language: the
// trailing underscore is dropped on the wire.
class qvboxinfo__BOX_USCOREDOCUMENT_USCOREUPDATE_USCOREINFORMATION_USCOREENTRY {
public:
    std::string now 1;
    std::string new_ 1;
    struct soap* soap;
};

// A document the device could not change or remove, and why.
class qvboxinfo__DOCUMENT_USCOREERROR_USCOREINFORMATION_USCOREENTRY {
public:
    std::string document_USCOREname 1;
    qvboxinfo__RESULT_USCORECODE_USCORETYPE* result 1;
    struct soap* soap;
};

// A box named by its path or by its number: one of the two, never both. The library always
// names a box by its number.
class qvboxinfo__BOX_USCOREINDICATOR_USCOREENTRY {
public:
    std::string* path 0;
    int* box_USCOREnumber 0;
    struct soap* soap;
};

// One document of one box, as a move names its source and its target.
class qvboxinfo__DOCUMENT_USCOREIDENTIFICATION_USCOREINFORMATION_USCOREENTRY {
public:
    qvboxinfo__BOX_USCORETYPE* box_USCOREtype 1;
    std::string document_USCOREname 1;
    qvboxinfo__BOX_USCOREINDICATOR_USCOREENTRY* box_USCOREindicator 0;
    std::string* box_USCOREpassword 0;
    struct soap* soap;
};

class _qvboxinfo__update_USCOREdocument_USCOREinformationRequest {
public:
    qvboxinfo__BOX_USCOREIDENTIFICATION_USCOREINFORMATION_USCOREENTRY identification_USCOREinformation 1;
    std::vector<qvboxinfo__BOX_USCOREDOCUMENT_USCOREUPDATE_USCOREINFORMATION_USCOREENTRY> document_USCOREupdate_USCOREinformation 1;
    struct soap* soap;
};

class _qvboxinfo__update_USCOREdocument_USCOREinformationResponse {
public:
    qvboxinfo__RESULT_USCORECODE_USCORETYPE* result 1;
    std::vector<qvboxinfo__DOCUMENT_USCOREERROR_USCOREINFORMATION_USCOREENTRY> error_USCOREinformation 0;
    struct soap* soap;
};

// The polling box is the only one of its kind: its messages name no box.
class _qvboxinfo__update_USCOREpollingbox_USCOREdocument_USCOREinformationRequest {
public:
    std::vector<qvboxinfo__BOX_USCOREDOCUMENT_USCOREUPDATE_USCOREINFORMATION_USCOREENTRY> document_USCOREupdate_USCOREinformation 1;
    struct soap* soap;
};

class _qvboxinfo__update_USCOREpollingbox_USCOREdocument_USCOREinformationResponse {
public:
    qvboxinfo__RESULT_USCORECODE_USCORETYPE* result 1;
    std::vector<qvboxinfo__DOCUMENT_USCOREERROR_USCOREINFORMATION_USCOREENTRY> error_USCOREinformation 0;
    struct soap* soap;
};

class _qvboxinfo__move_USCOREdocumentRequest {
public:
    qvboxinfo__DOCUMENT_USCOREIDENTIFICATION_USCOREINFORMATION_USCOREENTRY source 1;
    qvboxinfo__DOCUMENT_USCOREIDENTIFICATION_USCOREINFORMATION_USCOREENTRY target 1;
    qvboxinfo__ON_USCOREOFF_USCORETYPE* over_USCOREwrite 1;
    struct soap* soap;
};

class _qvboxinfo__move_USCOREdocumentResponse {
public:
    qvboxinfo__RESULT_USCORECODE_USCORETYPE* result 1;
    struct soap* soap;
};

class _qvboxinfo__delete_USCOREdocumentRequest {
public:
    qvboxinfo__BOX_USCOREIDENTIFICATION_USCOREINFORMATION_USCOREENTRY identification_USCOREinformation 1;
    std::vector<std::string> name 0;
    struct soap* soap;
};

class _qvboxinfo__delete_USCOREdocumentResponse {
public:
    qvboxinfo__RESULT_USCORECODE_USCORETYPE* result 1;
    std::vector<qvboxinfo__DOCUMENT_USCOREERROR_USCOREINFORMATION_USCOREENTRY> error_USCOREinformation 0;
    struct soap* soap;
};

class _qvboxinfo__delete_USCOREall_USCOREdocumentRequest {
public:
    qvboxinfo__BOX_USCOREIDENTIFICATION_USCOREINFORMATION_USCOREENTRY identification_USCOREinformation 1;
    struct soap* soap;
};

class _qvboxinfo__delete_USCOREall_USCOREdocumentResponse {
public:
    qvboxinfo__RESULT_USCORECODE_USCORETYPE* result 1;
    std::vector<qvboxinfo__DOCUMENT_USCOREERROR_USCOREINFORMATION_USCOREENTRY> error_USCOREinformation 0;
    struct soap* soap;
};

class _qvboxinfo__delete_USCOREpollingbox_USCOREdocumentRequest {
public:
    std::vector<std::string> name 0;
    struct soap* soap;
};

class _qvboxinfo__delete_USCOREpollingbox_USCOREdocumentResponse {
public:
    qvboxinfo__RESULT_USCORECODE_USCORETYPE* result 1;
    std::vector<qvboxinfo__DOCUMENT_USCOREERROR_USCOREINFORMATION_USCOREENTRY> error_USCOREinformation 0;
    struct soap* soap;
};

class _qvboxinfo__delete_USCOREall_USCOREpollingbox_USCOREdocumentRequest {
public:
    struct soap* soap;
};

class _qvboxinfo__delete_USCOREall_USCOREpollingbox_USCOREdocumentResponse {
public:
    qvboxinfo__RESULT_USCORECODE_USCORETYPE* result 1;
    std::vector<qvboxinfo__DOCUMENT_USCOREERROR_USCOREINFORMATION_USCOREENTRY> error_USCOREinformation 0;
    struct soap* soap;
};

int __qvboxinfo__update_USCOREdocument_USCOREinformation(_qvboxinfo__update_USCOREdocument_USCOREinformationRequest* qvboxinfo__update_USCOREdocument_USCOREinformationRequest, _qvboxinfo__update_USCOREdocument_USCOREinformationResponse& qvboxinfo__update_USCOREdocument_USCOREinformationResponse);
int __qvboxinfo__update_USCOREpollingbox_USCOREdocument_USCOREinformation(_qvboxinfo__update_USCOREpollingbox_USCOREdocument_USCOREinformationRequest* qvboxinfo__update_USCOREpollingbox_USCOREdocument_USCOREinformationRequest, _qvboxinfo__update_USCOREpollingbox_USCOREdocument_USCOREinformationResponse& qvboxinfo__update_USCOREpollingbox_USCOREdocument_USCOREinformationResponse);
int __qvboxinfo__move_USCOREdocument(_qvboxinfo__move_USCOREdocumentRequest* qvboxinfo__move_USCOREdocumentRequest, _qvboxinfo__move_USCOREdocumentResponse& qvboxinfo__move_USCOREdocumentResponse);
int __qvboxinfo__delete_USCOREdocument(_qvboxinfo__delete_USCOREdocumentRequest* qvboxinfo__delete_USCOREdocumentRequest, _qvboxinfo__delete_USCOREdocumentResponse& qvboxinfo__delete_USCOREdocumentResponse);
int __qvboxinfo__delete_USCOREall_USCOREdocument(_qvboxinfo__delete_USCOREall_USCOREdocumentRequest* qvboxinfo__delete_USCOREall_USCOREdocumentRequest, _qvboxinfo__delete_USCOREall_USCOREdocumentResponse& qvboxinfo__delete_USCOREall_USCOREdocumentResponse);
int __qvboxinfo__delete_USCOREpollingbox_USCOREdocument(_qvboxinfo__delete_USCOREpollingbox_USCOREdocumentRequest* qvboxinfo__delete_USCOREpollingbox_USCOREdocumentRequest, _qvboxinfo__delete_USCOREpollingbox_USCOREdocumentResponse& qvboxinfo__delete_USCOREpollingbox_USCOREdocumentResponse);
int __qvboxinfo__delete_USCOREall_USCOREpollingbox_USCOREdocument(_qvboxinfo__delete_USCOREall_USCOREpollingbox_USCOREdocumentRequest* qvboxinfo__delete_USCOREall_USCOREpollingbox_USCOREdocumentRequest, _qvboxinfo__delete_USCOREall_USCOREpollingbox_USCOREdocumentResponse& qvboxinfo__delete_USCOREall_USCOREpollingbox_USCOREdocumentResponse);

// The box information service: the documents stored in a box and the enumerations that list
// them, for user, fax confidential-reception and polling boxes. The box identification and the
// result codes are those of box_information.h, which this file follows.

//gsoap qvboxinfo service method-protocol: create_USCOREdocument_USCOREenumeration SOAP1.2
//gsoap qvboxinfo service method-style: create_USCOREdocument_USCOREenumeration document
//gsoap qvboxinfo service method-encoding: create_USCOREdocument_USCOREenumeration literal
//gsoap qvboxinfo service method-action: create_USCOREdocument_USCOREenumeration http://www.corvane.example/ws/qv-wsdl/setting/box_information/create_document_enumeration
//gsoap qvboxinfo service method-protocol: get_USCOREdocument_USCOREinformation SOAP1.2
//gsoap qvboxinfo service method-style: get_USCOREdocument_USCOREinformation document
//gsoap qvboxinfo service method-encoding: get_USCOREdocument_USCOREinformation literal
//gsoap qvboxinfo service method-action: get_USCOREdocument_USCOREinformation http://www.corvane.example/ws/qv-wsdl/setting/box_information/get_document_information
//gsoap qvboxinfo service method-protocol: destroy_USCOREdocument_USCOREenumeration SOAP1.2
//gsoap qvboxinfo service method-style: destroy_USCOREdocument_USCOREenumeration document
//gsoap qvboxinfo service method-encoding: destroy_USCOREdocument_USCOREenumeration literal
//gsoap qvboxinfo service method-action: destroy_USCOREdocument_USCOREenumeration http://www.corvane.example/ws/qv-wsdl/setting/box_information/destroy_document_enumeration
//gsoap qvboxinfo service method-protocol: create_USCOREpollingbox_USCOREdocument_USCOREenumeration SOAP1.2
//gsoap qvboxinfo service method-style: create_USCOREpollingbox_USCOREdocument_USCOREenumeration document
//gsoap qvboxinfo service method-encoding: create_USCOREpollingbox_USCOREdocument_USCOREenumeration literal
//gsoap qvboxinfo service method-action: create_USCOREpollingbox_USCOREdocument_USCOREenumeration http://www.corvane.example/ws/qv-wsdl/setting/box_information/create_pollingbox_document_enumeration
//gsoap qvboxinfo service method-protocol: get_USCOREpollingbox_USCOREdocument_USCOREinformation SOAP1.2
//gsoap qvboxinfo service method-style: get_USCOREpollingbox_USCOREdocument_USCOREinformation document
//gsoap qvboxinfo service method-encoding: get_USCOREpollingbox_USCOREdocument_USCOREinformation literal
//gsoap qvboxinfo service method-action: get_USCOREpollingbox_USCOREdocument_USCOREinformation http://www.corvane.example/ws/qv-wsdl/setting/box_information/get_pollingbox_document_information
//gsoap qvboxinfo service method-protocol: destroy_USCOREpollingbox_USCOREdocument_USCOREenumeration SOAP1.2
//gsoap qvboxinfo service method-style: destroy_USCOREpollingbox_USCOREdocument_USCOREenumeration document
//gsoap qvboxinfo service method-encoding: destroy_USCOREpollingbox_USCOREdocument_USCOREenumeration literal
//gsoap qvboxinfo service method-action: destroy_USCOREpollingbox_USCOREdocument_USCOREenumeration http://www.corvane.example/ws/qv-wsdl/setting/box_information/destroy_pollingbox_document_enumeration

// A point in time as the device keeps it: broken-down time, the year counted from 1900 and the
// month from 0.
class qvboxinfo__DATE_USCORETIME_USCOREENTRY {
public:
    int second 1;
    int minute 1;
    int hour 1;
    int day 1;
    int month 1;
    int year 1;
    int wday 1;
    int yday 1;
    int is_USCOREdst 1;
    int time_USCOREzone 1;
    struct soap* soap;
};

// Like the box service's enumerations, these go out and come in as their texts (core/
// wire_texts.h), read by the wire rule, and are held by pointer.
//gsoap qvboxinfo schema type-documentation: BOX_USCORERESOLUTION_USCORETYPE A resolution's text, or its decimal code.
typedef xsd__token qvboxinfo__BOX_USCORERESOLUTION_USCORETYPE;
//gsoap qvboxinfo schema type-documentation: BOX_USCOREDOCUMENT_USCOREFORM_USCORETYPE A document form's text, or its decimal code.
typedef xsd__token qvboxinfo__BOX_USCOREDOCUMENT_USCOREFORM_USCORETYPE;

// The paper size as the device names it; passed on unread.
typedef std::string qvboxinfo__BOX_USCOREPAGE_USCORESIZE_USCORETYPE;

class qvboxinfo__BOX_USCOREDOCUMENT_USCORECOMMON_USCOREENTRY {
public:
    std::string name 1;
    int page_USCOREcount 1;
    qvboxinfo__BOX_USCORERESOLUTION_USCORETYPE* resolution 1;
    qvboxinfo__BOX_USCOREPAGE_USCORESIZE_USCORETYPE paper_USCOREsize 1;
    qvboxinfo__DATE_USCORETIME_USCOREENTRY register_USCOREdate 1;
    struct soap* soap;
};

class qvboxinfo__BOX_USCOREDOCUMENT_USCOREENTRY {
public:
    qvboxinfo__BOX_USCOREDOCUMENT_USCORECOMMON_USCOREENTRY common 1;
    int data_USCOREsize 1;
    qvboxinfo__BOX_USCOREDOCUMENT_USCOREFORM_USCORETYPE* form 1;
    qvboxinfo__DATE_USCORETIME_USCOREENTRY final_USCOREmodify_USCOREdate 1;
    struct soap* soap;
};

class _qvboxinfo__create_USCOREdocument_USCOREenumerationRequest {
public:
    qvboxinfo__BOX_USCOREIDENTIFICATION_USCOREINFORMATION_USCOREENTRY identification_USCOREinformation 1;
    int range 1;
    struct soap* soap;
};

class _qvboxinfo__create_USCOREdocument_USCOREenumerationResponse {
public:
    qvboxinfo__RESULT_USCORECODE_USCORETYPE* result 1;
    int* enumeration 0;
    struct soap* soap;
};

class _qvboxinfo__get_USCOREdocument_USCOREinformationRequest {
public:
    int enumeration 1;
    struct soap* soap;
};

class _qvboxinfo__get_USCOREdocument_USCOREinformationResponse {
public:
    qvboxinfo__RESULT_USCORECODE_USCORETYPE* result 1;
    std::vector<qvboxinfo__BOX_USCOREDOCUMENT_USCOREENTRY> document_USCOREinformation 0;
    struct soap* soap;
};

class _qvboxinfo__destroy_USCOREdocument_USCOREenumerationRequest {
public:
    int enumeration 1;
    struct soap* soap;
};

class _qvboxinfo__destroy_USCOREdocument_USCOREenumerationResponse {
public:
    qvboxinfo__RESULT_USCORECODE_USCORETYPE* result 1;
    struct soap* soap;
};

// The polling box is the only one of its kind: its enumeration names no box.
class _qvboxinfo__create_USCOREpollingbox_USCOREdocument_USCOREenumerationRequest {
public:
    int range 1;
    struct soap* soap;
};

class _qvboxinfo__create_USCOREpollingbox_USCOREdocument_USCOREenumerationResponse {
public:
    qvboxinfo__RESULT_USCORECODE_USCORETYPE* result 1;
    int* enumeration 0;
    struct soap* soap;
};

class _qvboxinfo__get_USCOREpollingbox_USCOREdocument_USCOREinformationRequest {
public:
    int enumeration 1;
    struct soap* soap;
};

class _qvboxinfo__get_USCOREpollingbox_USCOREdocument_USCOREinformationResponse {
public:
    qvboxinfo__RESULT_USCORECODE_USCORETYPE* result 1;
    std::vector<qvboxinfo__BOX_USCOREDOCUMENT_USCOREENTRY> document_USCOREinformation 0;
    struct soap* soap;
};

class _qvboxinfo__destroy_USCOREpollingbox_USCOREdocument_USCOREenumerationRequest {
public:
    int enumeration 1;
    struct soap* soap;
};

class _qvboxinfo__destroy_USCOREpollingbox_USCOREdocument_USCOREenumerationResponse {
public:
    qvboxinfo__RESULT_USCORECODE_USCORETYPE* result 1;
    struct soap* soap;
};

int __qvboxinfo__create_USCOREdocument_USCOREenumeration(_qvboxinfo__create_USCOREdocument_USCOREenumerationRequest* qvboxinfo__create_USCOREdocument_USCOREenumerationRequest, _qvboxinfo__create_USCOREdocument_USCOREenumerationResponse& qvboxinfo__create_USCOREdocument_USCOREenumerationResponse);
int __qvboxinfo__get_USCOREdocument_USCOREinformation(_qvboxinfo__get_USCOREdocument_USCOREinformationRequest* qvboxinfo__get_USCOREdocument_USCOREinformationRequest, _qvboxinfo__get_USCOREdocument_USCOREinformationResponse& qvboxinfo__get_USCOREdocument_USCOREinformationResponse);
int __qvboxinfo__destroy_USCOREdocument_USCOREenumeration(_qvboxinfo__destroy_USCOREdocument_USCOREenumerationRequest* qvboxinfo__destroy_USCOREdocument_USCOREenumerationRequest, _qvboxinfo__destroy_USCOREdocument_USCOREenumerationResponse& qvboxinfo__destroy_USCOREdocument_USCOREenumerationResponse);
int __qvboxinfo__create_USCOREpollingbox_USCOREdocument_USCOREenumeration(_qvboxinfo__create_USCOREpollingbox_USCOREdocument_USCOREenumerationRequest* qvboxinfo__create_USCOREpollingbox_USCOREdocument_USCOREenumerationRequest, _qvboxinfo__create_USCOREpollingbox_USCOREdocument_USCOREenumerationResponse& qvboxinfo__create_USCOREpollingbox_USCOREdocument_USCOREenumerationResponse);
int __qvboxinfo__get_USCOREpollingbox_USCOREdocument_USCOREinformation(_qvboxinfo__get_USCOREpollingbox_USCOREdocument_USCOREinformationRequest* qvboxinfo__get_USCOREpollingbox_USCOREdocument_USCOREinformationRequest, _qvboxinfo__get_USCOREpollingbox_USCOREdocument_USCOREinformationResponse& qvboxinfo__get_USCOREpollingbox_USCOREdocument_USCOREinformationResponse);
int __qvboxinfo__destroy_USCOREpollingbox_USCOREdocument_USCOREenumeration(_qvboxinfo__destroy_USCOREpollingbox_USCOREdocument_USCOREenumerationRequest* qvboxinfo__destroy_USCOREpollingbox_USCOREdocument_USCOREenumerationRequest, _qvboxinfo__destroy_USCOREpollingbox_USCOREdocument_USCOREenumerationResponse& qvboxinfo__destroy_USCOREpollingbox_USCOREdocument_USCOREenumerationResponse);

// The box information service: shared entry types and the box-level messages.

//gsoap qvboxinfo schema namespace: http://www.corvane.example/ws/qv-wsdl/setting/box_information
//gsoap qvboxinfo schema elementForm: qualified
//gsoap qvboxinfo service name: BoxInformation
//gsoap qvboxinfo service namespace: http://www.corvane.example/ws/qv-wsdl/setting/box_information
//gsoap qvboxinfo service method-protocol: add_USCOREbox SOAP1.2
//gsoap qvboxinfo service method-style: add_USCOREbox document
//gsoap qvboxinfo service method-encoding: add_USCOREbox literal
//gsoap qvboxinfo service method-action: add_USCOREbox http://www.corvane.example/ws/qv-wsdl/setting/box_information/add_box
//gsoap qvboxinfo service method-protocol: update_USCOREbox_USCOREinformation SOAP1.2
//gsoap qvboxinfo service method-style: update_USCOREbox_USCOREinformation document
//gsoap qvboxinfo service method-encoding: update_USCOREbox_USCOREinformation literal
//gsoap qvboxinfo service method-action: update_USCOREbox_USCOREinformation http://www.corvane.example/ws/qv-wsdl/setting/box_information/update_box_information
//gsoap qvboxinfo service method-protocol: get_USCOREdetail_USCOREbox_USCOREinformation SOAP1.2
//gsoap qvboxinfo service method-style: get_USCOREdetail_USCOREbox_USCOREinformation document
//gsoap qvboxinfo service method-encoding: get_USCOREdetail_USCOREbox_USCOREinformation literal
//gsoap qvboxinfo service method-action: get_USCOREdetail_USCOREbox_USCOREinformation http://www.corvane.example/ws/qv-wsdl/setting/box_information/get_detail_box_information
//gsoap qvboxinfo service method-protocol: update_USCOREpollingbox_USCOREinformation SOAP1.2
//gsoap qvboxinfo service method-style: update_USCOREpollingbox_USCOREinformation document
//gsoap qvboxinfo service method-encoding: update_USCOREpollingbox_USCOREinformation literal
//gsoap qvboxinfo service method-action: update_USCOREpollingbox_USCOREinformation http://www.corvane.example/ws/qv-wsdl/setting/box_information/update_pollingbox_information
//gsoap qvboxinfo service method-protocol: get_USCOREpollingbox_USCOREinformation SOAP1.2
//gsoap qvboxinfo service method-style: get_USCOREpollingbox_USCOREinformation document
//gsoap qvboxinfo service method-encoding: get_USCOREpollingbox_USCOREinformation literal
//gsoap qvboxinfo service method-action: get_USCOREpollingbox_USCOREinformation http://www.corvane.example/ws/qv-wsdl/setting/box_information/get_pollingbox_information
//gsoap qvboxinfo service method-protocol: create_USCOREbox_USCOREenumeration SOAP1.2
//gsoap qvboxinfo service method-style: create_USCOREbox_USCOREenumeration document
//gsoap qvboxinfo service method-encoding: create_USCOREbox_USCOREenumeration literal
//gsoap qvboxinfo service method-action: create_USCOREbox_USCOREenumeration http://www.corvane.example/ws/qv-wsdl/setting/box_information/create_box_enumeration
//gsoap qvboxinfo service method-protocol: get_USCOREbox_USCOREinformation SOAP1.2
//gsoap qvboxinfo service method-style: get_USCOREbox_USCOREinformation document
//gsoap qvboxinfo service method-encoding: get_USCOREbox_USCOREinformation literal
//gsoap qvboxinfo service method-action: get_USCOREbox_USCOREinformation http://www.corvane.example/ws/qv-wsdl/setting/box_information/get_box_information
//gsoap qvboxinfo service method-protocol: destroy_USCOREbox_USCOREenumeration SOAP1.2
//gsoap qvboxinfo service method-style: destroy_USCOREbox_USCOREenumeration document
//gsoap qvboxinfo service method-encoding: destroy_USCOREbox_USCOREenumeration literal
//gsoap qvboxinfo service method-action: destroy_USCOREbox_USCOREenumeration http://www.corvane.example/ws/qv-wsdl/setting/box_information/destroy_box_enumeration
//gsoap qvboxinfo service method-protocol: get_USCOREuser_USCOREbox_USCOREmaximum_USCOREquota_USCOREsize SOAP1.2
//gsoap qvboxinfo service method-style: get_USCOREuser_USCOREbox_USCOREmaximum_USCOREquota_USCOREsize document
//gsoap qvboxinfo service method-encoding: get_USCOREuser_USCOREbox_USCOREmaximum_USCOREquota_USCOREsize literal
//gsoap qvboxinfo service method-action: get_USCOREuser_USCOREbox_USCOREmaximum_USCOREquota_USCOREsize http://www.corvane.example/ws/qv-wsdl/setting/box_information/get_user_box_maximum_quota_size
//gsoap qvboxinfo service method-protocol: delete_USCOREbox SOAP1.2
//gsoap qvboxinfo service method-style: delete_USCOREbox document
//gsoap qvboxinfo service method-encoding: delete_USCOREbox literal
//gsoap qvboxinfo service method-action: delete_USCOREbox http://www.corvane.example/ws/qv-wsdl/setting/box_information/delete_box
//gsoap qvboxinfo service method-protocol: delete_USCOREall_USCOREbox SOAP1.2
//gsoap qvboxinfo service method-style: delete_USCOREall_USCOREbox document
//gsoap qvboxinfo service method-encoding: delete_USCOREall_USCOREbox literal
//gsoap qvboxinfo service method-action: delete_USCOREall_USCOREbox http://www.corvane.example/ws/qv-wsdl/setting/box_information/delete_all_box

// The enumerations go out and come in as their texts, converted through the library's one
// table of each (records/wire_texts.h) by the wire rule: a device may answer with the decimal code
// of a value that this service's schema does not list (a result of the login service, say),
// which a generated enumeration reader would refuse. The schema therefore declares them as
// tokens, whose surrounding white space the reader drops, as it did for the enumerations.
// Every enumeration element is held by pointer, so that a reader can tell a missing element
// (which reads as the enumeration's first value) from an empty one (a format error).
//gsoap qvboxinfo schema type-documentation: BOX_USCORETYPE A box type's text, or its decimal code.
typedef xsd__token qvboxinfo__BOX_USCORETYPE;
//gsoap qvboxinfo schema type-documentation: OWNER_USCORETYPE An owner type's text, or its decimal code.
typedef xsd__token qvboxinfo__OWNER_USCORETYPE;
//gsoap qvboxinfo schema type-documentation: BOX_USCOREPERMISSION_USCORESETTING_USCORETYPE A permission setting's text, or its decimal code.
typedef xsd__token qvboxinfo__BOX_USCOREPERMISSION_USCORESETTING_USCORETYPE;
//gsoap qvboxinfo schema type-documentation: ON_USCOREOFF_USCORETYPE An on/off setting's text, or its decimal code.
typedef xsd__token qvboxinfo__ON_USCOREOFF_USCORETYPE;
//gsoap qvboxinfo schema type-documentation: ACCESS_USCOREPERMISSION_USCORETYPE An access permission's text, or its decimal code.
typedef xsd__token qvboxinfo__ACCESS_USCOREPERMISSION_USCORETYPE;
//gsoap qvboxinfo schema type-documentation: RESULT_USCORECODE_USCORETYPE A result text, or its decimal code.
typedef xsd__token qvboxinfo__RESULT_USCORECODE_USCORETYPE;

class qvboxinfo__BOX_USCORECOMMON_USCOREENTRY {
public:
    int* number 0;
    std::string name 1;
    std::string* owner 0;
    qvboxinfo__OWNER_USCORETYPE* owner_USCOREtype 0;
    qvboxinfo__BOX_USCOREPERMISSION_USCORESETTING_USCORETYPE* permission_USCOREsetting 0;
    qvboxinfo__BOX_USCORETYPE* type 0;
    struct soap* soap;
};

class qvboxinfo__BOX_USCOREINFORMATION_USCOREENTRY {
public:
    qvboxinfo__BOX_USCORECOMMON_USCOREENTRY common 1;
    int* quota_USCOREsize 0;
    qvboxinfo__ON_USCOREOFF_USCORETYPE* auto_USCOREdocument_USCOREdelete 0;
    int* storage_USCOREperiod 0;
    qvboxinfo__ON_USCOREOFF_USCORETYPE* over_USCOREwrite 0;
    int* document_USCOREcount 0;
    int* used_USCOREsize 0;
    std::string* password 0;
    struct soap* soap;
};

class qvboxinfo__BOX_USCOREIDENTIFICATION_USCOREINFORMATION_USCOREENTRY {
public:
    qvboxinfo__BOX_USCORETYPE* type 1;
    int number 1;
    std::string* password 0;
    struct soap* soap;
};

class qvboxinfo__BOX_USCOREUPDATE_USCOREINFORMATION_USCOREENTRY {
public:
    qvboxinfo__BOX_USCOREIDENTIFICATION_USCOREINFORMATION_USCOREENTRY identification 1;
    qvboxinfo__BOX_USCOREINFORMATION_USCOREENTRY information 1;
    struct soap* soap;
};

class qvboxinfo__POLLINGBOX_USCOREINFORMATION_USCOREENTRY {
public:
    qvboxinfo__ON_USCOREOFF_USCORETYPE* delete_USCOREsetting 1;
    qvboxinfo__ON_USCOREOFF_USCORETYPE* over_USCOREwrite 0;
    struct soap* soap;
};

class qvboxinfo__BOX_USCOREREFERENCE_USCOREENTRY {
public:
    qvboxinfo__BOX_USCORECOMMON_USCOREENTRY common 1;
    qvboxinfo__ACCESS_USCOREPERMISSION_USCORETYPE* access_USCOREpermission 1;
    struct soap* soap;
};

// box_id is required, but held by pointer so that a reader can tell an entry that lacks it.
class qvboxinfo__BOX_USCOREID_USCOREERROR_USCOREINFORMATION_USCOREENTRY {
public:
    qvboxinfo__BOX_USCOREIDENTIFICATION_USCOREINFORMATION_USCOREENTRY* box_USCOREid 1;
    qvboxinfo__RESULT_USCORECODE_USCORETYPE* result 1;
    struct soap* soap;
};

class qvboxinfo__BOX_USCORECOMMON_USCOREERROR_USCOREINFORMATION_USCOREENTRY {
public:
    qvboxinfo__BOX_USCORECOMMON_USCOREENTRY box_USCOREinformation 1;
    qvboxinfo__RESULT_USCORECODE_USCORETYPE* result 1;
    struct soap* soap;
};

class _qvboxinfo__add_USCOREboxRequest {
public:
    qvboxinfo__BOX_USCORETYPE* type 1;
    std::vector<qvboxinfo__BOX_USCOREINFORMATION_USCOREENTRY> information 0;
    struct soap* soap;
};

class _qvboxinfo__add_USCOREboxResponse {
public:
    qvboxinfo__RESULT_USCORECODE_USCORETYPE* result 1;
    std::vector<qvboxinfo__BOX_USCORECOMMON_USCOREERROR_USCOREINFORMATION_USCOREENTRY> error_USCOREinformation 0;
    struct soap* soap;
};

class _qvboxinfo__update_USCOREbox_USCOREinformationRequest {
public:
    std::vector<qvboxinfo__BOX_USCOREUPDATE_USCOREINFORMATION_USCOREENTRY> information 0;
    struct soap* soap;
};

class _qvboxinfo__update_USCOREbox_USCOREinformationResponse {
public:
    qvboxinfo__RESULT_USCORECODE_USCORETYPE* result 1;
    std::vector<qvboxinfo__BOX_USCORECOMMON_USCOREERROR_USCOREINFORMATION_USCOREENTRY> error_USCOREinformation 0;
    struct soap* soap;
};

class _qvboxinfo__get_USCOREdetail_USCOREbox_USCOREinformationRequest {
public:
    std::vector<qvboxinfo__BOX_USCOREIDENTIFICATION_USCOREINFORMATION_USCOREENTRY> identification_USCOREinformation 0;
    struct soap* soap;
};

class _qvboxinfo__get_USCOREdetail_USCOREbox_USCOREinformationResponse {
public:
    qvboxinfo__RESULT_USCORECODE_USCORETYPE* result 1;
    std::vector<qvboxinfo__BOX_USCOREID_USCOREERROR_USCOREINFORMATION_USCOREENTRY> error_USCOREinformation 0;
    std::vector<qvboxinfo__BOX_USCOREINFORMATION_USCOREENTRY> detail_USCOREinformation 0;
    struct soap* soap;
};

class _qvboxinfo__update_USCOREpollingbox_USCOREinformationRequest {
public:
    qvboxinfo__POLLINGBOX_USCOREINFORMATION_USCOREENTRY* information 0;
    struct soap* soap;
};

class _qvboxinfo__update_USCOREpollingbox_USCOREinformationResponse {
public:
    qvboxinfo__RESULT_USCORECODE_USCORETYPE* result 1;
    struct soap* soap;
};

class _qvboxinfo__get_USCOREpollingbox_USCOREinformationRequest {
public:
    struct soap* soap;
};

class _qvboxinfo__get_USCOREpollingbox_USCOREinformationResponse {
public:
    qvboxinfo__RESULT_USCORECODE_USCORETYPE* result 1;
    qvboxinfo__POLLINGBOX_USCOREINFORMATION_USCOREENTRY* information 0;
    struct soap* soap;
};

class _qvboxinfo__create_USCOREbox_USCOREenumerationRequest {
public:
    qvboxinfo__BOX_USCORETYPE* type 1;
    int range 1;
    struct soap* soap;
};

class _qvboxinfo__create_USCOREbox_USCOREenumerationResponse {
public:
    qvboxinfo__RESULT_USCORECODE_USCORETYPE* result 1;
    int* enumeration 0;
    struct soap* soap;
};

class _qvboxinfo__get_USCOREbox_USCOREinformationRequest {
public:
    int enumeration 1;
    struct soap* soap;
};

class _qvboxinfo__get_USCOREbox_USCOREinformationResponse {
public:
    qvboxinfo__RESULT_USCORECODE_USCORETYPE* result 1;
    std::vector<qvboxinfo__BOX_USCOREREFERENCE_USCOREENTRY> information 0;
    struct soap* soap;
};

class _qvboxinfo__destroy_USCOREbox_USCOREenumerationRequest {
public:
    int enumeration 1;
    struct soap* soap;
};

class _qvboxinfo__destroy_USCOREbox_USCOREenumerationResponse {
public:
    qvboxinfo__RESULT_USCORECODE_USCORETYPE* result 1;
    struct soap* soap;
};

class _qvboxinfo__get_USCOREuser_USCOREbox_USCOREmaximum_USCOREquota_USCOREsizeRequest {
public:
    int* number 0;
    struct soap* soap;
};

class _qvboxinfo__get_USCOREuser_USCOREbox_USCOREmaximum_USCOREquota_USCOREsizeResponse {
public:
    qvboxinfo__RESULT_USCORECODE_USCORETYPE* result 1;
    int* size 0;
    struct soap* soap;
};

class _qvboxinfo__delete_USCOREboxRequest {
public:
    std::vector<qvboxinfo__BOX_USCOREIDENTIFICATION_USCOREINFORMATION_USCOREENTRY> identification_USCOREinformation 0;
    struct soap* soap;
};

class _qvboxinfo__delete_USCOREboxResponse {
public:
    qvboxinfo__RESULT_USCORECODE_USCORETYPE* result 1;
    std::vector<qvboxinfo__BOX_USCOREID_USCOREERROR_USCOREINFORMATION_USCOREENTRY> error_USCOREinformation 0;
    struct soap* soap;
};

class _qvboxinfo__delete_USCOREall_USCOREboxRequest {
public:
    qvboxinfo__BOX_USCORETYPE* type 1;
    struct soap* soap;
};

class _qvboxinfo__delete_USCOREall_USCOREboxResponse {
public:
    qvboxinfo__RESULT_USCORECODE_USCORETYPE* result 1;
    std::vector<qvboxinfo__BOX_USCOREID_USCOREERROR_USCOREINFORMATION_USCOREENTRY> error_USCOREinformation 0;
    struct soap* soap;
};

int __qvboxinfo__add_USCOREbox(_qvboxinfo__add_USCOREboxRequest* qvboxinfo__add_USCOREboxRequest, _qvboxinfo__add_USCOREboxResponse& qvboxinfo__add_USCOREboxResponse);
int __qvboxinfo__update_USCOREbox_USCOREinformation(_qvboxinfo__update_USCOREbox_USCOREinformationRequest* qvboxinfo__update_USCOREbox_USCOREinformationRequest, _qvboxinfo__update_USCOREbox_USCOREinformationResponse& qvboxinfo__update_USCOREbox_USCOREinformationResponse);
int __qvboxinfo__get_USCOREdetail_USCOREbox_USCOREinformation(_qvboxinfo__get_USCOREdetail_USCOREbox_USCOREinformationRequest* qvboxinfo__get_USCOREdetail_USCOREbox_USCOREinformationRequest, _qvboxinfo__get_USCOREdetail_USCOREbox_USCOREinformationResponse& qvboxinfo__get_USCOREdetail_USCOREbox_USCOREinformationResponse);
int __qvboxinfo__update_USCOREpollingbox_USCOREinformation(_qvboxinfo__update_USCOREpollingbox_USCOREinformationRequest* qvboxinfo__update_USCOREpollingbox_USCOREinformationRequest, _qvboxinfo__update_USCOREpollingbox_USCOREinformationResponse& qvboxinfo__update_USCOREpollingbox_USCOREinformationResponse);
int __qvboxinfo__get_USCOREpollingbox_USCOREinformation(_qvboxinfo__get_USCOREpollingbox_USCOREinformationRequest* qvboxinfo__get_USCOREpollingbox_USCOREinformationRequest, _qvboxinfo__get_USCOREpollingbox_USCOREinformationResponse& qvboxinfo__get_USCOREpollingbox_USCOREinformationResponse);
int __qvboxinfo__create_USCOREbox_USCOREenumeration(_qvboxinfo__create_USCOREbox_USCOREenumerationRequest* qvboxinfo__create_USCOREbox_USCOREenumerationRequest, _qvboxinfo__create_USCOREbox_USCOREenumerationResponse& qvboxinfo__create_USCOREbox_USCOREenumerationResponse);
int __qvboxinfo__get_USCOREbox_USCOREinformation(_qvboxinfo__get_USCOREbox_USCOREinformationRequest* qvboxinfo__get_USCOREbox_USCOREinformationRequest, _qvboxinfo__get_USCOREbox_USCOREinformationResponse& qvboxinfo__get_USCOREbox_USCOREinformationResponse);
int __qvboxinfo__destroy_USCOREbox_USCOREenumeration(_qvboxinfo__destroy_USCOREbox_USCOREenumerationRequest* qvboxinfo__destroy_USCOREbox_USCOREenumerationRequest, _qvboxinfo__destroy_USCOREbox_USCOREenumerationResponse& qvboxinfo__destroy_USCOREbox_USCOREenumerationResponse);
int __qvboxinfo__get_USCOREuser_USCOREbox_USCOREmaximum_USCOREquota_USCOREsize(_qvboxinfo__get_USCOREuser_USCOREbox_USCOREmaximum_USCOREquota_USCOREsizeRequest* qvboxinfo__get_USCOREuser_USCOREbox_USCOREmaximum_USCOREquota_USCOREsizeRequest, _qvboxinfo__get_USCOREuser_USCOREbox_USCOREmaximum_USCOREquota_USCOREsizeResponse& qvboxinfo__get_USCOREuser_USCOREbox_USCOREmaximum_USCOREquota_USCOREsizeResponse);
int __qvboxinfo__delete_USCOREbox(_qvboxinfo__delete_USCOREboxRequest* qvboxinfo__delete_USCOREboxRequest, _qvboxinfo__delete_USCOREboxResponse& qvboxinfo__delete_USCOREboxResponse);
int __qvboxinfo__delete_USCOREall_USCOREbox(_qvboxinfo__delete_USCOREall_USCOREboxRequest* qvboxinfo__delete_USCOREall_USCOREboxRequest, _qvboxinfo__delete_USCOREall_USCOREboxResponse& qvboxinfo__delete_USCOREall_USCOREboxResponse);

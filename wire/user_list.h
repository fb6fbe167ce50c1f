// The user list service: the device's users, read through an enumeration like the boxes, and
// their registration in bulk.

//gsoap qvuserlist schema namespace: http://www.corvane.example/ws/qv-wsdl/setting/user_list
//gsoap qvuserlist schema elementForm: qualified
//gsoap qvuserlist service name: UserList
//gsoap qvuserlist service namespace: http://www.corvane.example/ws/qv-wsdl/setting/user_list
//gsoap qvuserlist service method-protocol: create_USCOREuser_USCOREinformation_USCOREenumeration SOAP1.2
//gsoap qvuserlist service method-style: create_USCOREuser_USCOREinformation_USCOREenumeration document
//gsoap qvuserlist service method-encoding: create_USCOREuser_USCOREinformation_USCOREenumeration literal
//gsoap qvuserlist service method-action: create_USCOREuser_USCOREinformation_USCOREenumeration http://www.corvane.example/ws/qv-wsdl/setting/user_list/create_user_information_enumeration
//gsoap qvuserlist service method-protocol: get_USCOREuser_USCOREinformation_USCORElist SOAP1.2
//gsoap qvuserlist service method-style: get_USCOREuser_USCOREinformation_USCORElist document
//gsoap qvuserlist service method-encoding: get_USCOREuser_USCOREinformation_USCORElist literal
//gsoap qvuserlist service method-action: get_USCOREuser_USCOREinformation_USCORElist http://www.corvane.example/ws/qv-wsdl/setting/user_list/get_user_information_list
//gsoap qvuserlist service method-protocol: destroy_USCOREuser_USCOREinformation_USCOREenumeration SOAP1.2
//gsoap qvuserlist service method-style: destroy_USCOREuser_USCOREinformation_USCOREenumeration document
//gsoap qvuserlist service method-encoding: destroy_USCOREuser_USCOREinformation_USCOREenumeration literal
//gsoap qvuserlist service method-action: destroy_USCOREuser_USCOREinformation_USCOREenumeration http://www.corvane.example/ws/qv-wsdl/setting/user_list/destroy_user_information_enumeration
//gsoap qvuserlist service method-protocol: add_USCOREuser_USCOREinformation SOAP1.2
//gsoap qvuserlist service method-style: add_USCOREuser_USCOREinformation document
//gsoap qvuserlist service method-encoding: add_USCOREuser_USCOREinformation literal
//gsoap qvuserlist service method-action: add_USCOREuser_USCOREinformation http://www.corvane.example/ws/qv-wsdl/setting/user_list/add_user_information

// The result travels as a token read by the wire rule, as in the other services.
//gsoap qvuserlist schema type-documentation: RESULT_USCORECODE_USCORETYPE A result text, or its decimal code.
typedef xsd__token qvuserlist__RESULT_USCORECODE_USCORETYPE;

// One user. The list gives every field; a registration gives the login name and the name, and
// the device picks the id when none is given.
class qvuserlist__USER_USCOREINFORMATION_USCOREENTRY {
public:
    std::string* id 0;
    std::string login_USCOREuser_USCOREname 1;
    std::string user_USCOREname 1;
    std::string* furigana 0;
    struct soap* soap;
};

// A user the device did not register, with its reason.
class qvuserlist__USER_USCOREERROR_USCOREINFORMATION_USCOREENTRY {
public:
    qvuserlist__USER_USCOREINFORMATION_USCOREENTRY* user_USCOREinformation 1;
    qvuserlist__RESULT_USCORECODE_USCORETYPE* result 1;
    struct soap* soap;
};

class _qvuserlist__create_USCOREuser_USCOREinformation_USCOREenumerationRequest {
public:
    int range 1;
    struct soap* soap;
};

class _qvuserlist__create_USCOREuser_USCOREinformation_USCOREenumerationResponse {
public:
    qvuserlist__RESULT_USCORECODE_USCORETYPE* result 1;
    int* enumeration 0;
    struct soap* soap;
};

class _qvuserlist__get_USCOREuser_USCOREinformation_USCORElistRequest {
public:
    int enumeration 1;
    struct soap* soap;
};

class _qvuserlist__get_USCOREuser_USCOREinformation_USCORElistResponse {
public:
    qvuserlist__RESULT_USCORECODE_USCORETYPE* result 1;
    std::vector<qvuserlist__USER_USCOREINFORMATION_USCOREENTRY> information 0;
    struct soap* soap;
};

class _qvuserlist__destroy_USCOREuser_USCOREinformation_USCOREenumerationRequest {
public:
    int enumeration 1;
    struct soap* soap;
};

class _qvuserlist__destroy_USCOREuser_USCOREinformation_USCOREenumerationResponse {
public:
    qvuserlist__RESULT_USCORECODE_USCORETYPE* result 1;
    struct soap* soap;
};

class _qvuserlist__add_USCOREuser_USCOREinformationRequest {
public:
    std::vector<qvuserlist__USER_USCOREINFORMATION_USCOREENTRY> information 0;
    struct soap* soap;
};

class _qvuserlist__add_USCOREuser_USCOREinformationResponse {
public:
    qvuserlist__RESULT_USCORECODE_USCORETYPE* result 1;
    std::vector<qvuserlist__USER_USCOREERROR_USCOREINFORMATION_USCOREENTRY> error_USCOREinformation 0;
    struct soap* soap;
};

int __qvuserlist__create_USCOREuser_USCOREinformation_USCOREenumeration(_qvuserlist__create_USCOREuser_USCOREinformation_USCOREenumerationRequest* qvuserlist__create_USCOREuser_USCOREinformation_USCOREenumerationRequest, _qvuserlist__create_USCOREuser_USCOREinformation_USCOREenumerationResponse& qvuserlist__create_USCOREuser_USCOREinformation_USCOREenumerationResponse);
int __qvuserlist__get_USCOREuser_USCOREinformation_USCORElist(_qvuserlist__get_USCOREuser_USCOREinformation_USCORElistRequest* qvuserlist__get_USCOREuser_USCOREinformation_USCORElistRequest, _qvuserlist__get_USCOREuser_USCOREinformation_USCORElistResponse& qvuserlist__get_USCOREuser_USCOREinformation_USCORElistResponse);
int __qvuserlist__destroy_USCOREuser_USCOREinformation_USCOREenumeration(_qvuserlist__destroy_USCOREuser_USCOREinformation_USCOREenumerationRequest* qvuserlist__destroy_USCOREuser_USCOREinformation_USCOREenumerationRequest, _qvuserlist__destroy_USCOREuser_USCOREinformation_USCOREenumerationResponse& qvuserlist__destroy_USCOREuser_USCOREinformation_USCOREenumerationResponse);
int __qvuserlist__add_USCOREuser_USCOREinformation(_qvuserlist__add_USCOREuser_USCOREinformationRequest* qvuserlist__add_USCOREuser_USCOREinformationRequest, _qvuserlist__add_USCOREuser_USCOREinformationResponse& qvuserlist__add_USCOREuser_USCOREinformationResponse);

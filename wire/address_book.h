// The address book service: personal and group addresses registered in bulk.

//gsoap qvaddrbook schema namespace: http://www.corvane.example/ws/qv-wsdl/setting/address_book
//gsoap qvaddrbook schema elementForm: qualified
//gsoap qvaddrbook service name: AddressBook
//gsoap qvaddrbook service namespace: http://www.corvane.example/ws/qv-wsdl/setting/address_book
//gsoap qvaddrbook service method-protocol: add_USCOREpersonal_USCOREaddress SOAP1.2
//gsoap qvaddrbook service method-style: add_USCOREpersonal_USCOREaddress document
//gsoap qvaddrbook service method-encoding: add_USCOREpersonal_USCOREaddress literal
//gsoap qvaddrbook service method-action: add_USCOREpersonal_USCOREaddress http://www.corvane.example/ws/qv-wsdl/setting/address_book/add_personal_address
//gsoap qvaddrbook service method-protocol: add_USCOREgroup_USCOREaddress SOAP1.2
//gsoap qvaddrbook service method-style: add_USCOREgroup_USCOREaddress document
//gsoap qvaddrbook service method-encoding: add_USCOREgroup_USCOREaddress literal
//gsoap qvaddrbook service method-action: add_USCOREgroup_USCOREaddress http://www.corvane.example/ws/qv-wsdl/setting/address_book/add_group_address

//gsoap qvaddrbook schema type-documentation: RESULT_USCORECODE_USCORETYPE A result text, or its decimal code.
typedef xsd__token qvaddrbook__RESULT_USCORECODE_USCORETYPE;

// One person: a name and how to reach them, by e-mail, by fax or both.
class qvaddrbook__PERSONAL_USCOREADDRESS_USCOREENTRY {
public:
    std::string name 1;
    std::string* furigana 0;
    std::string* mail_USCOREaddress 0;
    std::string* fax_USCOREnumber 0;
    struct soap* soap;
};

// A group: a name and the ids of its members in the address book.
class qvaddrbook__GROUP_USCOREADDRESS_USCOREENTRY {
public:
    std::string name 1;
    std::vector<int> member_USCOREid 0;
    struct soap* soap;
};

class qvaddrbook__PERSONAL_USCOREADDRESS_USCOREERROR_USCOREINFORMATION_USCOREENTRY {
public:
    qvaddrbook__PERSONAL_USCOREADDRESS_USCOREENTRY* address_USCOREinformation 1;
    qvaddrbook__RESULT_USCORECODE_USCORETYPE* result 1;
    struct soap* soap;
};

class qvaddrbook__GROUP_USCOREADDRESS_USCOREERROR_USCOREINFORMATION_USCOREENTRY {
public:
    qvaddrbook__GROUP_USCOREADDRESS_USCOREENTRY* address_USCOREinformation 1;
    qvaddrbook__RESULT_USCORECODE_USCORETYPE* result 1;
    struct soap* soap;
};

class _qvaddrbook__add_USCOREpersonal_USCOREaddressRequest {
public:
    std::vector<qvaddrbook__PERSONAL_USCOREADDRESS_USCOREENTRY> information 0;
    struct soap* soap;
};

class _qvaddrbook__add_USCOREpersonal_USCOREaddressResponse {
public:
    qvaddrbook__RESULT_USCORECODE_USCORETYPE* result 1;
    std::vector<qvaddrbook__PERSONAL_USCOREADDRESS_USCOREERROR_USCOREINFORMATION_USCOREENTRY> error_USCOREinformation 0;
    struct soap* soap;
};

class _qvaddrbook__add_USCOREgroup_USCOREaddressRequest {
public:
    std::vector<qvaddrbook__GROUP_USCOREADDRESS_USCOREENTRY> information 0;
    struct soap* soap;
};

class _qvaddrbook__add_USCOREgroup_USCOREaddressResponse {
public:
    qvaddrbook__RESULT_USCORECODE_USCORETYPE* result 1;
    std::vector<qvaddrbook__GROUP_USCOREADDRESS_USCOREERROR_USCOREINFORMATION_USCOREENTRY> error_USCOREinformation 0;
    struct soap* soap;
};

int __qvaddrbook__add_USCOREpersonal_USCOREaddress(_qvaddrbook__add_USCOREpersonal_USCOREaddressRequest* qvaddrbook__add_USCOREpersonal_USCOREaddressRequest, _qvaddrbook__add_USCOREpersonal_USCOREaddressResponse& qvaddrbook__add_USCOREpersonal_USCOREaddressResponse);
int __qvaddrbook__add_USCOREgroup_USCOREaddress(_qvaddrbook__add_USCOREgroup_USCOREaddressRequest* qvaddrbook__add_USCOREgroup_USCOREaddressRequest, _qvaddrbook__add_USCOREgroup_USCOREaddressResponse& qvaddrbook__add_USCOREgroup_USCOREaddressResponse);

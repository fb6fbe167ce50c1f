#pragma once
// Results: the base of every result class, the result codes and the fault records.
#include <corvane/export.h>
#include <corvane/request.h>
#include <corvane/xml.h>

#include <string>

namespace corvane {

/// How a request ended; the value the default callback passes as the first message parameter.
enum RESULT_CODE : int {
    RESULT_SUCCESS = 0,
    RESULT_CANCEL = 1,
    RESULT_SOAP_ERROR = 2,
    RESULT_EXCEPTION = 3,
    RESULT_INVALID_RESPONSE = 4,
    RESULT_MFP_BUSY = 6,
    RESULT_TIMEOUT_OR_SSL_ERROR = 7,
    RESULT_NO_ENGINE = 8,
    RESULT_REDIRECTED = 9,
};

/// The device's result texts, numbered.
enum RESULT_CODE_TYPE : int {
    SUCCESS = 0,
    INDIVIDUAL_ERROR = 1,
    ACCESS_ERROR = 2,
    INTERNAL_ERROR = 3,
    INVALID_VALUE_ERROR = 4,
    INVALID_PASSWORD_ERROR = 5,
    BOX_NOT_FOUND_ERROR = 6,
    DOCUMENT_NOT_FOUND_ERROR = 7,
    REMAINING_DOCUMENT_ERROR = 8,
    OVERLAPED_ID_ERROR = 9,
    OVER_WRITE_ERROR = 10,
    MAXIMUM_BOX_ERROR = 11,
    PREPARING_NOW = 12,
    ALL_GET_COMPLETE = 13,
    INVALID_OPERATION_ID_ERROR = 14,
    FILE_NOT_FOUND_ERROR = 15,
    CANCEL_OPERATION = 16,
    OUT_OF_LOGIN_SESSION_ERROR = 17,
    INVALID_PASSWORD_OR_USERID_ERROR = 18,
    INVALID_USERID_ERROR = 19,
    INVALID_AUTHENTICATION_TYPE_ERROR = 20,
    INVALID_TOKEN_ERROR = 21,
};

/// The numeric form of a fault's error code text (0 for an empty text).
using SOAP_RESULT_CODE = int;

/// The device's error code (a decimal text or empty) and error message.
class CORVANE_API SoapFaultDetail {
public:
    SoapFaultDetail(const char* error_code = nullptr, const char* error_msg = nullptr);
    SoapFaultDetail(const SoapFaultDetail&) = default;
    SoapFaultDetail& operator=(const SoapFaultDetail&) = default;

    const char* get_error_code() const { return error_code_.c_str(); }
    const char* get_error_msg() const { return error_msg_.c_str(); }
    void set_error_code(const char* code) { error_code_ = code ? code : ""; }
    void set_error_msg(const char* msg) { error_msg_ = msg ? msg : ""; }

private:
    std::string error_code_;
    std::string error_msg_;
};

/// Why a request failed: fault code, fault string and the device's detail.
class CORVANE_API SoapFault {
public:
    SoapFault(const char* fault_code = nullptr, const char* fault_string = nullptr,
              const char* error_code = nullptr, const char* error_msg = nullptr);
    SoapFault(const SoapFault&) = default;
    SoapFault& operator=(const SoapFault&) = default;

    const char* get_fault_code() const { return fault_code_.c_str(); }
    const char* get_fault_string() const { return fault_string_.c_str(); }
    const char* get_error_code() const { return detail_.get_error_code(); }
    const char* get_error_msg() const { return detail_.get_error_msg(); }
    const SoapFaultDetail& get_detail() const { return detail_; }

    void set_fault_code(const char* code) { fault_code_ = code ? code : ""; }
    void set_fault_string(const char* text) { fault_string_ = text ? text : ""; }
    void set_error_msg(const char* msg) { detail_.set_error_msg(msg); }
    void set_error_code(const char* code) { detail_.set_error_code(code); }
    /// 0 empties the error code; any other value stores its decimal text.
    void set_error_code(int code);
    void clear() { *this = SoapFault(); }

private:
    std::string fault_code_;
    std::string fault_string_;
    SoapFaultDetail detail_;
};

/// The base of every result: which request it answers, how it ended and why.
class CORVANE_API ResultInfo {
public:
    ResultInfo(const RequestInfo& request, RESULT_CODE code);
    ResultInfo(const ResultInfo&) = default;
    ResultInfo& operator=(const ResultInfo&) = default;
    virtual ~ResultInfo();

    /// Reads the older XML result format (the base reads nothing).
    virtual void load_xml(XmlNode element);
    /// Performs the service's SOAP exchange for `request` (the base does nothing).
    virtual void load_xml2(XmlNode element, RequestInfo& request);

    RESULT_CODE get_result_code() const { return result_code_; }
    SERVICE_ID get_service_id() const { return service_id_; }
    int get_req_id() const { return req_id_; }
    void set_service_id(SERVICE_ID id) { service_id_ = id; }

    /// Stores the code; code 3 sets the fault code "soapenv:Client", code 4 "soapenv:Server";
    /// sets the error code from `error` and, when given, the message (logged as text).
    void set_result_code(RESULT_CODE code, int error, const char* msg);

    const char* get_fault_code() const { return fault_.get_fault_code(); }
    const char* get_fault_string() const { return fault_.get_fault_string(); }
    const char* get_error_msg() const { return fault_.get_error_msg(); }
    SOAP_RESULT_CODE get_error_code() const;

    /// How the exchange ended on the wire: the SOAP stack's status (0 when it completed; its
    /// text is SoapConst::get_gsoap_ret_code_str) and the HTTP status of the answer (0 when
    /// none arrived).
    int get_soap_status() const { return soap_status_; }
    int get_http_status() const { return http_status_; }
    void set_exchange_status(int soap_status, int http_status) {
        soap_status_ = soap_status;
        http_status_ = http_status;
    }

    SoapFault& get_soap_fault() { return fault_; }
    const SoapFault& get_soap_fault() const { return fault_; }

    /// Reads a SOAP fault element of a legacy reply; false (nothing changed) for another element.
    bool load_fault(XmlNode element);

    /// A new result of the service's class with code 0, or null for an id without one.
    static ResultInfo* create_result_info(RequestInfo& request);
    /// The XML namespace of a service's messages: `base` (the vendor namespace base, default
    /// "http://www.corvane.example") followed by the service path; empty for ids without one.
    static std::string get_name_space(SERVICE_ID id, const char* base = nullptr);
    /// The device's result text in the body of a reply, or an empty text.
    static std::string result_name(XmlNode element);
    /// The value of a device result text; an unknown text gives 0.
    static RESULT_CODE_TYPE result_code_type_is(const std::string& text);

    static const char* default_vendor_namespace_base() { return "http://www.corvane.example"; }

protected:
    /// Depth-first search by local name; answers `node` itself when nothing matches.
    static XmlNode search_node(XmlNode node, const char* name);

    static int encode_shiftjis_to_utf8(const std::string& in, std::string& out);
    static int encode_utf8_to_shiftjis(const std::string& in, std::string& out);
    static int encode_utf8_to_utf16(const std::string& in, std::u16string& out);
    static int encode_utf16_to_utf8(const std::u16string& in, std::string& out);

private:
    void load_fault_detail_xml(XmlNode node);

    SERVICE_ID service_id_;
    int req_id_;
    RESULT_CODE result_code_;
    SoapFault fault_;
    int soap_status_ = 0;
    int http_status_ = 0;
};

}  // namespace corvane

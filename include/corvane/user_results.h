#pragma once
// Results of the authentication and user services, and of bulk registration.
#include <corvane/doc_records.h>
#include <corvane/export.h>
#include <corvane/result.h>
#include <corvane/types.h>

#include <string>
#include <vector>

namespace corvane {

/// A login: the user token the device issued and how it is encoded. The token is a secret: it
/// appears in no log line and no text form.
class CORVANE_API ResultInfo_LoginSystem : public ResultInfo {
public:
    ResultInfo_LoginSystem(const RequestInfo& request, RESULT_CODE code)
        : ResultInfo(request, code) {}
    ResultInfo_LoginSystem(const ResultInfo_LoginSystem&) = default;
    ResultInfo_LoginSystem& operator=(const ResultInfo_LoginSystem&) = default;
    ~ResultInfo_LoginSystem() override;

    /// Runs the login exchange.
    void load_xml2(XmlNode element, RequestInfo& request) override;

    const char* get_token() const { return token_.c_str(); }
    void set_token(const char* token) { token_ = token ? token : ""; }
    ENCODE_TYPE get_encode_type() const { return encode_type_; }
    void set_encode_type(ENCODE_TYPE type) { encode_type_ = type; }

private:
    std::string token_;
    ENCODE_TYPE encode_type_ = ENCODE_TYPE_HEX;
};

/// Which authentication the device uses. The legacy "finishDownload" answer shares the class
/// and carries only its result text.
class CORVANE_API ResultInfo_GetAuthenticationStatus : public ResultInfo {
public:
    ResultInfo_GetAuthenticationStatus(const RequestInfo& request, RESULT_CODE code)
        : ResultInfo(request, code) {}
    ResultInfo_GetAuthenticationStatus(const ResultInfo_GetAuthenticationStatus&) = default;
    ResultInfo_GetAuthenticationStatus& operator=(const ResultInfo_GetAuthenticationStatus&) = default;
    ~ResultInfo_GetAuthenticationStatus() override;

    /// Reads nothing from the older format: its result text is all the answer carries.
    void load_xml(XmlNode element) override;
    /// Runs the status exchange.
    void load_xml2(XmlNode element, RequestInfo& request) override;

    AUTHENTICATION_TYPE get_authentication_status_type() const { return status_; }
    void set_authentication_status_type(AUTHENTICATION_TYPE type) { status_ = type; }

private:
    AUTHENTICATION_TYPE status_ = AUTHENTICATION_TYPE_UNSPECIFIED;
};

/// The users of a user list enumeration, every chunk of it in order. Texts are as the device
/// sent them, in UTF-8.
class CORVANE_API ResultInfo_UserList : public ResultInfo {
public:
    ResultInfo_UserList(const RequestInfo& request, RESULT_CODE code) : ResultInfo(request, code) {}
    ResultInfo_UserList(const ResultInfo_UserList&) = default;
    ResultInfo_UserList& operator=(const ResultInfo_UserList&) = default;
    ~ResultInfo_UserList() override;

    /// Reads a "USER_INFO_LIST" of the older format: each "information" child is a user
    /// appended to the list (by the older names "UserID", "UserLoginName", "UserName" and
    /// "UserNameKana" when it has one of them, else by the names of the user list service); a
    /// missing or foreign root gives code 4 and the reason.
    void load_xml(XmlNode element) override;
    /// Reads the enumeration's chunks until the device says all were given.
    void load_xml2(XmlNode element, RequestInfo& request) override;

    const std::vector<UserInfo>& get_list() const { return list_; }
    std::vector<UserInfo>& get_list() { return list_; }
    unsigned get_user_count() const { return static_cast<unsigned>(list_.size()); }
    /// Appends a copy of `info`.
    void add_user_info(const UserInfo& info) { list_.push_back(info); }

protected:
    /// The reading of load_xml, under the class name its log line gives.
    void load_user_rows(XmlNode element, const char* class_name);

private:
    std::vector<UserInfo> list_;
};

/// The users of a user enumeration in the older format, read as ResultInfo_UserList reads
/// them (root "USER_INFO_LIST"); the library never creates one and performs no exchange for it.
class CORVANE_API ResultInfo_Usergetenum : public ResultInfo_UserList {
public:
    ResultInfo_Usergetenum(const RequestInfo& request, RESULT_CODE code)
        : ResultInfo_UserList(request, code) {}
    ResultInfo_Usergetenum(const ResultInfo_Usergetenum&) = default;
    ResultInfo_Usergetenum& operator=(const ResultInfo_Usergetenum&) = default;
    ~ResultInfo_Usergetenum() override;

    void load_xml(XmlNode element) override;
};

/// A bulk registration: how many entries were asked, how many the device registered, and the
/// first one it refused (its position among the asked entries, from 0, and the device's result
/// code). The entries go out in as few requests as the device takes, and none after the first
/// request with a refusal: a device that refused one entry (full, say) would refuse the rest.
class CORVANE_API ResultInfo_Maxtest : public ResultInfo {
public:
    ResultInfo_Maxtest(const RequestInfo& request, RESULT_CODE code) : ResultInfo(request, code) {}
    ResultInfo_Maxtest(const ResultInfo_Maxtest&) = default;
    ResultInfo_Maxtest& operator=(const ResultInfo_Maxtest&) = default;
    ~ResultInfo_Maxtest() override;

    /// Runs the registration's exchanges.
    void load_xml2(XmlNode element, RequestInfo& request) override;

    unsigned get_asked_count() const { return asked_; }
    void set_asked_count(unsigned count) { asked_ = count; }
    unsigned get_registered_count() const { return registered_; }
    void set_registered_count(unsigned count) { registered_ = count; }
    /// -1 when the device refused none.
    int get_first_refused_index() const { return refused_index_; }
    /// The device's result for the first refused entry (RESULT_CODE_TYPE); 0 when none.
    int get_first_refusal_code() const { return refusal_code_; }
    void set_first_refusal(int index, int code) {
        refused_index_ = index;
        refusal_code_ = code;
    }

private:
    unsigned asked_ = 0;
    unsigned registered_ = 0;
    int refused_index_ = -1;
    int refusal_code_ = 0;
};

}  // namespace corvane

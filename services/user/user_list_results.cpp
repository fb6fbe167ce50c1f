// The user list service: an enumeration of the device's users, read chunk by chunk into a
// ResultInfo_UserList, as the box enumerations are.
#include <corvane/box_results.h>
#include <corvane/log.h>
#include <corvane/user_results.h>

#include "engine/answer_reader.h"
#include "engine/call_frame.h"
#include "legacy/legacy_root.h"
#include "records/wire_texts.h"
#include "services/user/user_list_operations.h"

namespace corvane {

namespace {

using UserListExchange = wire::Exchange<UserListProxy>;
}  // namespace

ResultInfo_UserList::~ResultInfo_UserList() = default;

void ResultInfo_UserList::load_xml(XmlNode element) {
    load_user_rows(element, "ResultInfo_UserList");
}

void ResultInfo_UserList::load_user_rows(XmlNode element, const char* class_name) {
    legacy::each_row(*this, class_name, element, "USER_INFO_LIST", [this](XmlNode c) {
        bool older_names = false;
        for (const char* name : {"UserID", "UserLoginName", "UserName", "UserNameKana"})
            older_names = older_names || c.child(name);
        UserInfo row;
        if (older_names)
            row.set_attributes(c);
        else
            row.set_attributes2(c);
        add_user_info(row);
    });
}

ResultInfo_Usergetenum::~ResultInfo_Usergetenum() = default;

void ResultInfo_Usergetenum::load_xml(XmlNode element) {
    load_user_rows(element, "ResultInfo_Usergetenum");
}

void ResultInfo_UserList::load_xml2(XmlNode element, RequestInfo& request) {
    if (!element) detail::perform_exchange(*this, request);
}

int user::ReqRes_create_user_information_enumeration(ResultInfo& base, RequestInfo& request,
                                                     detail::Call& call) {
    auto& result = static_cast<ResultInfo_Enum&>(base);
    UserListExchange x(request, call);
    _qvuserlist__create_USCOREuser_USCOREinformation_USCOREenumerationRequest in;
    _qvuserlist__create_USCOREuser_USCOREinformation_USCOREenumerationResponse out;
    in.soap_default(x.soap());
    in.range = wire::unsigned_param(request, "range");
    const int sent = x.call("create_user_information_enumeration", out,
                            [&](UserListProxy& p, const char* url, const char* action) {
                                return p.send_create_USCOREuser_USCOREinformation_USCOREenumeration(
                                    url, action, &in);
                            });
    wire::AnswerReader answer(x, sent, "create_user_information_enumeration");
    const int device_result = answer.result(out.result);
    // Without its handle the enumeration cannot be read: that is "no data", not success.
    if (x.accept(result, answer.status(), device_result, out.enumeration != nullptr))
        result.set_enumeration(static_cast<unsigned>(*out.enumeration));
    return answer.status();
}

int user::ReqRes_get_user_information_list(ResultInfo& base, RequestInfo& request,
                                           detail::Call& call) {
    auto& result = static_cast<ResultInfo_UserList&>(base);
    UserListExchange x(request, call);
    const int enumeration = wire::unsigned_param(request, "enumeration");
    int preparing = 0;
    int pages = 0;
    for (;;) {
        _qvuserlist__get_USCOREuser_USCOREinformation_USCORElistRequest in;
        _qvuserlist__get_USCOREuser_USCOREinformation_USCORElistResponse out;
        in.soap_default(x.soap());
        in.enumeration = enumeration;
        const int sent = x.call("get_user_information_list", out,
                                [&](UserListProxy& p, const char* url, const char* action) {
                                    return p.send_get_USCOREuser_USCOREinformation_USCORElist(
                                        url, action, &in);
                                });
        wire::AnswerReader answer(x, sent, "get_user_information_list");
        const int device_result = answer.result(out.result);
        const int status = answer.status();
        switch (x.page(result, status, device_result, preparing)) {
        case wire::Page::END: return status;
        case wire::Page::AGAIN: continue;
        case wire::Page::ROWS: break;
        }
        if (x.past_listing_bounds(result, status, pages, result.get_list().size(),
                                  out.information.size(), "ResultInfo_UserList"))
            return status;
        for (const qvuserlist__USER_USCOREINFORMATION_USCOREENTRY& entry : out.information) {
            UserInfo row;
            if (entry.id) row.set_user_id(entry.id->c_str());
            row.set_user_login_name(entry.login_USCOREuser_USCOREname.c_str());
            row.set_user_name(entry.user_USCOREname.c_str());
            if (entry.furigana) row.set_user_name_kana(entry.furigana->c_str());
            result.add_user_info(row);
        }
        // A "SUCCESS" chunk without rows has nothing after it either: asking again would
        // never end against a device that keeps answering so.
        if (device_result == ALL_GET_COMPLETE || out.information.empty()) return status;
        if (x.stopping(result, status, device_result)) return status;  // no further page
        x.release();
    }
}

int user::ReqRes_destroy_user_information_enumeration(ResultInfo& result, RequestInfo& request,
                                                      detail::Call& call) {
    UserListExchange x(request, call);
    _qvuserlist__destroy_USCOREuser_USCOREinformation_USCOREenumerationRequest in;
    _qvuserlist__destroy_USCOREuser_USCOREinformation_USCOREenumerationResponse out;
    in.soap_default(x.soap());
    in.enumeration = wire::unsigned_param(request, "enumeration");
    const int sent = x.call("destroy_user_information_enumeration", out,
                            [&](UserListProxy& p, const char* url, const char* action) {
                                return p.send_destroy_USCOREuser_USCOREinformation_USCOREenumeration(
                                    url, action, &in);
                            });
    return wire::accept_result(x, result, sent, "destroy_user_information_enumeration", out);
}

}  // namespace corvane

// ResultInfo_Maxtest: many boxes or users registered in batches, with how many were asked,
// how many the device took, and its first refusal.
#include <corvane/user_results.h>

#include <algorithm>
#include <string>

#include "core/wire_texts.h"
#include "engine/answer_reader.h"
#include "engine/call_frame.h"
#include "services/box/box_wire.h"
#include "services/user/bulk_operations.h"

namespace corvane {

namespace {
// Entries per request: the most the device takes in one.
constexpr unsigned BATCH = 100;

using UserListExchange = wire::Exchange<UserListProxy>;
}  // namespace

ResultInfo_Maxtest::~ResultInfo_Maxtest() = default;

void ResultInfo_Maxtest::load_xml2(XmlNode element, RequestInfo& request) {
    if (!element) detail::perform_exchange(*this, request);
}

int user::ReqRes_add_box_maxtest(ResultInfo& base, RequestInfo& request, detail::Call& call) {
    auto& result = static_cast<ResultInfo_Maxtest&>(base);
    wire::BoxExchange x(request, call);
    const SoapParam* type_param = request.get_param("type");
    const std::string type = type_param ? type_param->value : std::string();
    const unsigned first = static_cast<unsigned>(wire::unsigned_param(request, "first"));
    const unsigned count = static_cast<unsigned>(wire::unsigned_param(request, "count"));
    result.set_asked_count(count);
    unsigned registered = 0;
    for (unsigned done = 0; done < count;) {
        const unsigned batch = std::min(BATCH, count - done);
        _qvboxinfo__add_USCOREboxRequest in;
        _qvboxinfo__add_USCOREboxResponse out;
        in.soap_default(x.soap());
        in.type = wire::box_type(x, type);
        in.information.resize(batch);
        for (unsigned i = 0; i < batch; ++i) {
            qvboxinfo__BOX_USCOREINFORMATION_USCOREENTRY& entry = in.information[i];
            entry.soap_default(x.soap());
            const int number = static_cast<int>(first + done + i);
            entry.common.number = x.value(number);
            entry.common.name = std::to_string(number);
        }
        const int sent = x.call("add_box", out,
                                [&](BoxInformationProxy& p, const char* url, const char* action) {
                                    return p.send_add_USCOREbox(url, action, &in);
                                });
        wire::BoxAnswerReader answer(x, sent, "add_box");
        const int device_result = answer.result(out.result);
        for (auto& row : out.error_USCOREinformation) answer.read(row.box_USCOREinformation);
        for (auto& row : out.error_USCOREinformation)
            answer.element(detail::RESULT_TEXTS, row.result, true, "result");
        const int status = answer.status();
        if (status != SOAP_OK) {
            result.set_registered_count(registered);
            x.fail(result, status, 0);
            return status;
        }
        // Each refused box has its row; the others were registered.
        const unsigned refused =
            std::min(batch, static_cast<unsigned>(out.error_USCOREinformation.size()));
        registered += batch - refused;
        result.set_registered_count(registered);
        if (device_result != SUCCESS || refused > 0) {
            int index = static_cast<int>(done);
            int code = device_result;
            if (!out.error_USCOREinformation.empty()) {
                const auto& row = out.error_USCOREinformation.front();
                if (row.box_USCOREinformation.number)
                    index = *row.box_USCOREinformation.number - static_cast<int>(first);
                code = wire::read_code(detail::RESULT_TEXTS, *row.result);
            }
            result.set_first_refusal(index, code);
            x.fail(result, status, device_result != SUCCESS ? device_result : code);
            return status;
        }
        done += batch;
        x.release();
    }
    return SOAP_OK;
}

int user::ReqRes_add_user_information(ResultInfo& base, RequestInfo& request,
                                      detail::Call& call) {
    auto& result = static_cast<ResultInfo_Maxtest&>(base);
    UserListExchange x(request, call);
    const unsigned count = static_cast<unsigned>(request.get_param_count());
    result.set_asked_count(count);
    unsigned registered = 0;
    for (unsigned done = 0; done < count;) {
        const unsigned batch = std::min(BATCH, count - done);
        _qvuserlist__add_USCOREuser_USCOREinformationRequest in;
        _qvuserlist__add_USCOREuser_USCOREinformationResponse out;
        in.soap_default(x.soap());
        in.information.resize(batch);
        for (unsigned i = 0; i < batch; ++i) {
            const SoapParam& user = request.get_param(static_cast<int>(done + i));
            qvuserlist__USER_USCOREINFORMATION_USCOREENTRY& entry = in.information[i];
            entry.soap_default(x.soap());
            const std::string& id = wire::child_value(&user, 0);
            if (!id.empty()) entry.id = x.text(id);
            entry.login_USCOREuser_USCOREname = wire::child_value(&user, 1);
            entry.user_USCOREname = wire::child_value(&user, 2);
            const std::string& furigana = wire::child_value(&user, 3);
            if (!furigana.empty()) entry.furigana = x.text(furigana);
        }
        const int sent = x.call("add_user_information", out,
                                [&](UserListProxy& p, const char* url, const char* action) {
                                    return p.send_add_USCOREuser_USCOREinformation(url, action, &in);
                                });
        wire::AnswerReader answer(x, sent, "add_user_information");
        const int device_result = answer.result(out.result);
        for (auto& row : out.error_USCOREinformation)
            answer.element(detail::RESULT_TEXTS, row.result, true, "result");
        const int status = answer.status();
        if (status != SOAP_OK) {
            result.set_registered_count(registered);
            x.fail(result, status, 0);
            return status;
        }
        const unsigned refused =
            std::min(batch, static_cast<unsigned>(out.error_USCOREinformation.size()));
        registered += batch - refused;
        result.set_registered_count(registered);
        if (device_result != SUCCESS || refused > 0) {
            int index = static_cast<int>(done);
            int code = device_result;
            if (!out.error_USCOREinformation.empty()) {
                const auto& row = out.error_USCOREinformation.front();
                // The refused user is named by its login name, which a registration makes
                // unique; its place is looked up in this batch.
                if (row.user_USCOREinformation) {
                    for (unsigned i = 0; i < batch; ++i)
                        if (in.information[i].login_USCOREuser_USCOREname ==
                            row.user_USCOREinformation->login_USCOREuser_USCOREname) {
                            index = static_cast<int>(done + i);
                            break;
                        }
                }
                code = wire::read_code(detail::RESULT_TEXTS, *row.result);
            }
            result.set_first_refusal(index, code);
            x.fail(result, status, device_result != SUCCESS ? device_result : code);
            return status;
        }
        done += batch;
        x.release();
    }
    return SOAP_OK;
}

}  // namespace corvane

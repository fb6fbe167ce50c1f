// ResultInfo_Maxtest: many boxes, users or addresses registered in batches, with how many were
// asked, how many the device took, and its first refusal.
#include <corvane/user_results.h>

#include <algorithm>
#include <string>

#include "records/wire_texts.h"
#include "engine/answer_reader.h"
#include "engine/call_frame.h"
#include "services/box/box_wire.h"
#include "services/user/bulk_operations.h"

namespace corvane {

namespace {
// Entries per request: the most the device takes in one.
constexpr unsigned BATCH = 100;

// Sends `count` entries in batches and counts what the device registered. For each batch,
// `fill(in, done, batch)` writes entries done to done + batch - 1 into the request,
// `send(in, out)` makes the call, and `refused(answer, in, out, done, index, code)` reads the
// answer's error rows by the wire rule and gives how many entries the device refused, with the
// place of the first in `index` and its result in `code`. No batch follows one with a refusal.
template <class In, class Out, class X, class Fill, class Send, class Refused>
int in_batches(X& x, ResultInfo_Maxtest& result, unsigned count, const char* operation,
               Fill fill, Send send, Refused refused) {
    result.set_asked_count(count);
    unsigned registered = 0;
    for (unsigned done = 0; done < count;) {
        const unsigned batch = std::min(BATCH, count - done);
        In in;
        Out out;
        in.soap_default(x.soap());
        fill(in, done, batch);
        wire::AnswerReader answer(x, send(in, out), operation);
        const int device_result = answer.result(out.result);
        int index = static_cast<int>(done);
        int code = device_result;
        const unsigned rows = std::min(batch, refused(answer, in, out, done, index, code));
        const int status = answer.status();
        if (status != SOAP_OK) {
            x.fail(result, status, 0);
            return status;
        }
        registered += batch - rows;
        result.set_registered_count(registered);
        if (device_result != SUCCESS || rows > 0) {
            result.set_first_refusal(index, code);
            x.fail(result, status, device_result != SUCCESS ? device_result : code);
            return status;
        }
        done += batch;
        x.release();
    }
    return SOAP_OK;
}

// The first error row's code, read by the wire rule; every row's result is read.
template <class Rows>
unsigned read_rows(wire::AnswerReader& answer, Rows& rows, int& code) {
    for (auto& row : rows) answer.element(detail::RESULT_TEXTS, row.result, true, "result");
    if (!rows.empty() && answer.status() == SOAP_OK)
        code = wire::read_code(detail::RESULT_TEXTS, *rows.front().result);
    return static_cast<unsigned>(rows.size());
}

// The place of the first entry of a batch whose `key` equals that of `row`, or `index` as it
// is when none does.
template <class Entries, class Key, class Row>
void place_of(const Entries& entries, unsigned done, const Row* row, Key key, int& index) {
    if (!row) return;
    for (size_t i = 0; i < entries.size(); ++i)
        if (key(entries[i]) == key(*row)) {
            index = static_cast<int>(done + i);
            return;
        }
}

const SoapParam& entry_param(const RequestInfo& request, unsigned index) {
    return request.get_param(static_cast<int>(index));
}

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
    using In = _qvboxinfo__add_USCOREboxRequest;
    using Out = _qvboxinfo__add_USCOREboxResponse;
    return in_batches<In, Out>(
        x, result, count, "add_box",
        [&](In& in, unsigned done, unsigned batch) {
            in.type = wire::box_type(x, type);
            in.information.resize(batch);
            for (unsigned i = 0; i < batch; ++i) {
                auto& entry = in.information[i];
                entry.soap_default(x.soap());
                const int number = static_cast<int>(first + done + i);
                entry.common.number = x.value(number);
                entry.common.name = std::to_string(number);  // a box needs a name
            }
        },
        [&](In& in, Out& out) {
            return x.call("add_box", out,
                          [&](BoxInformationProxy& p, const char* url, const char* action) {
                              return p.send_add_USCOREbox(url, action, &in);
                          });
        },
        [&](wire::AnswerReader& answer, const In&, Out& out, unsigned, int& index, int& code) {
            const unsigned rows = read_rows(answer, out.error_USCOREinformation, code);
            if (rows > 0 && out.error_USCOREinformation.front().box_USCOREinformation.number)
                index = *out.error_USCOREinformation.front().box_USCOREinformation.number -
                        static_cast<int>(first);
            return rows;
        });
}

// The removal of every box of a kind in one request. The device names only the boxes it kept:
// the counts stay 0, and the first kept box is the refusal, its place being its box number.
int user::ReqRes_delete_all_box(ResultInfo& base, RequestInfo& request, detail::Call& call) {
    auto& result = static_cast<ResultInfo_Maxtest&>(base);
    wire::BoxExchange x(request, call);
    const SoapParam* type_param = request.get_param("type");
    _qvboxinfo__delete_USCOREall_USCOREboxRequest in =
        wire::delete_all_box_request(x, type_param ? type_param->value : std::string());
    _qvboxinfo__delete_USCOREall_USCOREboxResponse out;
    const int sent = x.call("delete_all_box", out,
                            [&](BoxInformationProxy& p, const char* url, const char* action) {
                                return p.send_delete_USCOREall_USCOREbox(url, action, &in);
                            });
    wire::BoxAnswerReader answer(x, sent, "delete_all_box");
    const int device_result = answer.result(out.result);
    for (auto& row : out.error_USCOREinformation) answer.read(row);
    const int status = answer.status();
    if (status == SOAP_OK && !out.error_USCOREinformation.empty() &&
        out.error_USCOREinformation.front().box_USCOREid)
        result.set_first_refusal(out.error_USCOREinformation.front().box_USCOREid->number,
                                 wire::read_code(detail::RESULT_TEXTS,
                                                 *out.error_USCOREinformation.front().result));
    x.accept(result, status, device_result, out.error_USCOREinformation.empty());
    return status;
}

int user::ReqRes_add_user_information(ResultInfo& base, RequestInfo& request,
                                      detail::Call& call) {
    auto& result = static_cast<ResultInfo_Maxtest&>(base);
    wire::Exchange<UserListProxy> x(request, call);
    using In = _qvuserlist__add_USCOREuser_USCOREinformationRequest;
    using Out = _qvuserlist__add_USCOREuser_USCOREinformationResponse;
    return in_batches<In, Out>(
        x, result, static_cast<unsigned>(request.get_param_count()), "add_user_information",
        [&](In& in, unsigned done, unsigned batch) {
            in.information.resize(batch);
            for (unsigned i = 0; i < batch; ++i) {
                const SoapParam& user = entry_param(request, done + i);
                auto& entry = in.information[i];
                entry.soap_default(x.soap());
                if (!wire::child_value(&user, 0).empty()) entry.id = x.text(wire::child_value(&user, 0));
                entry.login_USCOREuser_USCOREname = wire::child_value(&user, 1);
                entry.user_USCOREname = wire::child_value(&user, 2);
                if (!wire::child_value(&user, 3).empty())
                    entry.furigana = x.text(wire::child_value(&user, 3));
            }
        },
        [&](In& in, Out& out) {
            return x.call("add_user_information", out,
                          [&](UserListProxy& p, const char* url, const char* action) {
                              return p.send_add_USCOREuser_USCOREinformation(url, action, &in);
                          });
        },
        [&](wire::AnswerReader& answer, const In& in, Out& out, unsigned done, int& index,
            int& code) {
            const unsigned rows = read_rows(answer, out.error_USCOREinformation, code);
            // A user is named by its login name, which a registration makes unique.
            if (rows > 0)
                place_of(in.information, done, out.error_USCOREinformation.front().user_USCOREinformation,
                         [](const qvuserlist__USER_USCOREINFORMATION_USCOREENTRY& e) {
                             return e.login_USCOREuser_USCOREname;
                         },
                         index);
            return rows;
        });
}

int user::ReqRes_add_personal_address(ResultInfo& base, RequestInfo& request,
                                      detail::Call& call) {
    auto& result = static_cast<ResultInfo_Maxtest&>(base);
    wire::Exchange<AddressBookProxy> x(request, call);
    using In = _qvaddrbook__add_USCOREpersonal_USCOREaddressRequest;
    using Out = _qvaddrbook__add_USCOREpersonal_USCOREaddressResponse;
    return in_batches<In, Out>(
        x, result, static_cast<unsigned>(request.get_param_count()), "add_personal_address",
        [&](In& in, unsigned done, unsigned batch) {
            in.information.resize(batch);
            for (unsigned i = 0; i < batch; ++i) {
                const SoapParam& address = entry_param(request, done + i);
                auto& entry = in.information[i];
                entry.soap_default(x.soap());
                entry.name = wire::child_value(&address, 0);
                // Optional texts go out only when given.
                if (!wire::child_value(&address, 1).empty())
                    entry.furigana = x.text(wire::child_value(&address, 1));
                if (!wire::child_value(&address, 2).empty())
                    entry.mail_USCOREaddress = x.text(wire::child_value(&address, 2));
                if (!wire::child_value(&address, 3).empty())
                    entry.fax_USCOREnumber = x.text(wire::child_value(&address, 3));
            }
        },
        [&](In& in, Out& out) {
            return x.call("add_personal_address", out,
                          [&](AddressBookProxy& p, const char* url, const char* action) {
                              return p.send_add_USCOREpersonal_USCOREaddress(url, action, &in);
                          });
        },
        [&](wire::AnswerReader& answer, const In& in, Out& out, unsigned done, int& index,
            int& code) {
            const unsigned rows = read_rows(answer, out.error_USCOREinformation, code);
            if (rows > 0)
                place_of(in.information, done,
                         out.error_USCOREinformation.front().address_USCOREinformation,
                         [](const qvaddrbook__PERSONAL_USCOREADDRESS_USCOREENTRY& e) {
                             return e.name + '\n' + (e.mail_USCOREaddress ? *e.mail_USCOREaddress : "") +
                                    '\n' + (e.fax_USCOREnumber ? *e.fax_USCOREnumber : "");
                         },
                         index);
            return rows;
        });
}

int user::ReqRes_add_group_address(ResultInfo& base, RequestInfo& request, detail::Call& call) {
    auto& result = static_cast<ResultInfo_Maxtest&>(base);
    wire::Exchange<AddressBookProxy> x(request, call);
    using In = _qvaddrbook__add_USCOREgroup_USCOREaddressRequest;
    using Out = _qvaddrbook__add_USCOREgroup_USCOREaddressResponse;
    return in_batches<In, Out>(
        x, result, static_cast<unsigned>(request.get_param_count()), "add_group_address",
        [&](In& in, unsigned done, unsigned batch) {
            in.information.resize(batch);
            for (unsigned i = 0; i < batch; ++i) {
                const SoapParam& group = entry_param(request, done + i);
                auto& entry = in.information[i];
                entry.soap_default(x.soap());
                entry.name = wire::child_value(&group, 0);
                for (int m = 1; m < static_cast<int>(group.get_array().size()); ++m)
                    entry.member_USCOREid.push_back(wire::child_int(&group, m));
            }
        },
        [&](In& in, Out& out) {
            return x.call("add_group_address", out,
                          [&](AddressBookProxy& p, const char* url, const char* action) {
                              return p.send_add_USCOREgroup_USCOREaddress(url, action, &in);
                          });
        },
        [&](wire::AnswerReader& answer, const In& in, Out& out, unsigned done, int& index,
            int& code) {
            const unsigned rows = read_rows(answer, out.error_USCOREinformation, code);
            if (rows > 0)
                place_of(in.information, done,
                         out.error_USCOREinformation.front().address_USCOREinformation,
                         [](const qvaddrbook__GROUP_USCOREADDRESS_USCOREENTRY& e) { return e.name; },
                         index);
            return rows;
        });
}

}  // namespace corvane

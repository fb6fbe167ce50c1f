// Whole listings as one waited call: open an enumeration, read all of it, close it.
#include <corvane/client.h>
#include <corvane/waited.h>

#include <algorithm>
#include <chrono>

namespace corvane {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// An enumeration the listing opened is closed even when the listing's time ran out: the
// close gets at least this long of its own, so that the device can free it.
constexpr milliseconds CLOSE_TIME{5000};

milliseconds left_until(Clock::time_point deadline) {
    return std::max(milliseconds(0),
                    std::chrono::duration_cast<milliseconds>(deadline - Clock::now()));
}

void merge(ResultInfo_BoxList& into, ResultInfo_BoxList& from) {
    into.set_user_box_count(into.get_user_box_count() + from.get_user_box_count());
    into.set_fax_recv_box_count(into.get_fax_recv_box_count() + from.get_fax_recv_box_count());
    into.set_fax_send_box_count(into.get_fax_send_box_count() + from.get_fax_send_box_count());
    for (BoxListInfo& row : from.get_list()) into.get_list().push_back(std::move(row));
}

void merge(ResultInfo_DocList& into, ResultInfo_DocList& from) {
    into.set_doc_num(into.get_doc_count() + from.get_doc_count());
    for (auto& row : from.get_list()) into.get_list().push_back(std::move(row));
}

void merge(ResultInfo_UserList& into, ResultInfo_UserList& from) {
    for (UserInfo& row : from.get_list()) into.get_list().push_back(std::move(row));
}

// The listing's result takes how a failed step ended: its code, fault and service id.
template <class List>
void take_failure(List& list, const ResultInfo& failed) {
    static_cast<ResultInfo&>(list) = failed;
}

// Open with `create` (one or, for both kinds of box, two enumerations), read each with `read`,
// close each with `close`. The rows of every read go into one result.
template <class List, class Create, class Read, class Close>
Outcome<List> listing(SERVICE_ID read_id, milliseconds timeout, Create create, Read read,
                      Close close) {
    const Clock::time_point deadline = Clock::now() + timeout;
    Outcome<List> out;
    Outcome<ResultInfo_Enum> opened = create(left_until(deadline));
    out.request_id = opened.request_id;
    out.ending = opened.ending;
    out.refusal = opened.refusal;
    if (opened.ending == Ending::REFUSED) return out;
    auto list = std::make_unique<List>(RequestInfo(read_id, opened.request_id, "", false),
                                       RESULT_SUCCESS);
    bool failed = false;
    for (const auto& enumeration : opened.results) {
        if (enumeration->get_result_code() != RESULT_SUCCESS) {
            take_failure(*list, *enumeration);
            failed = true;
            break;
        }
        const unsigned handle = enumeration->get_enumeration();
        Outcome<List> page = read(handle, left_until(deadline));
        Outcome<ResultInfo_Enum> closed =
            close(handle, std::max(left_until(deadline), CLOSE_TIME));
        if (List* rows = page.result()) {
            merge(*list, *rows);
            if (rows->get_result_code() != RESULT_SUCCESS) {
                take_failure(*list, *rows);
                failed = true;
            }
        }
        if (page.ending != Ending::COMPLETED) {
            out.ending = page.ending;
            out.refusal = page.refusal;
            break;
        }
        if (failed) break;
        if (closed.ending == Ending::COMPLETED && closed.result() &&
            closed.result()->get_result_code() != RESULT_SUCCESS) {
            // The rows are whole; the device kept its enumeration.
            take_failure(*list, *closed.result());
            failed = true;
            break;
        }
    }
    if (opened.ending == Ending::COMPLETED && opened.results.empty()) {
        // No engine result at all: nothing to read, nothing to report as rows.
        out.ending = Ending::COMPLETED;
    }
    out.results.push_back(std::move(list));
    return out;
}

}  // namespace

Outcome<ResultInfo_BoxList> MfpSoapClient::list_boxes(BOX_TYPE type, milliseconds timeout,
                                                      unsigned range) {
    return listing<ResultInfo_BoxList>(
        SID_GET_BOX_INFORMATION, timeout,
        [&](milliseconds t) { return call<&MfpSoapClient::service_create_box_enum>(type, range).wait(t); },
        [&](unsigned e, milliseconds t) { return call<&MfpSoapClient::service_get_box_info_enum>(e).wait(t); },
        [&](unsigned e, milliseconds t) { return call<&MfpSoapClient::service_destroy_box_enum>(e).wait(t); });
}

Outcome<ResultInfo_DocList> MfpSoapClient::list_documents(const BoxHandle& handle,
                                                          milliseconds timeout, unsigned range) {
    return listing<ResultInfo_DocList>(
        SID_GET_DOCUMENT_INFORMATION, timeout,
        [&](milliseconds t) { return call<&MfpSoapClient::service_create_doc_enum>(handle, range).wait(t); },
        [&](unsigned e, milliseconds t) { return call<&MfpSoapClient::service_get_doc_info_enum>(e).wait(t); },
        [&](unsigned e, milliseconds t) { return call<&MfpSoapClient::service_destroy_doc_enum>(e).wait(t); });
}

Outcome<ResultInfo_DocList> MfpSoapClient::list_polling_documents(milliseconds timeout,
                                                                  unsigned range) {
    return listing<ResultInfo_DocList>(
        SID_GET_POLLINGBOX_DOCUMENT_INFORMATION, timeout,
        [&](milliseconds t) { return call<&MfpSoapClient::service_create_pollingbox_doc_enum>(range).wait(t); },
        [&](unsigned e, milliseconds t) { return call<&MfpSoapClient::service_get_pollingbox_doc_info>(e).wait(t); },
        [&](unsigned e, milliseconds t) { return call<&MfpSoapClient::service_destroy_pollingbox_doc_enum>(e).wait(t); });
}

Outcome<ResultInfo_UserList> MfpSoapClient::list_users(milliseconds timeout, unsigned range) {
    return listing<ResultInfo_UserList>(
        SID_GET_USER_INFORMATION_LIST, timeout,
        [&](milliseconds t) { return call<&MfpSoapClient::service_create_user_info_enum>(range).wait(t); },
        [&](unsigned e, milliseconds t) { return call<&MfpSoapClient::service_get_user_info_list>(e).wait(t); },
        [&](unsigned e, milliseconds t) { return call<&MfpSoapClient::service_release_user_info_enum>(e).wait(t); });
}

}  // namespace corvane

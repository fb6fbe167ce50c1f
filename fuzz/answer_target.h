#pragma once
// The common body of the answer targets: one request of an operation through the library's
// engine (the path the worker takes: the exchange, then the fault record copied into the
// result), against the answers of the input, and a read of the result it gave.
#include <corvane/box_results.h>
#include <corvane/client.h>
#include <corvane/doc_results.h>
#include <corvane/image_results.h>
#include <corvane/result.h>
#include <corvane/user_results.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/soap_engine.h"
#include "fake_device.h"

namespace corvane_fuzz {

/// The client the exchanges run for. One connection per answer, as the input is cut into them:
/// no connection is kept. Pictures go to a directory that does not exist, so that an input
/// never writes a file (the save fails, and says so in the result); a device still preparing
/// a job is asked again at once.
inline corvane::MfpSoapClient& fuzz_client() {
    static corvane::MfpSoapClient* client = [] {
        auto* c = new corvane::MfpSoapClient;
        c->set_keep_alive(false);
        c->set_download_dir("/nonexistent/corvane-fuzz");
        c->set_download_check_interval_msec(0);
        return c;
    }();
    return *client;
}

/// Adds to a request the parameters an operation cannot go out without (null: none needed).
using RequestFill = void (*)(corvane::RequestInfo& request);

template <size_t N>
std::unique_ptr<corvane::ResultInfo> run_exchange(const corvane::SERVICE_ID (&ids)[N],
                                                  const uint8_t* data, size_t size,
                                                  RequestFill fill = nullptr,
                                                  corvane::MfpSoapClient* client = nullptr) {
    using namespace corvane;
    if (size < 1) return nullptr;
    if (!client) client = &fuzz_client();
    const SERVICE_ID id = ids[data[0] % N];
    serve_answers(data + 1, size - 1);
    // A loopback address, though no connection is ever made: the transport is the input.
    RequestInfo request(id, 1, "127.0.0.1", false);
    if (fill) fill(request);
    SoapWrapper_MsSoap2 engine;
    engine.set_mfp_soap_client(client);
    return std::unique_ptr<ResultInfo>(engine.exec(request));
}

/// Two requests, one after the other, by one engine of a client that keeps its connection,
/// against the connections of the input (the two operations' indexes in `ids`, then the
/// connections' bytes): the results and how many times each request went out.
struct KeptPair {
    std::unique_ptr<corvane::ResultInfo> results[2];
    size_t sent[2] = {0, 0};
};

inline corvane::MfpSoapClient& kept_client() {
    static corvane::MfpSoapClient* client = [] {
        auto* c = new corvane::MfpSoapClient;
        c->set_keep_alive(true);
        c->set_download_dir("/nonexistent/corvane-fuzz");
        c->set_download_check_interval_msec(0);
        return c;
    }();
    return *client;
}

template <size_t N>
KeptPair run_kept_pair(const corvane::SERVICE_ID (&ids)[N], const uint8_t* data, size_t size,
                       RequestFill fill = nullptr) {
    using namespace corvane;
    KeptPair pair;
    if (size < 2) return pair;
    serve_answers(data + 2, size - 2, true);
    SoapWrapper_MsSoap2 engine;
    engine.set_mfp_soap_client(&kept_client());
    for (int i = 0; i < 2; ++i) {
        RequestInfo request(ids[data[i] % N], i + 1, "127.0.0.1", false);
        if (fill) fill(request);
        const size_t before = requests_sent();
        pair.results[i].reset(engine.exec(request));
        pair.sent[i] = requests_sent() - before;
    }
    return pair;
}

/// What a result says of the answers alone (not of the request, which a replay leaves empty):
/// its codes, its rows' count and, for the rows the answers fill whole, their text forms.
/// Reading every field is also what lets the sanitizers see a field left dangling.
inline std::string summary(corvane::ResultInfo& result) {
    using namespace corvane;
    std::string s = std::to_string(result.get_result_code()) + "/" +
                    std::to_string(static_cast<int>(result.get_error_code())) + "/" +
                    std::to_string(result.get_soap_status()) + "/" +
                    std::to_string(result.get_http_status()) + " " + result.get_error_msg() +
                    " " + result.get_fault_code() + " " + result.get_fault_string();
    if (auto* info = dynamic_cast<ResultInfo_BoxInfo*>(&result)) {
        // Only a read gives a record made of the answer; the others echo their request.
        const std::string record = info->get_base_box_info().toString();
        const SERVICE_ID id = result.get_service_id();
        if (result.get_result_code() == RESULT_SUCCESS &&
            (id == SID_GET_DETAIL_BOX_INFORMATION || id == SID_GET_POLLINGBOX_INFORMATION))
            s += "\n" + record;
    } else if (auto* list = dynamic_cast<ResultInfo_BoxList*>(&result)) {
        s += " boxes " + std::to_string(list->get_box_count());
        for (const BoxListInfo& row : list->get_list()) s += "\n" + row.toString();
    } else if (auto* removed = dynamic_cast<ResultInfo_RemovedBoxList*>(&result)) {
        for (int i = 0; i < static_cast<int>(removed->get_error_box_count()); ++i)
            s += std::string(" ") + removed->get_box_no_at(i) + ":" + removed->get_result_code_at(i);
    } else if (auto* max = dynamic_cast<ResultInfo_Maxsize*>(&result)) {
        s += " max " + std::to_string(max->get_maxsize());
    } else if (auto* e = dynamic_cast<ResultInfo_Enum*>(&result)) {
        s += " enumeration " + std::to_string(e->get_enumeration());
    } else if (auto* picture = dynamic_cast<ImageResult*>(&result)) {
        s += std::string(" picture ") + picture->get_doc_info().get_name() + " " +
             std::to_string(picture->get_doc_info().get_data_size()) + " " +
             std::to_string(picture->get_image_type()) + " " +
             std::to_string(picture->get_image_size()) + " bytes";
        // Every byte is read, so that the sanitizers see a picture that is not all there.
        // (A stored-data file that went to disk has no bytes in memory.)
        unsigned sum = 0;
        for (unsigned i = 0; picture->get_image() && i < picture->get_image_size(); ++i)
            sum = sum * 31 + static_cast<unsigned char>(picture->get_image()[i]);
        s += " sum " + std::to_string(sum);
    } else if (auto* prepared = dynamic_cast<ResultInfo_DownloadPrepare*>(&result)) {
        s += " operation " + std::to_string(prepared->get_operation_id());
    } else if (auto* changed = dynamic_cast<ResultInfo_DocInfo*>(&result)) {
        // The box path and the record's name come of the request; the rest of the answer.
        s += " document";
        if (changed->has_doc_info()) s += "\n" + changed->get_doc_info().toString();
    } else if (auto* kept = dynamic_cast<ResultInfo_RemovedDocList*>(&result)) {
        s += std::string(" kept") + (kept->has_error() ? " refused" : "");
        for (int i = 0; i < static_cast<int>(kept->get_error_doc_count()); ++i)
            s += "\n" + kept->get_error_doc_at(i).toString();
    } else if (auto* users = dynamic_cast<ResultInfo_UserList*>(&result)) {
        s += " users " + std::to_string(users->get_user_count());
        for (const UserInfo& row : users->get_list()) s += "\n" + row.toString();
    } else if (auto* login = dynamic_cast<ResultInfo_LoginSystem*>(&result)) {
        // The token is a secret: its length and a checksum only, never its text.
        const std::string token = login->get_token();
        unsigned sum = 0;
        for (char c : token) sum = sum * 31 + static_cast<unsigned char>(c);
        s += " token of " + std::to_string(token.size()) + " sum " + std::to_string(sum) +
             " encode " + std::to_string(static_cast<int>(login->get_encode_type()));
    } else if (auto* status = dynamic_cast<ResultInfo_GetAuthenticationStatus*>(&result)) {
        s += " authentication " +
             std::to_string(static_cast<int>(status->get_authentication_status_type()));
    } else if (auto* bulk = dynamic_cast<ResultInfo_Maxtest*>(&result)) {
        s += " asked " + std::to_string(bulk->get_asked_count()) + " registered " +
             std::to_string(bulk->get_registered_count()) + " first refused " +
             std::to_string(bulk->get_first_refused_index()) + ":" +
             std::to_string(bulk->get_first_refusal_code());
    } else if (auto* docs = dynamic_cast<ResultInfo_DocList*>(&result)) {
        s += " documents " + std::to_string(docs->get_doc_count());
        for (int i = 0; i < static_cast<int>(docs->get_list().size()); ++i)
            s += "\n" + docs->get_info_at(i).toString();
    }
    return s;
}

/// Reads a target's result as a host would (every field, through summary), so that the
/// sanitizers see what the answers left in it; what libFuzzer expects a target to answer.
inline int read_result(const std::unique_ptr<corvane::ResultInfo>& result) {
    if (!result) return 0;
    volatile size_t sink = summary(*result).size();
    (void)sink;
    return 0;
}

}  // namespace corvane_fuzz

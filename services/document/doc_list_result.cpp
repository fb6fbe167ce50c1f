// ResultInfo_DocList: the documents of an enumeration, read page by page.
#include <corvane/doc_results.h>
#include <corvane/log.h>
#include <corvane/platform.h>

#include <utility>

#include "engine/call_frame.h"
#include "platform/sys.h"
#include "services/document/document_operations.h"
#include "services/document/document_wire.h"

namespace corvane {

namespace {
// While the device prepares a listing it answers "PREPARING_NOW"; it is asked again after
// this pause, at most this many times in a row (about a minute), and never after a stop.
constexpr long PREPARING_PAUSE_MSEC = 300;
constexpr int PREPARING_ANSWERS_MAX = 200;

using Entries = std::vector<qvboxinfo__BOX_USCOREDOCUMENT_USCOREENTRY>;

// The polling box's names go to the host in its code page; a user box's stay UTF-8.
std::string host_name(const std::string& utf8) {
    std::string out;
    if (utf8.empty() || platform::utf8_to_host(utf8, out)) return out;
    LogManager::log().puts(Log::WARN, "document name kept in UTF-8: no conversion to [%s]",
                           platform::get_host_code_page());
    return utf8;
}

void append_rows(struct soap* soap, const Entries& entries, bool polling,
                 ResultInfo_DocList& result) {
    // No reserve per page: an exact reserve would move every earlier row once a page, where
    // growth by push_back moves each a bounded number of times in all.
    ResultInfo_DocList::Rows& list = result.get_list();
    for (const qvboxinfo__BOX_USCOREDOCUMENT_USCOREENTRY& e : entries) {
        auto row = std::make_unique<UserDocInfo>();
        row->set_color_mode(wire::color_mode(e.form));
        row->set_name(polling ? host_name(e.common.name).c_str() : e.common.name.c_str());
        row->set_data_size(wire::count_value(e.data_USCOREsize));
        row->set_total_page(wire::count_value(e.common.page_USCOREcount));
        row->set_timestamp(wire::timestamp_text(e.common.register_USCOREdate).c_str());
        row->set_resolution(wire::resolution_text(soap, e.common.resolution));
        row->set_page_size(e.common.paper_USCOREsize.c_str());
        list.push_back(std::move(row));
    }
    result.set_doc_num(result.get_doc_count() + static_cast<unsigned>(entries.size()));
}

// The fetch loop of both kinds of box: one call per page until the device says it gave the
// last one. A failure keeps the rows of the pages before it; a stop ends the loop between
// pages and during the device's preparation.
template <class In, class Out, class Send>
int fetch(ResultInfo_DocList& result, RequestInfo& request, detail::Call& call,
          const char* operation, bool polling, Send send) {
    wire::DocumentExchange x(request, call);
    const int enumeration = wire::unsigned_param(request, "enumeration");
    int preparing = 0;
    for (;;) {
        In in;
        Out out;
        in.enumeration = enumeration;
        const int status = x.call(operation, out, [&](BoxInformationProxy& p, const char* url,
                                                      const char* action) {
            return send(p, url, action, &in);
        });
        const int device_result = wire::device_result(out.result);
        if (status != SOAP_OK) {
            x.fail(result, status, 0);
            return status;
        }
        if (device_result == PREPARING_NOW) {
            if (++preparing > PREPARING_ANSWERS_MAX ||
                call.client.abort_slot.wait_for_abort(PREPARING_PAUSE_MSEC)) {
                x.fail(result, status, device_result);
                return status;
            }
            x.release();
            continue;
        }
        preparing = 0;
        if (device_result != SUCCESS && device_result != ALL_GET_COMPLETE) {
            x.fail(result, status, device_result);
            return status;
        }
        append_rows(x.soap(), out.document_USCOREinformation, polling, result);
        // A "SUCCESS" page without rows has nothing after it either: asking again would never
        // end against a device that keeps answering so.
        if (device_result == ALL_GET_COMPLETE || out.document_USCOREinformation.empty())
            return status;
        if (call.client.abort_slot.wait_for_abort(0)) {  // stopping: no further page
            x.fail(result, status, device_result);
            return status;
        }
        x.release();
    }
}

}  // namespace

ResultInfo_DocList::~ResultInfo_DocList() = default;

void ResultInfo_DocList::add_doc_info(std::unique_ptr<BaseDocInfo> info) {
    if (info) list_.push_back(std::move(info));
}

void ResultInfo_DocList::load_xml(XmlNode) {}

void ResultInfo_DocList::load_xml2(XmlNode element, RequestInfo& request) {
    if (!element) detail::perform_exchange(*this, request);
}

int document::ReqRes_get_document_information(ResultInfo& base, RequestInfo& request,
                                              detail::Call& call) {
    using In = _qvboxinfo__get_USCOREdocument_USCOREinformationRequest;
    using Out = _qvboxinfo__get_USCOREdocument_USCOREinformationResponse;
    return fetch<In, Out>(static_cast<ResultInfo_DocList&>(base), request, call,
                          "get_document_information", false,
                          [](BoxInformationProxy& p, const char* url, const char* action, In* in) {
                              return p.send_get_USCOREdocument_USCOREinformation(url, action, in);
                          });
}

int document::ReqRes_get_pollingbox_document_information(ResultInfo& base, RequestInfo& request,
                                                         detail::Call& call) {
    using In = _qvboxinfo__get_USCOREpollingbox_USCOREdocument_USCOREinformationRequest;
    using Out = _qvboxinfo__get_USCOREpollingbox_USCOREdocument_USCOREinformationResponse;
    auto& result = static_cast<ResultInfo_DocList&>(base);
    result.set_box_path(BoxPath(BOX_TYPE_FAX_POLLING, nullptr));
    return fetch<In, Out>(result, request, call, "get_pollingbox_document_information", true,
                          [](BoxInformationProxy& p, const char* url, const char* action, In* in) {
                              return p.send_get_USCOREpollingbox_USCOREdocument_USCOREinformation(
                                  url, action, in);
                          });
}

}  // namespace corvane

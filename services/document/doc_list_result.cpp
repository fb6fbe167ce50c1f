// ResultInfo_DocList: the documents of an enumeration, read page by page.
#include <corvane/doc_results.h>
#include <corvane/log.h>
#include <corvane/platform.h>

#include <utility>

#include "engine/call_frame.h"
#include "legacy/legacy_root.h"
#include "platform/sys.h"
#include "services/document/document_operations.h"
#include "services/document/document_wire.h"

namespace corvane {

namespace {

using Entries = std::vector<qvboxinfo__BOX_USCOREDOCUMENT_USCOREENTRY>;

// What the log shows of a device's text: a short start, no character that could begin a line.
std::string shown(const std::string* text) {
    constexpr size_t SHOWN_MAX = 64;
    std::string out = text ? text->substr(0, SHOWN_MAX) : std::string();
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    return text && text->size() > SHOWN_MAX ? out + "..." : out;
}

// Appends the rows of one page; false, with nothing appended, when an entry is unreadable.
bool append_rows(const Entries& entries, bool polling, const char* operation,
                 ResultInfo_DocList& result) {
    std::vector<wire::DocumentCodes> codes(entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
        if (!wire::read_document_codes(entries[i], operation, codes[i])) return false;
    // No reserve per page: an exact reserve would move every earlier row once a page, where
    // growth by push_back moves each a bounded number of times in all.
    ResultInfo_DocList::Rows& list = result.get_list();
    for (size_t i = 0; i < entries.size(); ++i) {
        const qvboxinfo__BOX_USCOREDOCUMENT_USCOREENTRY& e = entries[i];
        auto row = std::make_unique<UserDocInfo>();
        row->set_color_mode(wire::color_mode(codes[i].form));
        // The polling box's names go to the host in its code page; a user box's stay UTF-8.
        row->set_name(polling ? wire::host_name(e.common.name).c_str() : e.common.name.c_str());
        row->set_data_size(wire::count_value(e.data_USCOREsize));
        row->set_total_page(wire::count_value(e.common.page_USCOREcount));
        row->set_timestamp(wire::timestamp_text(e.common.register_USCOREdate).c_str());
        row->set_resolution(wire::resolution_text(codes[i].resolution));
        row->set_page_size(e.common.paper_USCOREsize.c_str());
        list.push_back(std::move(row));
    }
    result.set_doc_num(result.get_doc_count() + static_cast<unsigned>(entries.size()));
    return true;
}

// The fetch loop of both kinds of box: one call per page until the device says it gave the
// last one, within the listing bounds. A failure keeps the rows of the pages before it; a stop
// ends the loop between pages and during the device's preparation.
template <class In, class Out, class Send>
int fetch(ResultInfo_DocList& result, RequestInfo& request, detail::Call& call,
          const char* operation, bool polling, Send send) {
    wire::DocumentExchange x(request, call);
    const int enumeration = wire::unsigned_param(request, "enumeration");
    int preparing = 0;
    int pages = 0;
    for (;;) {
        In in;
        Out out;
        in.enumeration = enumeration;
        const int sent = x.call(operation, out, [&](BoxInformationProxy& p, const char* url,
                                                    const char* action) {
            return send(p, url, action, &in);
        });
        wire::AnswerReader answer(x, sent, operation);
        const int device_result = answer.result(out.result);
        int status = answer.status();
        switch (x.page(result, status, device_result, preparing)) {
        case wire::Page::END: return status;
        case wire::Page::AGAIN: continue;
        case wire::Page::ROWS: break;
        }
        if (x.past_listing_bounds(result, status, pages, result.get_list().size(),
                                  out.document_USCOREinformation.size(), "ResultInfo_DocList"))
            return status;
        if (!append_rows(out.document_USCOREinformation, polling, operation, result)) {
            status = SOAP_TYPE;  // an unreadable entry: the page is not read in part
            x.fail(result, status, 0);
            return status;
        }
        // A "SUCCESS" page without rows has nothing after it either: asking again would never
        // end against a device that keeps answering so.
        if (device_result == ALL_GET_COMPLETE || out.document_USCOREinformation.empty())
            return status;
        if (x.stopping(result, status, device_result)) return status;  // no further page
        x.release();
    }
}

}  // namespace

bool wire::read_document_codes(const qvboxinfo__BOX_USCOREDOCUMENT_USCOREENTRY& entry,
                               const char* operation, DocumentCodes& codes) {
    const struct {
        const char* name;
        const std::string* text;
        const char* const* table;
        int count;
        int& code;
    } elements[] = {
        {"resolution", entry.common.resolution, detail::RESOLUTION_TEXTS,
         static_cast<int>(sizeof detail::RESOLUTION_TEXTS / sizeof detail::RESOLUTION_TEXTS[0]),
         codes.resolution},
        {"form", entry.form, detail::DOCUMENT_FORM_TEXTS,
         static_cast<int>(sizeof detail::DOCUMENT_FORM_TEXTS / sizeof detail::DOCUMENT_FORM_TEXTS[0]),
         codes.form},
    };
    for (const auto& e : elements) {
        e.code = 0;
        if (!e.text) continue;
        if (!detail::read_wire_code(e.table, e.count, e.text->c_str(), e.code)) {
            LogManager::log().puts(Log::ERR,
                                   "Unreadable answer to %s: %s [%s] is neither a text of its "
                                   "enumeration nor a decimal code",
                                   operation, e.name, shown(e.text).c_str());
            return false;
        }
    }
    return true;
}

ResultInfo_DocList::~ResultInfo_DocList() = default;

void ResultInfo_DocList::add_doc_info(std::unique_ptr<BaseDocInfo> info) {
    if (info) list_.push_back(std::move(info));
}

void ResultInfo_DocList::load_xml(XmlNode element) {
    // Each row is a document's information element, read as a document answer is; the rows of
    // a fax box's listing (confidential reception or polling) are fax records, whose fax fields
    // come from the row's simple children.
    const bool fax =
        get_box_type() == BOX_TYPE_FAX_CONFIDENTIAL_RX || get_box_type() == BOX_TYPE_FAX_POLLING;
    legacy::each_row(
        *this, "ResultInfo_DocList", element, "DOC_INFO_LIST",
        [this, fax](XmlNode c) {
            std::unique_ptr<BaseDocInfo> row;
            if (fax)
                row = std::make_unique<FaxDocInfo>();
            else
                row = std::make_unique<UserDocInfo>();
            row->set_attributes2(c);
            if (fax) row->set_attributes(c);
            list_.push_back(std::move(row));
            ++doc_num_;
        },
        "information", "document_information");
}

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

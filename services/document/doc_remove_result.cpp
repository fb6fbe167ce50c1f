// ResultInfo_RemovedDocList: the removal of documents from a user or fax confidential-reception
// box or from the polling box, with one row per document the device kept.
#include <corvane/doc_results.h>
#include <corvane/log.h>

#include "engine/call_frame.h"
#include "legacy/legacy_root.h"
#include "services/document/document_operations.h"
#include "services/document/document_wire.h"

namespace corvane {

namespace {

using ErrorRows = std::vector<qvboxinfo__DOCUMENT_USCOREERROR_USCOREINFORMATION_USCOREENTRY>;

// How the names of the device's error rows reach the host.
enum class RowNames {
    AS_RECEIVED,  // the names the host sent, unchanged, come back unchanged
    HOST,         // converted to the host's code page
};

qvboxinfo__BOX_USCOREIDENTIFICATION_USCOREINFORMATION_USCOREENTRY identification(
    wire::DocumentExchange& x, const RequestInfo& request) {
    qvboxinfo__BOX_USCOREIDENTIFICATION_USCOREINFORMATION_USCOREENTRY id;
    id.soap_default(x.soap());
    const SoapParam* p = request.get_param_count() > 0 ? &request.get_param(0) : nullptr;
    // The call checked the box type: "USER" or "FAX_CONFIDENTIAL_RX".
    id.type = wire::box_type(x, wire::child_value(p, 0));
    id.number = wire::child_int(p, 1);
    id.password = x.text(wire::child_value(p, 2));  // always sent, empty for a box without one
    return id;
}

// The outcome of every removal: "SUCCESS" removed everything named, "INDIVIDUAL_ERROR" all but
// the documents of the rows. Both name the request's box; anything else is a failure, and
// has_error tells an answer of the device from an exchange that failed on the way.
int accept_removal(wire::DocumentExchange& x, ResultInfo_RemovedDocList& result,
                   RequestInfo& request, int sent, const char* operation, std::string*& out_result,
                   ErrorRows& rows, bool polling, RowNames names) {
    result.set_has_error(false);
    wire::BoxAnswerReader answer(x, sent, operation);
    const int device_result = answer.result(out_result);
    for (auto& row : rows) answer.read(row);
    const int status = answer.status();
    const bool removed = x.accept(result, status, device_result);
    if (status != SOAP_OK) return status;  // no answer: nothing was refused document by document
    if (removed || device_result == INDIVIDUAL_ERROR) {
        BoxPath path;
        path.set_box_base_info2(request, 0, polling ? 0 : 1);
        result.set_box_path(path);
    }
    if (removed) return status;
    result.set_has_error(true);
    if (device_result != INDIVIDUAL_ERROR) return status;
    for (const auto& e : rows) {
        DocRemoveResult row;
        row.error_code = std::to_string(wire::read_code(detail::RESULT_TEXTS, *e.result));
        row.doc_name = names == RowNames::HOST ? wire::host_name(e.document_USCOREname)
                                               : e.document_USCOREname;
        result.add_error_doc(std::move(row));
    }
    return status;
}

}  // namespace

ResultInfo_RemovedDocList::~ResultInfo_RemovedDocList() = default;

void ResultInfo_RemovedDocList::load_xml(XmlNode element) {
    XmlNode root =
        legacy::check_root(*this, "ResultInfo_RemovedDocList", element, "delete_documentResponse");
    if (!root) return;
    for (XmlNode c = root.first_child(); c; c = c.next_sibling()) {
        if (!c.is_element() || c.local_name() != "error_information") continue;
        DocRemoveResult row;
        XmlNode name = c.child("document_name");
        XmlNode code = c.child("result");
        row.doc_name = name ? name.text() : std::string();
        row.error_code = std::to_string(code ? result_code_type_is(code.text()) : 0);
        add_error_doc(std::move(row));
    }
    has_error_ = !rows_.empty();
}

void ResultInfo_RemovedDocList::load_xml2(XmlNode element, RequestInfo& request) {
    if (!element) detail::perform_exchange(*this, request);
}

int document::ReqRes_delete_document(ResultInfo& base, RequestInfo& request, detail::Call& call) {
    auto& result = static_cast<ResultInfo_RemovedDocList&>(base);
    wire::DocumentExchange x(request, call);
    _qvboxinfo__delete_USCOREdocumentRequest in;
    _qvboxinfo__delete_USCOREdocumentResponse out;
    in.identification_USCOREinformation = identification(x, request);
    // The names after the box go as the host gave them, which is as the listing gives them:
    // UTF-8. A name that is no UTF-8 cannot be one the device listed; it is the host's code
    // page, and goes converted, rather than as bytes the device would read as other letters.
    std::vector<std::pair<std::string, std::string>> converted;  // wire name, host name
    for (int i = 1; i < request.get_param_count(); ++i) {
        const std::string& name = request.get_param(i).value;
        if (wire::is_utf8(name)) {
            in.name.push_back(name);
        } else {
            in.name.push_back(wire::utf8_name(name));
            converted.emplace_back(in.name.back(), name);
        }
    }
    const int sent = x.call("delete_document", out,
                            [&](BoxInformationProxy& p, const char* url, const char* action) {
                                return p.send_delete_USCOREdocument(url, action, &in);
                            });
    const int status = accept_removal(x, result, request, sent, "delete_document", out.result,
                                      out.error_USCOREinformation, false, RowNames::AS_RECEIVED);
    // A kept document the host named in its code page is reported by that name.
    for (unsigned i = 0; i < result.get_error_doc_count(); ++i) {
        DocRemoveResult& row = result.get_error_doc_at(static_cast<int>(i));
        for (const auto& c : converted)
            if (row.doc_name == c.first) row.doc_name = c.second;
    }
    return status;
}

int document::ReqRes_delete_all_document(ResultInfo& base, RequestInfo& request,
                                         detail::Call& call) {
    auto& result = static_cast<ResultInfo_RemovedDocList&>(base);
    wire::DocumentExchange x(request, call);
    _qvboxinfo__delete_USCOREall_USCOREdocumentRequest in;
    _qvboxinfo__delete_USCOREall_USCOREdocumentResponse out;
    in.identification_USCOREinformation = identification(x, request);
    const int sent = x.call("delete_all_document", out,
                            [&](BoxInformationProxy& p, const char* url, const char* action) {
                                return p.send_delete_USCOREall_USCOREdocument(url, action, &in);
                            });
    return accept_removal(x, result, request, sent, "delete_all_document", out.result,
                          out.error_USCOREinformation, false, RowNames::HOST);
}

int document::ReqRes_delete_pollingbox_document(ResultInfo& base, RequestInfo& request,
                                                detail::Call& call) {
    auto& result = static_cast<ResultInfo_RemovedDocList&>(base);
    wire::DocumentExchange x(request, call);
    _qvboxinfo__delete_USCOREpollingbox_USCOREdocumentRequest in;
    _qvboxinfo__delete_USCOREpollingbox_USCOREdocumentResponse out;
    // Every parameter is a name, in the host's code page.
    for (int i = 0; i < request.get_param_count(); ++i)
        in.name.push_back(wire::utf8_name(request.get_param(i).value));
    const int sent = x.call("delete_pollingbox_document", out,
                            [&](BoxInformationProxy& p, const char* url, const char* action) {
                                return p.send_delete_USCOREpollingbox_USCOREdocument(url, action, &in);
                            });
    return accept_removal(x, result, request, sent, "delete_pollingbox_document", out.result,
                          out.error_USCOREinformation, true, RowNames::HOST);
}

int document::ReqRes_delete_all_pollingbox_document(ResultInfo& base, RequestInfo& request,
                                                    detail::Call& call) {
    auto& result = static_cast<ResultInfo_RemovedDocList&>(base);
    wire::DocumentExchange x(request, call);
    _qvboxinfo__delete_USCOREall_USCOREpollingbox_USCOREdocumentRequest in;
    _qvboxinfo__delete_USCOREall_USCOREpollingbox_USCOREdocumentResponse out;
    const int sent = x.call(
        "delete_all_pollingbox_document", out,
        [&](BoxInformationProxy& p, const char* url, const char* action) {
            return p.send_delete_USCOREall_USCOREpollingbox_USCOREdocument(url, action, &in);
        });
    return accept_removal(x, result, request, sent, "delete_all_pollingbox_document", out.result,
                          out.error_USCOREinformation, true, RowNames::HOST);
}

}  // namespace corvane

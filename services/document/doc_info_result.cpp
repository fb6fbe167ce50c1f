// ResultInfo_DocInfo: one document of one box, and the rename of a document, whose result is
// prepared from the request.
#include <corvane/doc_results.h>
#include <corvane/log.h>

#include "engine/call_frame.h"
#include "legacy/legacy_root.h"
#include "services/document/document_operations.h"
#include "services/document/document_wire.h"

namespace corvane {

namespace {

// A copy of the same kind: a UserDocInfo stays one, any other record becomes a FaxDocInfo.
std::unique_ptr<BaseDocInfo> copy_of(const BaseDocInfo& info) {
    if (auto* user = dynamic_cast<const UserDocInfo*>(&info))
        return std::make_unique<UserDocInfo>(*user);
    if (auto* fax = dynamic_cast<const FaxDocInfo*>(&info))
        return std::make_unique<FaxDocInfo>(*fax);
    auto fax = std::make_unique<FaxDocInfo>();
    static_cast<BaseDocInfo&>(*fax) = info;
    return fax;
}

// The current and the new name of a rename, as the host gave them.
struct Rename {
    std::string now, next;
};
Rename rename_of(const RequestInfo& request) {
    const SoapParam* update = request.get_param("documentupdate_information");
    return {wire::child_value(update, 0), wire::child_value(update, 1)};
}

qvboxinfo__BOX_USCOREDOCUMENT_USCOREUPDATE_USCOREINFORMATION_USCOREENTRY update_entry(
    wire::DocumentExchange& x, const Rename& rename) {
    qvboxinfo__BOX_USCOREDOCUMENT_USCOREUPDATE_USCOREINFORMATION_USCOREENTRY e;
    e.soap_default(x.soap());
    e.now = wire::utf8_name(rename.now);
    e.new_ = wire::utf8_name(rename.next);
    return e;
}

}  // namespace

ResultInfo_DocInfo::ResultInfo_DocInfo(const ResultInfo_DocInfo& other)
    : ResultInfo(other), box_path_(other.box_path_),
      doc_info_(other.doc_info_ ? copy_of(*other.doc_info_) : nullptr) {}

ResultInfo_DocInfo& ResultInfo_DocInfo::operator=(const ResultInfo_DocInfo& other) {
    if (this == &other) return *this;
    ResultInfo::operator=(other);
    box_path_ = other.box_path_;
    doc_info_ = other.doc_info_ ? copy_of(*other.doc_info_) : nullptr;
    return *this;
}

ResultInfo_DocInfo::~ResultInfo_DocInfo() = default;

const BaseDocInfo& ResultInfo_DocInfo::get_doc_info() const {
    static const UserDocInfo none;
    if (doc_info_) return *doc_info_;
    return none;
}

void ResultInfo_DocInfo::set_doc_info(const BaseDocInfo& info) { doc_info_ = copy_of(info); }

void ResultInfo_DocInfo::set_docname(const char* name) {
    if (doc_info_) doc_info_->set_name(name);
}
void ResultInfo_DocInfo::set_page_count(unsigned count) {
    if (doc_info_) doc_info_->set_total_page(count);
}
void ResultInfo_DocInfo::set_resolution(const char* resolution) {
    if (doc_info_) doc_info_->set_resolution(resolution);
}
void ResultInfo_DocInfo::set_data_size(unsigned size) {
    if (doc_info_) doc_info_->set_data_size(size);
}
void ResultInfo_DocInfo::set_final_modify_date(const char* date) {
    if (doc_info_) doc_info_->set_timestamp(date);
}

void ResultInfo_DocInfo::load_xml(XmlNode element) {
    XmlNode root = legacy::check_root(*this, "ResultInfo_DocInfo", element,
                                      "get_document_informationResponse");
    if (!root) return;
    if (!doc_info_) doc_info_ = std::make_unique<UserDocInfo>();
    doc_info_->set_attributes2(root);
}

void ResultInfo_DocInfo::load_xml2(XmlNode element, RequestInfo& request) {
    if (!element) detail::perform_exchange(*this, request);
}

int document::ReqRes_update_document_information(ResultInfo& base, RequestInfo& request,
                                                 detail::Call& call) {
    auto& result = static_cast<ResultInfo_DocInfo&>(base);
    const SoapParam* id = request.get_param("identification_information");
    const Rename rename = rename_of(request);
    // The record is the renamed document as the host named it; the call checked the box type.
    const bool fax = wire::child_value(id, 0) == detail::BOX_TYPE_TEXTS[detail::WIRE_BOX_FAX_CONFIDENTIAL_RX];
    std::unique_ptr<BaseDocInfo> record;
    if (fax) record = std::make_unique<FaxDocInfo>();
    else record = std::make_unique<UserDocInfo>();
    record->set_name(rename.next.c_str());
    result.set_doc_info(std::move(record));
    result.set_box_path(BoxPath(fax ? BOX_TYPE_FAX_CONFIDENTIAL_RX : BOX_TYPE_USER,
                                wire::child_value(id, 1).c_str()));

    wire::DocumentExchange x(request, call);
    _qvboxinfo__update_USCOREdocument_USCOREinformationRequest in;
    _qvboxinfo__update_USCOREdocument_USCOREinformationResponse out;
    in.identification_USCOREinformation.type = wire::box_type(x, wire::child_value(id, 0));
    in.identification_USCOREinformation.number = wire::child_int(id, 1);
    // Always sent, empty for a box without one.
    in.identification_USCOREinformation.password = x.text(wire::child_value(id, 2));
    in.document_USCOREupdate_USCOREinformation.push_back(update_entry(x, rename));
    const int sent = x.call("update_document_information", out,
                            [&](BoxInformationProxy& p, const char* url, const char* action) {
                                return p.send_update_USCOREdocument_USCOREinformation(url, action, &in);
                            });
    // Only the result counts: the device's rows name the documents it did not rename, the
    // result has no place for them, and INDIVIDUAL_ERROR fails like any other refusal.
    return wire::accept_result(x, result, sent, "update_document_information", out);
}

int document::ReqRes_update_pollingbox_document_information(ResultInfo& base,
                                                            RequestInfo& request,
                                                            detail::Call& call) {
    auto& result = static_cast<ResultInfo_DocInfo&>(base);
    const Rename rename = rename_of(request);
    auto record = std::make_unique<FaxDocInfo>();
    record->set_name(rename.next.c_str());
    result.set_doc_info(std::move(record));
    result.set_box_path(BoxPath(BOX_TYPE_FAX_POLLING, nullptr));

    // The polling box is the only one of its kind: the message names no box.
    wire::DocumentExchange x(request, call);
    _qvboxinfo__update_USCOREpollingbox_USCOREdocument_USCOREinformationRequest in;
    _qvboxinfo__update_USCOREpollingbox_USCOREdocument_USCOREinformationResponse out;
    in.document_USCOREupdate_USCOREinformation.push_back(update_entry(x, rename));
    const int sent = x.call(
        "update_pollingbox_document_information", out,
        [&](BoxInformationProxy& p, const char* url, const char* action) {
            return p.send_update_USCOREpollingbox_USCOREdocument_USCOREinformation(url, action, &in);
        });
    return wire::accept_result(x, result, sent, "update_pollingbox_document_information", out);
}

}  // namespace corvane

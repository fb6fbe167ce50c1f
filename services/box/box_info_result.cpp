#include <corvane/box_results.h>
#include <corvane/log.h>

#include <cstdlib>

#include "core/call_frame.h"
#include "services/box/box_wire.h"
#include "soapBoxInformationProxy.h"

namespace corvane {

namespace {
bool is_box_with_settings(BOX_TYPE t) {
    return t == BOX_TYPE_USER || t == BOX_TYPE_FAX_CONFIDENTIAL_RX;
}

std::unique_ptr<BaseBoxInfo> copy_record(const BaseBoxInfo* r) {
    if (!r) return nullptr;
    if (auto* fax = dynamic_cast<const FaxSendBoxInfo*>(r))
        return std::make_unique<FaxSendBoxInfo>(*fax);
    return std::make_unique<BoxInfo>(static_cast<const BoxInfo&>(*r));
}

const BoxInfo& empty_box_info() {
    static const BoxInfo empty;
    return empty;
}
}  // namespace

ResultInfo_BoxInfo::ResultInfo_BoxInfo(const RequestInfo& request, RESULT_CODE code)
    : ResultInfo(request, code) {}

ResultInfo_BoxInfo::ResultInfo_BoxInfo(const ResultInfo_BoxInfo& other)
    : ResultInfo(other), record_(copy_record(other.record_.get())) {}

ResultInfo_BoxInfo& ResultInfo_BoxInfo::operator=(const ResultInfo_BoxInfo& other) {
    if (this != &other) {
        ResultInfo::operator=(other);
        record_ = copy_record(other.record_.get());
    }
    return *this;
}

ResultInfo_BoxInfo::~ResultInfo_BoxInfo() = default;

const BaseBoxInfo& ResultInfo_BoxInfo::get_base_box_info() const {
    if (record_) return *record_;
    return empty_box_info();
}

BOX_TYPE ResultInfo_BoxInfo::get_box_type() const {
    return record_ ? record_->get_type() : BOX_TYPE_UNKNOWN;
}

BoxInfo* ResultInfo_BoxInfo::box_info() {
    if (!record_ || !is_box_with_settings(record_->get_type())) return nullptr;
    return dynamic_cast<BoxInfo*>(record_.get());
}

void ResultInfo_BoxInfo::set_boxtype(const std::string& type) {
    if (!record_) return;
    BOX_TYPE t = BOX_TYPE_UNKNOWN;
    if (type == "USER") t = BOX_TYPE_USER;
    else if (type == "FAX_CONFIDENTIAL_RX") t = BOX_TYPE_FAX_CONFIDENTIAL_RX;
    else if (type == "FAX_POLLING") t = BOX_TYPE_FAX_POLLING;
    record_->set_type(t);
}

void ResultInfo_BoxInfo::set_boxnumber(const char* number) {
    if (record_) record_->set_no(number ? number : "");
}

void ResultInfo_BoxInfo::set_boxname(const char* name) {
    if (BoxInfo* b = box_info()) b->set_name(name);
}
void ResultInfo_BoxInfo::set_boxowner(const char* owner) {
    if (BoxInfo* b = box_info()) b->set_owner_id(owner);
}
void ResultInfo_BoxInfo::set_boxpass(const char* pass) {
    if (BoxInfo* b = box_info()) b->set_pass(pass);
}
void ResultInfo_BoxInfo::set_quota(unsigned quota) {
    if (BoxInfo* b = box_info()) b->set_disk_quota(quota);
}
void ResultInfo_BoxInfo::set_amount(unsigned amount) {
    if (BoxInfo* b = box_info()) b->set_amount_of_use(amount);
}
void ResultInfo_BoxInfo::set_preservation_period(unsigned period) {
    if (BoxInfo* b = box_info()) b->set_preservation_period(period);
}

void ResultInfo_BoxInfo::set_boxpermission_setting(const std::string& setting) {
    if (BoxInfo* b = box_info())
        b->set_security_mode(setting == "PRIVATE"  ? SECURITY_MODE_PRIVATE
                             : setting == "SHARED" ? SECURITY_MODE_SHARED
                                                   : SECURITY_MODE_UNKNOWN);
}

void ResultInfo_BoxInfo::set_boxowner_type(const std::string& type) {
    if (BoxInfo* b = box_info())
        b->set_owner_type(type == "LOCAL_USER"     ? OWNER_TYPE_LOCAL_USER
                          : type == "NETWORK_USER" ? OWNER_TYPE_NETWORK_USER
                                                   : OWNER_TYPE_UNKNOWN);
}

void ResultInfo_BoxInfo::set_boxdelete_setting(const std::string& setting) {
    if (!record_) return;
    if (BoxInfo* b = box_info()) {
        if (setting == "ON") b->set_preservation_period(1);
    } else if (auto* fax = dynamic_cast<FaxSendBoxInfo*>(record_.get())) {
        fax->set_auto_delete(setting == "ON");
    }
}

void ResultInfo_BoxInfo::set_overwrite_setting(const std::string& setting) {
    if (!record_) return;
    if (BoxInfo* b = box_info()) b->set_overwrite(setting == "ON");
    else if (auto* fax = dynamic_cast<FaxSendBoxInfo*>(record_.get()))
        fax->set_overwrite_faxsend(setting == "ON");
}

void ResultInfo_BoxInfo::load_xml(XmlNode) {}

void ResultInfo_BoxInfo::load_xml2(XmlNode element, RequestInfo& request) {
    if (element) return;
    int status = 0;
    switch (request.get_service_id()) {
    case SID_GET_DETAIL_BOX_INFORMATION: {
        // The record starts as what was asked, so the host sees it even without an answer.
        record_ = std::make_unique<BoxInfo>();
        const SoapParam* id = request.get_param("identification_information");
        if (id && id->get_array().size() >= 3) {
            set_boxtype(id->get_child(0).value);
            set_boxnumber(id->get_child(1).value.c_str());
            set_boxpass(id->get_child(2).value.c_str());
        }
        status = ReqRes_get_detail_box_information(request);
        break;
    }
    default:
        set_result_code(RESULT_INVALID_RESPONSE, 2, "Root node is NULL");
        return;
    }
    detail::complete_exchange(*this, status);
}

int ResultInfo_BoxInfo::ReqRes_get_detail_box_information(RequestInfo& request) {
    detail::CallFrame frame(request);
    BoxInformationProxy proxy(frame.soap());
    _qvboxinfo__get_USCOREdetail_USCOREbox_USCOREinformationRequest in;
    _qvboxinfo__get_USCOREdetail_USCOREbox_USCOREinformationResponse out;
    const SoapParam* id = request.get_param("identification_information");
    qvboxinfo__BOX_USCOREIDENTIFICATION_USCOREINFORMATION_USCOREENTRY entry;
    entry.soap = frame.soap();
    entry.password = nullptr;
    if (id && id->get_array().size() >= 3) {
        entry.type = wire::box_type(id->get_child(0).value);
        entry.number = std::atoi(id->get_child(1).value.c_str());
        entry.password = soap_new_std__string(frame.soap());
        *entry.password = id->get_child(2).value;
    }
    in.identification_USCOREinformation.push_back(entry);
    frame.prepare();
    int status = proxy.get_USCOREdetail_USCOREbox_USCOREinformation(
        frame.endpoint(), frame.action("get_detail_box_information"), &in, out);
    frame.log_received();
    if (status != SOAP_OK || out.result != qvboxinfo__RESULT_USCORECODE_USCORETYPE__SUCCESS ||
        out.detail_USCOREinformation.empty()) {
        frame.fail(*this, status == SOAP_OK ? static_cast<int>(out.result) : 0);
        return status;
    }
    const qvboxinfo__BOX_USCOREINFORMATION_USCOREENTRY& d = out.detail_USCOREinformation.front();
    if (d.common.type) set_boxtype(wire::box_type_text(*d.common.type));
    if (d.quota_USCOREsize) set_quota(static_cast<unsigned>(*d.quota_USCOREsize));
    if (d.auto_USCOREdocument_USCOREdelete) set_boxdelete_setting(wire::on_off_text(*d.auto_USCOREdocument_USCOREdelete));
    if (d.storage_USCOREperiod) set_preservation_period(static_cast<unsigned>(*d.storage_USCOREperiod));
    if (d.over_USCOREwrite) set_overwrite_setting(wire::on_off_text(*d.over_USCOREwrite));
    if (d.used_USCOREsize) set_amount(static_cast<unsigned>(*d.used_USCOREsize));
    if (d.password) set_boxpass(d.password->c_str());
    if (d.common.number) set_boxnumber(std::to_string(*d.common.number).c_str());
    set_boxname(d.common.name.c_str());  // passed on as the device sent it, in UTF-8
    if (d.common.owner) set_boxowner(d.common.owner->c_str());
    if (d.common.owner_USCOREtype) set_boxowner_type(wire::owner_type_text(*d.common.owner_USCOREtype));
    if (d.common.permission_USCOREsetting)
        set_boxpermission_setting(wire::permission_text(*d.common.permission_USCOREsetting));
    return status;
}

}  // namespace corvane

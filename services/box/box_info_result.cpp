#include <corvane/box_results.h>
#include <corvane/soap_const.h>
#include <corvane/log.h>

#include <cstdlib>

#include "core/operation.h"
#include "engine/call_frame.h"
#include "legacy/legacy_root.h"
#include "services/box/box_operations.h"
#include "platform/sys.h"
#include "services/box/box_wire.h"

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

bool is_on(const std::string& setting) {
    return detail::code_of_text(detail::ON_OFF_TEXTS, setting.c_str()) == detail::WIRE_ON;
}

// Quota, delete, storage and over-write settings exist only for user boxes.
bool is_user_box(const std::string& type) {
    return detail::code_of_text(detail::BOX_TYPE_TEXTS, type.c_str()) == detail::WIRE_BOX_USER;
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
    // Any text outside the table, the empty one included, is BOX_TYPE_UNKNOWN.
    if (record_) record_->set_type(SoapConst::get_box_type(type.c_str()));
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
        b->set_security_mode(SoapConst::get_security_mode(setting.c_str()));
}

void ResultInfo_BoxInfo::set_boxowner_type(const std::string& type) {
    if (BoxInfo* b = box_info())
        b->set_owner_type(SoapConst::get_owner_type(type.c_str()));
}

void ResultInfo_BoxInfo::set_boxdelete_setting(const std::string& setting) {
    if (!record_) return;
    if (BoxInfo* b = box_info()) {
        if (is_on(setting)) b->set_preservation_period(1);
    } else if (auto* fax = dynamic_cast<FaxSendBoxInfo*>(record_.get())) {
        fax->set_auto_delete(is_on(setting));
    }
}

void ResultInfo_BoxInfo::set_overwrite_setting(const std::string& setting) {
    if (!record_) return;
    if (BoxInfo* b = box_info()) b->set_overwrite(is_on(setting));
    else if (auto* fax = dynamic_cast<FaxSendBoxInfo*>(record_.get()))
        fax->set_overwrite_faxsend(is_on(setting));
}

void ResultInfo_BoxInfo::load_xml(XmlNode element) {
    XmlNode root = legacy::check_root(*this, "ResultInfo_BoxInfo", element, "BOX_INFO");
    if (!root) return;
    if (detail::operation(get_service_id()).flags & detail::OP_POLLING_BOX) {
        auto polling = std::make_unique<FaxSendBoxInfo>();
        polling->set_type(BOX_TYPE_FAX_POLLING);  // the polling box carries no identification
        polling->set_attributes(root);
        record_ = std::move(polling);
        return;
    }
    auto box = std::make_unique<BoxInfo>();
    for (XmlNode c = root.first_child(); c; c = c.next_sibling())
        if (c.local_name() == "BoxBaseInfo") box->set_box_base_info(c);
    box->set_attributes(root);
    record_ = std::move(box);
}

namespace {
unsigned to_unsigned(const std::string& text) {
    return static_cast<unsigned>(std::strtoul(text.c_str(), nullptr, 10));
}
}  // namespace

// The record starts as what was asked, so that the host sees it even when the device answers
// nothing more. The type comes first: most setters act only on user and fax boxes.
namespace {

void fill_common(ResultInfo_BoxInfo& r, const SoapParam* common) {
    using wire::child_value;
    r.set_boxname(child_value(common, 1).c_str());
    r.set_boxowner(child_value(common, 2).c_str());
    r.set_boxowner_type(child_value(common, 3));
    r.set_boxpermission_setting(child_value(common, 4));
    r.set_boxnumber(child_value(common, 0).c_str());
}

// A delete setting "ON" gives period 1 until the period itself follows.
void fill_settings(ResultInfo_BoxInfo& r, const SoapParam* info) {
    using wire::child_value;
    r.set_boxdelete_setting(child_value(info, 2));
    r.set_overwrite_setting(child_value(info, 4));
    r.set_quota(to_unsigned(child_value(info, 1)));
    r.set_preservation_period(to_unsigned(child_value(info, 3)));
}

}  // namespace

void ResultInfo_BoxInfo::load_xml2(XmlNode element, RequestInfo& request) {
    if (!element && !detail::perform_exchange(*this, request))
        set_result_code(RESULT_INVALID_RESPONSE, 2, "Root node is NULL");
}

namespace {

using InformationEntry = qvboxinfo__BOX_USCOREINFORMATION_USCOREENTRY;

// The information entry of a creation or modification from its "information" parameter.
InformationEntry information_entry(wire::BoxExchange& x, const SoapParam* info,
                                   const std::string& name_utf8, bool number_always,
                                   const std::string& type_text, bool user_settings) {
    using wire::child;
    using wire::child_value;
    const SoapParam* common = child(info, 0);
    InformationEntry entry;
    entry.soap_default(x.soap());
    const int number = wire::child_int(common, 0);
    if (number_always || number > 0) entry.common.number = x.value(number);
    entry.common.name = name_utf8;
    entry.common.owner = x.text(child_value(common, 2));
    entry.common.owner_USCOREtype =
        wire::known_text(x, detail::OWNER_TYPE_TEXTS, child_value(common, 3));
    entry.common.permission_USCOREsetting =
        wire::known_text(x, detail::PERMISSION_SETTING_TEXTS, child_value(common, 4));
    entry.common.type = wire::box_type(x, type_text);
    if (user_settings) {
        entry.quota_USCOREsize = x.value(static_cast<int>(to_unsigned(child_value(info, 1))));
        entry.auto_USCOREdocument_USCOREdelete = wire::on_off(x, child_value(info, 2));
        entry.storage_USCOREperiod = x.value(static_cast<int>(to_unsigned(child_value(info, 3))));
        entry.over_USCOREwrite = wire::on_off(x, child_value(info, 4));
    }
    entry.password = x.text(child_value(info, 7));
    return entry;
}

}  // namespace

int box::ReqRes_add_box(ResultInfo& base, RequestInfo& request, detail::Call& call) {
    auto& result = static_cast<ResultInfo_BoxInfo&>(base);
    const SoapParam* type = request.get_param("type");
    const std::string type_text = type ? type->value : std::string();
    const SoapParam* info = request.get_param("information");
    result.set_base_box_info(std::make_unique<BoxInfo>(BoxPath(BOX_TYPE_USER, "")));
    result.set_boxtype(type_text);
    fill_common(result, wire::child(info, 0));
    fill_settings(result, info);
    result.set_boxpass(wire::child_value(info, 7).c_str());

    wire::BoxExchange x(request, call);
    _qvboxinfo__add_USCOREboxRequest in;
    _qvboxinfo__add_USCOREboxResponse out;
    std::string name;
    platform::host_to_utf8(wire::child_value(wire::child(info, 0), 1), name);
    in.type = wire::box_type(x, type_text);
    in.information.push_back(
        information_entry(x, info, name, false, type_text, is_user_box(type_text)));
    const int sent = x.call("add_box", out, [&](BoxInformationProxy& p, const char* url, const char* action) {
        return p.send_add_USCOREbox(url, action, &in);
    });
    return wire::accept_result(x, result, sent, "add_box", out);  // error rows are not read
}

int box::ReqRes_update_box_information(ResultInfo& base, RequestInfo& request,
                                       detail::Call& call) {
    auto& result = static_cast<ResultInfo_BoxInfo&>(base);
    const SoapParam* update = request.get_param("information");
    const SoapParam* id = wire::child(update, 0);
    const SoapParam* info = wire::child(update, 1);
    result.set_base_box_info(std::make_unique<BoxInfo>());
    result.set_boxtype(wire::child_value(wire::child(info, 0), 5));
    fill_common(result, wire::child(info, 0));
    fill_settings(result, info);
    // The password the box had when the request was made, not the new one.
    result.set_boxpass(wire::child_value(id, 2).c_str());

    wire::BoxExchange x(request, call);
    _qvboxinfo__update_USCOREbox_USCOREinformationRequest in;
    _qvboxinfo__update_USCOREbox_USCOREinformationResponse out;
    const std::string& id_type = wire::child_value(id, 0);
    std::string name;
    platform::host_to_utf8(wire::child_value(wire::child(info, 0), 1), name);
    qvboxinfo__BOX_USCOREUPDATE_USCOREINFORMATION_USCOREENTRY entry;
    entry.soap_default(x.soap());
    entry.identification.type = wire::box_type(x, id_type);
    entry.identification.number = wire::child_int(id, 1);
    entry.identification.password = x.text(wire::child_value(id, 2));
    entry.information = information_entry(x, info, name, true,
                                          wire::child_value(wire::child(info, 0), 5),
                                          is_user_box(id_type));
    in.information.push_back(entry);
    const int sent = x.call("update_box_information", out,
                            [&](BoxInformationProxy& p, const char* url, const char* action) {
                                return p.send_update_USCOREbox_USCOREinformation(url, action, &in);
                            });
    return wire::accept_result(x, result, sent, "update_box_information", out);
}

int box::ReqRes_get_detail_box_information(ResultInfo& base, RequestInfo& request,
                                           detail::Call& call) {
    auto& result = static_cast<ResultInfo_BoxInfo&>(base);
    const SoapParam* id = request.get_param("identification_information");
    result.set_base_box_info(std::make_unique<BoxInfo>());
    result.set_boxtype(wire::child_value(id, 0));
    result.set_boxnumber(wire::child_value(id, 1).c_str());
    result.set_boxpass(wire::child_value(id, 2).c_str());

    wire::BoxExchange x(request, call);
    _qvboxinfo__get_USCOREdetail_USCOREbox_USCOREinformationRequest in;
    _qvboxinfo__get_USCOREdetail_USCOREbox_USCOREinformationResponse out;
    qvboxinfo__BOX_USCOREIDENTIFICATION_USCOREINFORMATION_USCOREENTRY entry;
    entry.soap_default(x.soap());
    entry.type = wire::box_type(x, wire::child_value(id, 0));
    entry.number = wire::child_int(id, 1);
    entry.password = x.text(wire::child_value(id, 2));
    in.identification_USCOREinformation.push_back(entry);
    const int sent = x.call("get_detail_box_information", out,
                            [&](BoxInformationProxy& p, const char* url, const char* action) {
                                return p.send_get_USCOREdetail_USCOREbox_USCOREinformation(url, action, &in);
                            });
    wire::BoxAnswerReader answer(x, sent, "get_detail_box_information");
    const int device_result = answer.result(out.result);
    InformationEntry* detail =
        out.detail_USCOREinformation.empty() ? nullptr : &out.detail_USCOREinformation.front();
    if (detail) answer.read(*detail);
    const int status = answer.status();
    // Without detail entries the answer is still a success: the record keeps the type, number
    // and password that were asked for.
    if (!x.accept(result, status, device_result) || !detail) return status;
    const InformationEntry& d = *detail;
    if (d.common.type) result.set_boxtype(*d.common.type);
    if (d.quota_USCOREsize) result.set_quota(static_cast<unsigned>(*d.quota_USCOREsize));
    if (d.auto_USCOREdocument_USCOREdelete)
        result.set_boxdelete_setting(*d.auto_USCOREdocument_USCOREdelete);
    if (d.storage_USCOREperiod)
        result.set_preservation_period(static_cast<unsigned>(*d.storage_USCOREperiod));
    if (d.over_USCOREwrite) result.set_overwrite_setting(*d.over_USCOREwrite);
    if (d.used_USCOREsize) result.set_amount(static_cast<unsigned>(*d.used_USCOREsize));
    if (d.password) result.set_boxpass(d.password->c_str());
    if (d.common.number) result.set_boxnumber(std::to_string(*d.common.number).c_str());
    result.set_boxname(d.common.name.c_str());  // passed on as the device sent it, in UTF-8
    if (d.common.owner) result.set_boxowner(d.common.owner->c_str());
    if (d.common.owner_USCOREtype) result.set_boxowner_type(*d.common.owner_USCOREtype);
    if (d.common.permission_USCOREsetting)
        result.set_boxpermission_setting(*d.common.permission_USCOREsetting);
    return status;
}

int box::ReqRes_update_pollingbox_information(ResultInfo& base, RequestInfo& request,
                                              detail::Call& call) {
    auto& result = static_cast<ResultInfo_BoxInfo&>(base);
    const SoapParam* info = request.get_param("information");
    auto polling = std::make_unique<FaxSendBoxInfo>(BoxPath(BOX_TYPE_USER, ""));
    polling->set_auto_delete(is_on(wire::child_value(info, 0)));
    polling->set_overwrite_faxsend(is_on(wire::child_value(info, 1)));
    polling->set_type(BOX_TYPE_FAX_POLLING);
    result.set_base_box_info(std::move(polling));

    wire::BoxExchange x(request, call);
    _qvboxinfo__update_USCOREpollingbox_USCOREinformationRequest in;
    _qvboxinfo__update_USCOREpollingbox_USCOREinformationResponse out;
    in.information = soap_new_qvboxinfo__POLLINGBOX_USCOREINFORMATION_USCOREENTRY(x.soap());
    if (in.information) {
        in.information->delete_USCOREsetting = wire::on_off(x, wire::child_value(info, 0));
        in.information->over_USCOREwrite = wire::on_off(x, wire::child_value(info, 1));
    }
    const int sent = x.call("update_pollingbox_information", out,
                            [&](BoxInformationProxy& p, const char* url, const char* action) {
                                return p.send_update_USCOREpollingbox_USCOREinformation(url, action, &in);
                            });
    return wire::accept_result(x, result, sent, "update_pollingbox_information", out);
}

int box::ReqRes_get_pollingbox_information(ResultInfo& base, RequestInfo& request,
                                           detail::Call& call) {
    auto& result = static_cast<ResultInfo_BoxInfo&>(base);
    // The answer alone fills the record.
    result.set_base_box_info(std::make_unique<FaxSendBoxInfo>(BoxPath(BOX_TYPE_USER, "")));
    wire::BoxExchange x(request, call);
    _qvboxinfo__get_USCOREpollingbox_USCOREinformationRequest in;
    _qvboxinfo__get_USCOREpollingbox_USCOREinformationResponse out;
    const int sent = x.call("get_pollingbox_information", out,
                            [&](BoxInformationProxy& p, const char* url, const char* action) {
                                return p.send_get_USCOREpollingbox_USCOREinformation(url, action, &in);
                            });
    wire::BoxAnswerReader answer(x, sent, "get_pollingbox_information");
    const int device_result = answer.result(out.result);
    if (out.information) answer.read(*out.information);
    const int status = answer.status();
    // The settings are optional in the answer; without them the record stays as it was made.
    if (!x.accept(result, status, device_result) || !out.information) return status;
    result.set_boxtype(SoapConst::get_box_type_str(BOX_TYPE_FAX_POLLING));
    result.set_boxdelete_setting(*out.information->delete_USCOREsetting);
    if (out.information->over_USCOREwrite)
        result.set_overwrite_setting(*out.information->over_USCOREwrite);
    return status;
}

}  // namespace corvane

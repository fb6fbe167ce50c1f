#pragma once
// Results of the box services.
#include <corvane/box_records.h>
#include <corvane/export.h>
#include <corvane/result.h>

#include <memory>
#include <string>

namespace corvane {

/// The answer of the box create, modify and detail calls and of the polling box calls: the
/// box record, first filled from the request, then from the device's answer.
class CORVANE_API ResultInfo_BoxInfo : public ResultInfo {
public:
    ResultInfo_BoxInfo(const RequestInfo& request, RESULT_CODE code);
    ResultInfo_BoxInfo(const ResultInfo_BoxInfo& other);
    ResultInfo_BoxInfo& operator=(const ResultInfo_BoxInfo& other);
    ~ResultInfo_BoxInfo() override;

    void load_xml(XmlNode element) override;
    void load_xml2(XmlNode element, RequestInfo& request) override;

    /// The record: a BoxInfo for user and fax confidential-reception boxes, a FaxSendBoxInfo
    /// for the polling box (cast by get_box_type). Empty BoxInfo before any answer.
    const BaseBoxInfo& get_base_box_info() const;
    BOX_TYPE get_box_type() const;
    bool has_box_info() const { return record_ != nullptr; }

    // Setters used while reading; most act only on user and fax confidential-reception boxes.
    void set_boxtype(const std::string& type);
    void set_boxnumber(const char* number);
    void set_boxname(const char* name);
    void set_boxowner(const char* owner);
    void set_boxpass(const char* pass);
    void set_boxpermission_setting(const std::string& setting);
    void set_boxowner_type(const std::string& type);
    void set_boxdelete_setting(const std::string& setting);
    void set_overwrite_setting(const std::string& setting);
    void set_quota(unsigned quota);
    void set_amount(unsigned amount);
    void set_preservation_period(unsigned period);

private:
    BoxInfo* box_info();  // the record when it is a user or fax confidential-reception box
    int ReqRes_get_detail_box_information(RequestInfo& request);

    std::unique_ptr<BaseBoxInfo> record_;
};

}  // namespace corvane

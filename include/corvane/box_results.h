#pragma once
// Results of the box services.
#include <corvane/box_records.h>
#include <corvane/export.h>
#include <corvane/result.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace corvane {

/// The answer of the box create, modify and detail calls and of the polling box calls: the
/// box record, first filled from the request, then from the device's answer.
class CORVANE_API ResultInfo_BoxInfo : public ResultInfo {
public:
    ResultInfo_BoxInfo(const RequestInfo& request, RESULT_CODE code);
    ResultInfo_BoxInfo(const ResultInfo_BoxInfo& other);
    ResultInfo_BoxInfo& operator=(const ResultInfo_BoxInfo& other);
    ~ResultInfo_BoxInfo() override;

    /// Reads a legacy "BOX_INFO": its "BoxBaseInfo" child and its simple children.
    void load_xml(XmlNode element) override;
    void load_xml2(XmlNode element, RequestInfo& request) override;

    /// The record: a BoxInfo for user and fax confidential-reception boxes, a FaxSendBoxInfo
    /// for the polling-box services (ids 6 and 38), whose type stays BOX_TYPE_USER until the
    /// device sent its settings. Tell the two apart by the service id or with dynamic_cast,
    /// not by get_box_type. Empty BoxInfo before any answer.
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

    /// Replaces the record (the exchanges start it from what the request asked for).
    void set_base_box_info(std::unique_ptr<BaseBoxInfo> record) { record_ = std::move(record); }

private:
    BoxInfo* box_info();  // the record when it is a user or fax confidential-reception box

    std::unique_ptr<BaseBoxInfo> record_;
};

/// An enumeration handle the device handed out (box, document and user enumerations), or the
/// bare outcome of the operations that close one or carry nothing else. 0 until a create
/// succeeds.
class CORVANE_API ResultInfo_Enum : public ResultInfo {
public:
    ResultInfo_Enum(const RequestInfo& request, RESULT_CODE code) : ResultInfo(request, code) {}
    ResultInfo_Enum(const ResultInfo_Enum&) = default;
    ResultInfo_Enum& operator=(const ResultInfo_Enum&) = default;
    ~ResultInfo_Enum() override;

    /// Reads nothing from the older format.
    void load_xml(XmlNode element) override;
    /// Runs the exchange of the request's service.
    void load_xml2(XmlNode element, RequestInfo& request) override;

    unsigned get_enumeration() const { return enumeration_; }
    void set_enumeration(unsigned enumeration) { enumeration_ = enumeration; }

private:
    unsigned enumeration_ = 0;
};

/// The boxes of an enumeration, every chunk of it in order, with counts by kind.
class CORVANE_API ResultInfo_BoxList : public ResultInfo {
public:
    ResultInfo_BoxList(const RequestInfo& request, RESULT_CODE code) : ResultInfo(request, code) {}
    ResultInfo_BoxList(const ResultInfo_BoxList&) = default;
    ResultInfo_BoxList& operator=(const ResultInfo_BoxList&) = default;
    ~ResultInfo_BoxList() override;

    /// Reads the "information" rows of a legacy "BOX_INFO_LIST".
    void load_xml(XmlNode element) override;
    void load_xml2(XmlNode element, RequestInfo& request) override;

    /// The sum of the three counts.
    unsigned get_box_count() const;
    unsigned get_user_box_count() const { return user_box_count_; }
    unsigned get_fax_recv_box_count() const { return fax_recv_box_count_; }
    unsigned get_fax_send_box_count() const { return fax_send_box_count_; }
    void set_user_box_count(unsigned count) { user_box_count_ = count; }
    void set_fax_recv_box_count(unsigned count) { fax_recv_box_count_ = count; }
    void set_fax_send_box_count(unsigned count) { fax_send_box_count_ = count; }

    const std::vector<BoxListInfo>& get_list() const { return list_; }
    std::vector<BoxListInfo>& get_list() { return list_; }
    /// The row at `index`; the caller keeps to the row count.
    BoxListInfo& get_info_at(unsigned index) { return list_[index]; }
    /// Appends a copy of `info`.
    void add_box_info(const BoxListInfo& info) { list_.push_back(info); }
    /// Appends `info`, counted by its kind when `typed` (a row whose type the device named).
    void add_box_info(BoxListInfo&& info, bool typed);

private:

    unsigned user_box_count_ = 0;
    unsigned fax_recv_box_count_ = 0;
    unsigned fax_send_box_count_ = 0;
    std::vector<BoxListInfo> list_;
};

/// The largest quota a user box may be given.
class CORVANE_API ResultInfo_Maxsize : public ResultInfo {
public:
    ResultInfo_Maxsize(const RequestInfo& request, RESULT_CODE code) : ResultInfo(request, code) {}
    ResultInfo_Maxsize(const ResultInfo_Maxsize&) = default;
    ResultInfo_Maxsize& operator=(const ResultInfo_Maxsize&) = default;
    ~ResultInfo_Maxsize() override;

    /// Reads "size" of a legacy "get_user_box_maximum_quota_sizeResponse".
    void load_xml(XmlNode element) override;
    void load_xml2(XmlNode element, RequestInfo& request) override;

    unsigned get_maxsize() const { return maxsize_; }
    void set_maxsize(unsigned size) { maxsize_ = size; }

private:
    unsigned maxsize_ = 0;
};

/// The outcome of a box removal: one row per box the device refused. The result code is 2
/// whenever one was refused; has_error tells a per-box refusal from a failed exchange.
class CORVANE_API ResultInfo_RemovedBoxList : public ResultInfo {
public:
    ResultInfo_RemovedBoxList(const RequestInfo& request, RESULT_CODE code)
        : ResultInfo(request, code) {}
    ResultInfo_RemovedBoxList(const ResultInfo_RemovedBoxList&) = default;
    ResultInfo_RemovedBoxList& operator=(const ResultInfo_RemovedBoxList&) = default;
    ~ResultInfo_RemovedBoxList() override;

    /// Reads nothing from the older format.
    void load_xml(XmlNode element) override;
    void load_xml2(XmlNode element, RequestInfo& request) override;

    unsigned get_error_box_count() const { return static_cast<unsigned>(rows_.size()); }
    /// The row at `index`; the caller keeps below get_error_box_count().
    BoxRemoveResult& get_error_box_at(int index) { return rows_[static_cast<size_t>(index)]; }
    BOX_TYPE get_box_type_at(int index) const;
    const char* get_box_no_at(int index) const;
    /// The device's result value for that box, as decimal text ("6": BOX_NOT_FOUND_ERROR).
    const char* get_result_code_at(int index) const;
    bool has_error() const { return has_error_; }
    void set_has_error(bool error) { has_error_ = error; }
    /// Appends the row of a refused box.
    void add_error_box(BoxRemoveResult row) { rows_.push_back(std::move(row)); }

private:

    std::vector<BoxRemoveResult> rows_;
    bool has_error_ = false;
};

/// The lowest free box number, from the older "getBoxMinNo" answer; the library itself never
/// makes one.
class CORVANE_API ResultInfo_BoxNo : public ResultInfo {
public:
    ResultInfo_BoxNo(const RequestInfo& request, RESULT_CODE code) : ResultInfo(request, code) {}
    ResultInfo_BoxNo(const ResultInfo_BoxNo&) = default;
    ResultInfo_BoxNo& operator=(const ResultInfo_BoxNo&) = default;
    ~ResultInfo_BoxNo() override;

    /// Reads the "BoxBaseInfo" children of a legacy "BOX_FREE_MIN_NO".
    void load_xml(XmlNode element) override;

    BOX_TYPE get_box_type() const { return path_.get_type(); }
    const BoxPath& get_box_path() const { return path_; }
    const char* get_box_no() const { return path_.get_no(); }

private:
    BoxPath path_;
};

}  // namespace corvane

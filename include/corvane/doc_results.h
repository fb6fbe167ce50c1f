#pragma once
// Results of the document services.
#include <corvane/box_records.h>
#include <corvane/doc_records.h>
#include <corvane/export.h>
#include <corvane/result.h>

#include <memory>
#include <vector>

namespace corvane {

/// The documents of one listing: every page the device answered, in its order. A user-box
/// listing names no box (the box belongs to the enumeration, not to the fetch): its path is
/// BOX_TYPE_USER with an empty number. A polling-box listing has the path BOX_TYPE_FAX_POLLING
/// and names converted to the host code page; the names of a user-box listing stay UTF-8.
/// The result owns its rows; a host that keeps them moves them out inside the callback.
class CORVANE_API ResultInfo_DocList : public ResultInfo {
public:
    using Rows = std::vector<std::unique_ptr<BaseDocInfo>>;

    ResultInfo_DocList(const RequestInfo& request, RESULT_CODE code) : ResultInfo(request, code) {}
    ResultInfo_DocList(const ResultInfo_DocList&) = delete;
    ResultInfo_DocList& operator=(const ResultInfo_DocList&) = delete;
    ~ResultInfo_DocList() override;

    /// Reads nothing from the older format.
    void load_xml(XmlNode element) override;
    void load_xml2(XmlNode element, RequestInfo& request) override;

    BOX_TYPE get_box_type() const { return box_path_.get_type(); }
    const char* get_box_no() const { return box_path_.get_no(); }
    const BoxPath& get_box_path() const { return box_path_; }
    void set_box_path(const BoxPath& path) { box_path_ = path; }

    /// The number of documents the device reported, which is not always the row count (a
    /// host may clear the rows).
    unsigned get_doc_count() const { return doc_num_; }
    void set_doc_num(unsigned count) { doc_num_ = count; }

    /// Appends a row; the result owns it from now on. A null row is ignored.
    void add_doc_info(std::unique_ptr<BaseDocInfo> info);
    const Rows& get_list() const { return list_; }
    Rows& get_list() { return list_; }
    /// The row at `index`; the caller keeps below get_list().size().
    BaseDocInfo& get_info_at(int index) { return *list_[static_cast<size_t>(index)]; }
    const BaseDocInfo& get_info_at(int index) const { return *list_[static_cast<size_t>(index)]; }
    /// Deletes every row; the document count stays.
    void clear_doc_list() { list_.clear(); }

private:
    BoxPath box_path_;  // BOX_TYPE_USER, no number
    Rows list_;
    unsigned doc_num_ = 0;
};

}  // namespace corvane

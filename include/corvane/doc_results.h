#pragma once
// Results of the document services.
#include <corvane/box_records.h>
#include <corvane/doc_records.h>
#include <corvane/export.h>
#include <corvane/result.h>

#include <memory>
#include <utility>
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

    /// Reads a "DOC_INFO_LIST" of the older format: each "information" (or
    /// "document_information") child is a row appended to the list and counted; a missing or
    /// foreign root gives code 4 and the reason.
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

/// One document as a call that acts on it reports it: the box and the record. A rename's
/// record is prepared from the request, so that it holds the new name: a UserDocInfo for a
/// user box, a FaxDocInfo for a fax confidential-reception box and for the polling box (path
/// BOX_TYPE_FAX_POLLING, no number). Before that the path is BOX_TYPE_USER with no number and
/// there is no record.
class CORVANE_API ResultInfo_DocInfo : public ResultInfo {
public:
    ResultInfo_DocInfo(const RequestInfo& request, RESULT_CODE code) : ResultInfo(request, code) {}
    ResultInfo_DocInfo(const ResultInfo_DocInfo& other);
    ResultInfo_DocInfo& operator=(const ResultInfo_DocInfo& other);
    ~ResultInfo_DocInfo() override;

    /// Reads a legacy "get_document_informationResponse" into the record (a UserDocInfo when
    /// there is none yet).
    void load_xml(XmlNode element) override;
    void load_xml2(XmlNode element, RequestInfo& request) override;

    const BoxPath& get_box_path() const { return box_path_; }
    BOX_TYPE get_box_type() const { return box_path_.get_type(); }
    const char* get_box_no() const { return box_path_.get_no(); }
    void set_box_path(const BoxPath& path) { box_path_ = path; }

    bool has_doc_info() const { return doc_info_ != nullptr; }
    /// The record; an empty UserDocInfo while there is none.
    const BaseDocInfo& get_doc_info() const;
    /// Replaces the record by a copy of the same kind: a UserDocInfo stays one, any other
    /// record becomes a FaxDocInfo.
    void set_doc_info(const BaseDocInfo& info);
    /// Takes `info` as the record (null: none).
    void set_doc_info(std::unique_ptr<BaseDocInfo> info) { doc_info_ = std::move(info); }

    // Setters of the record's fields; without a record they do nothing.
    void set_docname(const char* name);
    void set_page_count(unsigned count);
    void set_resolution(const char* resolution);
    void set_data_size(unsigned size);
    void set_final_modify_date(const char* date);
    // Accepted and ignored: the record keeps no such fields.
    void set_paper_size(unsigned) {}
    void set_register_date(const char*) {}
    void set_form(const char*) {}

protected:
    void remove_doc_info() { doc_info_.reset(); }

private:
    BoxPath box_path_;  // BOX_TYPE_USER, no number
    std::unique_ptr<BaseDocInfo> doc_info_;
};

/// The outcome of a document removal: one row per document the device kept, with its error
/// code. The result code is 2 whenever one was kept; has_error tells a per-document refusal (or
/// an answer of the device that is no result of a removal) from an exchange that failed on
/// the way. A removal the device answered names its box: the request's for a user or fax box,
/// BOX_TYPE_FAX_POLLING without a number for the polling box.
class CORVANE_API ResultInfo_RemovedDocList : public ResultInfo {
public:
    ResultInfo_RemovedDocList(const RequestInfo& request, RESULT_CODE code)
        : ResultInfo(request, code) {}
    ResultInfo_RemovedDocList(const ResultInfo_RemovedDocList&) = default;
    ResultInfo_RemovedDocList& operator=(const ResultInfo_RemovedDocList&) = default;
    ~ResultInfo_RemovedDocList() override;

    /// Reads the "error_information" rows of a legacy "delete_documentResponse".
    void load_xml(XmlNode element) override;
    void load_xml2(XmlNode element, RequestInfo& request) override;

    BOX_TYPE get_box_type() const { return box_path_.get_type(); }
    const char* get_box_no() const { return box_path_.get_no(); }
    const BoxPath& get_box_path() const { return box_path_; }
    void set_box_path(const BoxPath& path) { box_path_ = path; }

    bool has_error() const { return has_error_; }
    void set_has_error(bool error) { has_error_ = error; }
    unsigned get_error_doc_count() const { return static_cast<unsigned>(rows_.size()); }
    /// The row at `index`; the caller keeps below get_error_doc_count().
    DocRemoveResult& get_error_doc_at(int index) { return rows_[static_cast<size_t>(index)]; }
    const char* get_doc_name_at(int index) const {
        return rows_[static_cast<size_t>(index)].doc_name.c_str();
    }
    /// The device's result value for that document, as decimal text ("7":
    /// DOCUMENT_NOT_FOUND_ERROR).
    const char* get_result_code_at(int index) const {
        return rows_[static_cast<size_t>(index)].error_code.c_str();
    }
    void add_error_doc(DocRemoveResult row) { rows_.push_back(std::move(row)); }
    /// Accepted and ignored: the result names no single document.
    void set_doc_name(const char*) {}

private:
    BoxPath box_path_;  // BOX_TYPE_USER, no number
    std::vector<DocRemoveResult> rows_;
    bool has_error_ = false;
};

}  // namespace corvane

#pragma once
// Results that carry a picture or a file of a stored document: the thumbnails of a box (one
// result per document), the preview of a page and the files of a stored-data download (one
// result per file). Each result owns its picture and can write it into a download directory.
#include <corvane/doc_results.h>
#include <corvane/export.h>
#include <corvane/image_data.h>
#include <corvane/types.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace corvane {

namespace detail {
struct ImageResultAccess;
}

/// The picture part shared by the thumbnail and the download status results.
class CORVANE_API ImageResult : public ResultInfo_DocInfo {
public:
    ImageResult(const RequestInfo& request, RESULT_CODE code) : ResultInfo_DocInfo(request, code) {}
    ImageResult(const ImageResult&) = delete;
    ImageResult& operator=(const ImageResult&) = delete;
    ~ImageResult() override;

    /// The picture's bytes, or null. A stored-data file is not held in memory: its bytes go
    /// from the connection into its file as they arrive, so a download result has null here
    /// and its size, and once saved its file (get_local_file_path).
    const char* get_image() const { return image_.data(); }
    unsigned int get_image_size() const { return image_.size(); }
    IMAGE_TYPE get_image_type() const { return image_type_; }
    /// The file the picture was written to by the last successful save, or "".
    const char* get_local_file_path() const { return local_file_path_.c_str(); }
    /// Writes the picture into `dir` ("." when null or empty), replacing a file of the same
    /// name, with mode 0644. A name the device sent cannot take the file out of `dir`: path
    /// separators, "%" and control characters in it are percent-encoded ("/" becomes "%2F"),
    /// so that distinct names keep distinct files. False, with the reason logged and no path kept, when there is no picture or the
    /// file cannot be written whole; a file written in part is removed.
    bool save_image_data(const char* dir);

    /// How the library's flows write a result's picture: a picture that cannot be written
    /// makes the result fail with code 3 (RESULT_EXCEPTION) and the reason as its message; a
    /// result without picture keeps its code.
    static void save_into(ImageResult& result, const char* dir);

protected:
    /// The class name the log lines of this result carry.
    virtual const char* class_name() const = 0;
    /// The file path in `dir` ("." when empty, the native separator between them): the name
    /// of the item the picture came with, or <box type>_<box number>_<document name>, then
    /// "." and the image type's text. The second and later picture of one answer under an
    /// equal name get "%~2", "%~3", ... before the "." (no name made safe contains "%~").
    std::string get_filename(const char* dir) const;
    /// Frees the picture and empties its size, type and path.
    void remove_image_data();

private:
    friend struct detail::ImageResultAccess;
    ImageData image_;
    IMAGE_TYPE image_type_ = IMAGE_TYPE_UNKNOWN;
    std::string local_file_path_;
    std::string item_name_;  // the name of the item a download file came with, or ""
    unsigned file_copy_ = 1;  // the how-manieth picture of its answer under this file name
    int save_error_ = 0;     // errno of the last save that failed
};

/// One thumbnail of a box's documents: one result per document, in the device's order. Its
/// file is named <box type>_<box number>_<document name>.<image type>.
class CORVANE_API ResultInfo_Thumbnail : public ImageResult {
public:
    ResultInfo_Thumbnail(const RequestInfo& request, RESULT_CODE code) : ImageResult(request, code) {}
    ~ResultInfo_Thumbnail() override;

    void load_xml(XmlNode element) override;
    void load_xml2(XmlNode element, RequestInfo& request) override;

protected:
    const char* class_name() const override { return "ResultInfo_Thumbnail"; }
};

/// The preview of one page, or one file of a stored-data download. A preview's file is named
/// <box type>_<box number>_<document name>_1.<image type>; a download's <file name>_<n>.<image
/// type>, n counting the job's files from 1.
class CORVANE_API ResultInfo_DownloadStatus : public ImageResult {
public:
    ResultInfo_DownloadStatus(const RequestInfo& request, RESULT_CODE code)
        : ImageResult(request, code) {}
    ~ResultInfo_DownloadStatus() override;

    void load_xml(XmlNode element) override;
    void load_xml2(XmlNode element, RequestInfo& request) override;

    /// Always 0: the device names no job in these answers.
    unsigned int get_job_id() const { return 0; }
    /// Always null.
    const char* get_path() const { return nullptr; }

protected:
    const char* class_name() const override { return "ResultInfo_DownloadStatus"; }
};

/// The answer to a download's preparation: the id of the job the device started.
class CORVANE_API ResultInfo_DownloadPrepare : public ResultInfo {
public:
    ResultInfo_DownloadPrepare(const RequestInfo& request, RESULT_CODE code)
        : ResultInfo(request, code) {}
    ~ResultInfo_DownloadPrepare() override;

    /// Reads nothing from the older format but its result.
    void load_xml(XmlNode element) override;
    void load_xml2(XmlNode element, RequestInfo& request) override;

    unsigned int get_operation_id() const { return operation_id_; }
    void set_operation_id(unsigned int id) { operation_id_ = id; }

private:
    unsigned int operation_id_ = 0;
};

/// A download described by a request's parameters "type", "number", "document_name",
/// "page_number" and "form": where its file goes and what it holds.
class CORVANE_API ResultInfo_Download : public ResultInfo {
public:
    ResultInfo_Download(const RequestInfo& request, RESULT_CODE code) : ResultInfo(request, code) {}
    ~ResultInfo_Download() override;

    void load_xml(XmlNode element) override;
    void load_xml2(XmlNode element, RequestInfo& request) override;

    BOX_TYPE get_box_type() const { return box_path_.get_type(); }
    const char* get_box_no() const { return box_path_.get_no(); }
    const BoxPath& get_box_path() const { return box_path_; }
    IMAGE_TYPE get_image_type() const { return image_type_; }
    const char* get_doc_name() const { return doc_name_.c_str(); }
    unsigned int get_page_no() const { return page_no_; }
    const char* get_local_file_path() const { return local_file_path_.c_str(); }
    void set_local_file_path(const char* path) { local_file_path_ = path ? path : ""; }
    /// Takes the service id, box, image type, document name and page number from `request`.
    void set_request_info(RequestInfo& request);

    /// dir ("." when empty), the native separator, then <type>_<number>_<document name>_<page
    /// number>.<form>: the extension is the form's text, the image type set_request_info
    /// gives. The name parts are made safe for a file name as in save_image_data. Parameters
    /// the request lacks stay empty.
    static std::string get_download_path(const char* dir, RequestInfo& request);

private:
    std::string local_file_path_;
    BoxPath box_path_;  // BOX_TYPE_USER, no number
    IMAGE_TYPE image_type_ = IMAGE_TYPE_UNKNOWN;
    std::string doc_name_;
    unsigned int page_no_ = 0;
};

}  // namespace corvane

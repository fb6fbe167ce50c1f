// The picture results: their pictures, their file names and how they are written, and the
// legacy readers of the picture and download results.
#include <corvane/image_results.h>
#include <corvane/log.h>
#include <corvane/soap_const.h>
#include <corvane/xml_parse_util.h>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "engine/base64.h"
#include "engine/call_frame.h"
#include "legacy/legacy_root.h"
#include "services/image/image_access.h"

namespace corvane {

namespace {

constexpr char SEPARATOR = '/';

std::string join(const char* dir, const std::string& name) {
    std::string path = dir && *dir ? dir : ".";
    if (path.back() != SEPARATOR) path += SEPARATOR;
    return path + name;
}

// Writes all of `size` bytes; false with errno set otherwise.
bool write_all(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// A new file `path` + ".part" + six characters, created (never opened: no link or file
// already there is followed or reused) with mode 0644 as the process's umask leaves it; its
// descriptor, or -1 with errno set. The names differ by a counter mixed with a process-wide
// random start, so a file takes one system call to create, not a fresh draw of randomness
// and a change of mode as a generic temporary file does.
int create_temporary(const std::string& path, std::string& temp) {
    static const char letters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_";
    static std::atomic<uint64_t> next{[] {
        uint64_t seed = 0;
        if (::getrandom(&seed, sizeof seed, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof seed))
            seed = static_cast<uint64_t>(::getpid()) * 0x9E3779B97F4A7C15ull ^
                   static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&seed));
        return seed;
    }()};
    temp = path + ".part";
    const size_t at = temp.size();
    temp.append(6, 'X');
    // As many tries as a generic temporary file makes before it gives up.
    for (int attempt = 0; attempt < 62 * 62 * 62; ++attempt) {
        // Successive counts spread over the whole name (a multiplicative hash).
        uint64_t v = (next.fetch_add(1, std::memory_order_relaxed) + 1) * 0x9E3779B97F4A7C15ull;
        for (size_t i = 0; i < 6; ++i, v >>= 6) temp[at + i] = letters[v & 63];
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                              0644);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

}  // namespace

// --- ImageData's file ---------------------------------------------------------------------

ImageData::~ImageData() {
    if (!spool_.empty()) ::unlink(spool_.c_str());
}

void ImageData::reset() {
    bytes_.reset();
    size_ = 0;
    if (!spool_.empty()) {
        ::unlink(spool_.c_str());
        spool_.clear();
    }
}

// --- a download's file as it arrives ---------------------------------------------------------

std::unique_ptr<detail::FileSpool> detail::FileSpool::create(const std::string& dir) {
    std::string temp;
    const int fd = create_temporary(join(dir.c_str(), "download"), temp);
    if (fd < 0) return nullptr;
    return std::unique_ptr<FileSpool>(new FileSpool(fd, std::move(temp)));
}

detail::FileSpool::~FileSpool() {
    if (fd_ >= 0) ::close(fd_);
    if (!path_.empty()) ::unlink(path_.c_str());
}

bool detail::FileSpool::write(const char* data, size_t size) {
    if (failed_ || fd_ < 0) return false;
    if (!write_all(fd_, data, size)) {
        failed_ = true;
        return false;
    }
    size_ += size;
    return true;
}

ImageData detail::FileSpool::finish() {
    const bool closed = fd_ >= 0 && ::close(fd_) == 0;
    fd_ = -1;
    if (!closed || failed_ || size_ == 0 || size_ > UINT_MAX) return ImageData();  // removed
    ImageData data = ImageData::spooled(std::move(path_), static_cast<unsigned>(size_));
    path_.clear();
    return data;
}

namespace {
// Copies the file `from` into `fd`; false with errno set otherwise.
bool copy_into(const std::string& from, int fd) {
    const int in = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0) return false;
    char buf[64 * 1024];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        if (!write_all(fd, buf, static_cast<size_t>(n))) {
            ok = false;
            break;
        }
    }
    const int error = errno;
    ::close(in);
    errno = error;
    return ok;
}
}  // namespace

std::string detail::safe_file_component(const std::string& name) {
    // Percent-encoding keeps distinct names distinct ("a/b" and "a_b" stay two files).
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(name.size());
    for (char c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || c == '%' || u < 0x20 || u == 0x7F) {
            out += '%';
            out += hex[u >> 4];
            out += hex[u & 0x0F];
        } else {
            out += c;
        }
    }
    if (out.empty()) return "%";
    if (out == "." || out == "..") return out == "." ? "%2E" : "%2E%2E";
    return out;
}

// --- ImageResult ----------------------------------------------------------------------------

ImageResult::~ImageResult() = default;

void ImageResult::remove_image_data() {
    image_.reset();
    image_type_ = IMAGE_TYPE_UNKNOWN;
    local_file_path_.clear();
}

std::string ImageResult::get_filename(const char* dir) const {
    std::string stem = item_name_;
    if (stem.empty()) {
        stem = std::string(SoapConst::get_box_type_str(get_box_type())) + "_" + get_box_no() + "_" +
               get_doc_info().get_name();
    }
    std::string name =
        detail::safe_file_component(stem + "." + SoapConst::get_image_type_str(image_type_));
    if (file_copy_ > 1) {
        // Before the extension, whose text has no "." of its own.
        const size_t dot = name.rfind('.');
        name.insert(dot == std::string::npos ? name.size() : dot,
                    "%~" + std::to_string(file_copy_));
    }
    return join(dir, name);
}

bool ImageResult::save_image_data(const char* dir) {
    Log& log = LogManager::log();
    const char* cls = class_name();
    log.puts(Log::FINE, "%s::save_image_data(dir[%s])", cls, dir ? dir : "");
    local_file_path_.clear();
    if (image_.empty()) {
        log.puts(Log::ERR, "%s::save_image_data() ... no data", cls);
        return false;
    }
    const std::string path = get_filename(dir);
    log.puts(Log::FINE, "%s::save_image_data() file[%s] size[%u]", cls, path.c_str(),
             image_.size());
    // Written under a temporary name beside the file and renamed over it when whole: a failed
    // or interrupted write never leaves a partial file under the final name, and a link
    // planted under that name is replaced, not followed.
    if (!image_.spool_path().empty()) {
        // The bytes came straight into a file under a temporary name beside the download
        // directory's files: it becomes the file.
        if (::rename(image_.spool_path().c_str(), path.c_str()) == 0) {
            image_.release_spool();
            local_file_path_ = path;
            return true;
        }
        if (errno != EXDEV) {
            save_error_ = errno;
            log.puts(Log::ERR, "%s::save_image_data() %s: %s", cls, path.c_str(),
                     std::strerror(save_error_));
            return false;
        }
        // Another file system: copied below.
    }
    std::string temp;
    const int fd = create_temporary(path, temp);
    if (fd < 0) {
        save_error_ = errno;
        log.puts(Log::ERR, "%s::save_image_data() %s: %s", cls, path.c_str(),
                 std::strerror(save_error_));
        return false;
    }
    bool ok = image_.spool_path().empty() ? write_all(fd, image_.data(), image_.size())
                                          : copy_into(image_.spool_path(), fd);
    int error = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        save_error_ = error;
        ::unlink(temp.c_str());
        log.puts(Log::ERR, "%s::save_image_data() %s: %s", cls, path.c_str(), std::strerror(error));
        return false;
    }
    if (!image_.spool_path().empty()) {
        ::unlink(image_.spool_path().c_str());
        image_.release_spool();
    }
    local_file_path_ = path;
    return true;
}

void ImageResult::save_into(ImageResult& result, const char* dir) {
    if (result.image_.empty()) {
        result.save_image_data(dir);  // logs that there is nothing to write
        return;
    }
    if (result.save_image_data(dir)) return;
    const std::string why = "file not written: " + result.get_filename(dir) + ": " +
                            std::strerror(result.save_error_ ? result.save_error_ : EIO);
    result.set_result_code(RESULT_EXCEPTION, 0, why.c_str());
}

// --- the legacy picture answer -------------------------------------------------------------

namespace {

// A legacy "THUMBNAIL" answer: the document's name, the picture in base64, its size and its
// type's text.
void load_legacy_picture(ImageResult& result, const char* cls, XmlNode element) {
    XmlNode root = legacy::check_root(result, cls, element, "THUMBNAIL");
    if (!root) return;
    std::map<std::string, std::string> values;
    XmlParseUtil::parse_xml(root, values);
    std::string name, data, form;
    if (XmlParseUtil::find_tag(values, "Image", name)) result.set_docname(name.c_str());
    detail::Item item;
    if (XmlParseUtil::find_tag(values, "form", form)) item.type = SoapConst::get_image_type(form.c_str());
    if (XmlParseUtil::find_tag(values, "ImageData", data)) {
        std::string bytes;
        base64::decode(data, bytes);
        item.image = ImageData::copy_of(bytes.data(), static_cast<unsigned>(bytes.size()));
    }
    detail::ImageResultAccess::take(result, item);
}

}  // namespace

ResultInfo_Thumbnail::~ResultInfo_Thumbnail() = default;

void ResultInfo_Thumbnail::load_xml(XmlNode element) {
    load_legacy_picture(*this, "ResultInfo_Thumbnail", element);
}

void ResultInfo_Thumbnail::load_xml2(XmlNode element, RequestInfo& request) {
    if (!element) detail::perform_exchange(*this, request);
}

ResultInfo_DownloadStatus::~ResultInfo_DownloadStatus() = default;

void ResultInfo_DownloadStatus::load_xml(XmlNode element) {
    load_legacy_picture(*this, "ResultInfo_DownloadStatus", element);
}

void ResultInfo_DownloadStatus::load_xml2(XmlNode element, RequestInfo& request) {
    if (!element) detail::perform_exchange(*this, request);
}

// --- ResultInfo_DownloadPrepare ---------------------------------------------------------------

ResultInfo_DownloadPrepare::~ResultInfo_DownloadPrepare() = default;

void ResultInfo_DownloadPrepare::load_xml(XmlNode element) {
    XmlNode root = legacy::check_root(*this, "ResultInfo_DownloadPrepare", element,
                                      "prepare_downloading_dataResponse");
    if (!root) return;
    std::map<std::string, std::string> values;
    XmlParseUtil::parse_xml(root, values);
    unsigned id = 0;
    if (XmlParseUtil::find_tag(values, "operation_id", id)) operation_id_ = id;
}

void ResultInfo_DownloadPrepare::load_xml2(XmlNode element, RequestInfo& request) {
    if (!element) detail::perform_exchange(*this, request);
}

// --- ResultInfo_Download --------------------------------------------------------------------

ResultInfo_Download::~ResultInfo_Download() = default;

void ResultInfo_Download::load_xml(XmlNode element) {
    LogManager::log().puts(Log::FINE, "ResultInfo_Download::loadXml()");
    ResultInfo::load_xml(element);
}

void ResultInfo_Download::load_xml2(XmlNode element, RequestInfo& request) {
    LogManager::log().puts(Log::FINE, "ResultInfo_Download::loadXml2()");
    ResultInfo::load_xml2(element, request);
}

namespace {
std::string param_text(RequestInfo& request, const char* name) {
    const SoapParam* p = request.get_param(name);
    return p ? p->value : std::string();
}
}  // namespace

void ResultInfo_Download::set_request_info(RequestInfo& request) {
    set_service_id(request.get_service_id());
    box_path_.set_no(param_text(request, "number"));
    box_path_.set_type(SoapConst::get_box_type(param_text(request, "type").c_str()));
    image_type_ = SoapConst::get_image_type(param_text(request, "form").c_str());
    doc_name_ = param_text(request, "document_name");
    page_no_ = static_cast<unsigned>(std::strtoul(param_text(request, "page_number").c_str(),
                                                  nullptr, 10));
}

std::string ResultInfo_Download::get_download_path(const char* dir, RequestInfo& request) {
    const std::string stem = param_text(request, "type") + "_" + param_text(request, "number") +
                             "_" + param_text(request, "document_name") + "_" +
                             param_text(request, "page_number") + "." +
                             param_text(request, "form");
    return join(dir, detail::safe_file_component(stem));
}

}  // namespace corvane

#pragma once
// What the picture exchanges and the engine's flows do to a picture result beyond its public
// interface: hand it its picture and the stem of its file name.
#include <corvane/image_results.h>

#include <memory>
#include <string>
#include <utility>

#include "core/item_store.h"
#include "engine/body_stream.h"

namespace corvane {
namespace detail {

struct ImageResultAccess {
    /// The result takes the item's picture; the item keeps its name.
    static void take(ImageResult& result, Item& item) {
        result.image_ = std::move(item.image);
        result.image_type_ = item.type;
        item.type = IMAGE_TYPE_UNKNOWN;
    }
    /// The file name the picture is written under, without directory and extension, UTF-8.
    static void set_file_stem(ImageResult& result, std::string stem) {
        result.item_name_ = std::move(stem);
    }
    /// The result's picture is the `copy`th of its answer under its file name (see Item).
    static void set_file_copy(ImageResult& result, unsigned copy) { result.file_copy_ = copy; }
};

/// A file of a download being written as its bytes arrive, under a temporary name in the
/// download directory; the result that takes it renames it when it saves its picture.
class FileSpool : public StreamSink {
public:
    /// A new file in `dir` ("." when empty); null, with errno set, when it cannot be created.
    static std::unique_ptr<FileSpool> create(const std::string& dir);
    ~FileSpool() override;
    FileSpool(const FileSpool&) = delete;
    FileSpool& operator=(const FileSpool&) = delete;

    bool write(const char* data, size_t size) override;
    unsigned long long size() const { return size_; }
    /// Closes the file and hands it over with its bytes; empty (and the file removed) when
    /// nothing came, a write failed or it is larger than a picture may be.
    ImageData finish();

private:
    FileSpool(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    int fd_;
    std::string path_;
    unsigned long long size_ = 0;
    bool failed_ = false;
};

/// A name the device sent, made safe as one component of a file name: path separators, "%"
/// and control characters are percent-encoded ("/" becomes "%2F"), so that no such name can
/// leave the download directory or name a directory of its own ("." and ".." too), and two
/// different names never meet in one file name.
std::string safe_file_component(const std::string& name);

}  // namespace detail
}  // namespace corvane

#pragma once
// The bytes of a picture or a file on their way from an answer to the result that owns them.
#include <corvane/export.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

namespace corvane {

/// The bytes of one picture or file, as the SOAP stack received them; moved, never copied,
/// from the answer to the result.
class CORVANE_API ImageData {
public:
    ImageData() = default;
    /// Takes `bytes`, allocated with std::malloc, and frees them with std::free.
    ImageData(char* bytes, unsigned size) : bytes_(bytes), size_(bytes ? size : 0) {}
    ImageData(ImageData&& other) noexcept
        : bytes_(std::move(other.bytes_)), size_(other.size_), spool_(std::move(other.spool_)) {
        other.size_ = 0;
        other.spool_.clear();
    }
    ImageData& operator=(ImageData&& other) noexcept {
        if (this != &other) {
            reset();
            bytes_ = std::move(other.bytes_);
            size_ = other.size_;
            spool_ = std::move(other.spool_);
            other.size_ = 0;
            other.spool_.clear();
        }
        return *this;
    }
    /// Removes a file it still holds (see spooled).
    ~ImageData();
    /// A copy of `size` bytes; empty when memory runs out.
    static ImageData copy_of(const void* bytes, unsigned size) {
        if (!bytes || size == 0) return ImageData();
        auto* copy = static_cast<char*>(std::malloc(size));
        if (!copy) return ImageData();
        std::memcpy(copy, bytes, size);
        return ImageData(copy, size);
    }
    /// `size` bytes that went straight from the connection into the file `path` (a temporary
    /// name in the download directory), not into memory: data() is null, and the file is
    /// removed with this unless release_spool() took it.
    static ImageData spooled(std::string path, unsigned size) {
        ImageData d;
        if (size > 0 && !path.empty()) {
            d.spool_ = std::move(path);
            d.size_ = size;
        }
        return d;
    }

    const char* data() const { return bytes_.get(); }
    unsigned size() const { return size_; }
    bool empty() const { return (!bytes_ && spool_.empty()) || size_ == 0; }
    /// The temporary file that holds the bytes, or "" when they are in memory.
    const std::string& spool_path() const { return spool_; }
    /// The temporary file was renamed or copied: it is no longer removed, and the bytes are
    /// held nowhere (the size stays).
    void release_spool() { spool_.clear(); }
    void reset();

private:
    struct Free {
        void operator()(char* p) const { std::free(p); }
    };
    std::unique_ptr<char, Free> bytes_;
    unsigned size_ = 0;
    std::string spool_;
};

}  // namespace corvane

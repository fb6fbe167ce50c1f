#pragma once
// The bytes of a picture or a file on their way from an answer to the result that owns them.
#include <corvane/export.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace corvane {

/// The bytes of one picture or file, as the SOAP stack received them; moved, never copied,
/// from the answer to the result.
class CORVANE_API ImageData {
public:
    ImageData() = default;
    /// Takes `bytes`, allocated with std::malloc, and frees them with std::free.
    ImageData(char* bytes, unsigned size) : bytes_(bytes), size_(bytes ? size : 0) {}
    ImageData(ImageData&& other) noexcept : bytes_(std::move(other.bytes_)), size_(other.size_) {
        other.size_ = 0;
    }
    ImageData& operator=(ImageData&& other) noexcept {
        bytes_ = std::move(other.bytes_);
        size_ = other.size_;
        other.size_ = 0;
        return *this;
    }
    /// A copy of `size` bytes; empty when memory runs out.
    static ImageData copy_of(const void* bytes, unsigned size) {
        if (!bytes || size == 0) return ImageData();
        auto* copy = static_cast<char*>(std::malloc(size));
        if (!copy) return ImageData();
        std::memcpy(copy, bytes, size);
        return ImageData(copy, size);
    }

    const char* data() const { return bytes_.get(); }
    unsigned size() const { return size_; }
    bool empty() const { return !bytes_ || size_ == 0; }
    void reset() {
        bytes_.reset();
        size_ = 0;
    }

private:
    struct Free {
        void operator()(char* p) const { std::free(p); }
    };
    std::unique_ptr<char, Free> bytes_;
    unsigned size_ = 0;
};

}  // namespace corvane

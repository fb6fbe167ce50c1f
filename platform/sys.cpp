/*
 * Asks the system for the thread id and the wall-clock time, and converts text between encodings
 * through iconv. The two host code page helpers share one path: a code page spelled as UTF-8
 * copies the text, while other code pages go through convert_encoding, which marks input it cannot
 * convert and carries on. A conversion that fails as a whole leaves the output empty.
 */
#include "platform/sys.h"

#include <corvane/platform.h>

#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include <iconv.h>

namespace corvane {
namespace platform {

int current_thread_id() {
    // The system call runs once per thread; later calls return the stored id.
    thread_local const int tid = static_cast<int>(::syscall(SYS_gettid));
    return tid;
}

LocalTime local_time_now() {
    struct timeval tv;
    ::gettimeofday(&tv, nullptr);
    struct tm tmv;
    time_t secs = tv.tv_sec;
    ::localtime_r(&secs, &tmv);
    // struct tm counts months from 0, so January becomes 1. The division cuts off: 999999
    // microseconds give 999 milliseconds.
    return LocalTime{tmv.tm_mon + 1, tmv.tm_mday, tmv.tm_hour, tmv.tm_min, tmv.tm_sec,
                     static_cast<int>(tv.tv_usec / 1000)};
}

const char* utf16_native_name() {
    const unsigned short probe = 1;
    // The lowest-addressed byte of the value 1 is 1 on a little-endian machine and 0 on a
    // big-endian one.
    return *reinterpret_cast<const unsigned char*>(&probe) == 1 ? "UTF-16LE" : "UTF-16BE";
}

bool convert_encoding(const char* from, const char* to, const std::string& in, std::string& out) {
    out.clear();
    iconv_t cd = ::iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    // The replacement character in the target encoding, for input that cannot be converted.
    std::string replacement;
    {
        // The mark is itself converted, since '?' takes two bytes in UTF-16LE. If this fails, the
        // replacement stays empty and bad input is dropped without a mark.
        iconv_t rc = ::iconv_open(to, "ASCII");
        if (rc != reinterpret_cast<iconv_t>(-1)) {
            char q = '?';
            char* ip = &q;
            size_t il = 1;
            char buf[8];
            char* op = buf;
            size_t ol = sizeof buf;
            if (::iconv(rc, &ip, &il, &op, &ol) != static_cast<size_t>(-1))
                replacement.assign(buf, static_cast<size_t>(op - buf));
            ::iconv_close(rc);
        }
    }
    char* inp = const_cast<char*>(in.data());
    size_t inleft = in.size();
    std::string result;
    char buf[4096];
    bool ok = true;
    while (inleft > 0) {
        char* outp = buf;
        size_t outleft = sizeof buf;
        size_t r = ::iconv(cd, &inp, &inleft, &outp, &outleft);
        result.append(buf, static_cast<size_t>(outp - buf));
        if (r != static_cast<size_t>(-1)) continue;
        // The buffer was full; inp already stands after the converted input, so the next round
        // continues from there with an empty buffer.
        if (errno == E2BIG) continue;
        if (errno == EILSEQ || errno == EINVAL) {
            // Skip one byte of input that has no conversion (or is cut off) and mark it.
            result += replacement;
            ++inp;
            --inleft;
            continue;
        }
        ok = false;
        break;
    }
    // Flush any shift state.
    {
        char* outp = buf;
        size_t outleft = sizeof buf;
        ::iconv(cd, nullptr, nullptr, &outp, &outleft);
        result.append(buf, static_cast<size_t>(outp - buf));
    }
    ::iconv_close(cd);
    if (!ok) return false;
    out.swap(result);
    return true;
}

namespace {
// Matched by exact spelling: a name such as "Utf-8" goes through iconv instead.
bool is_utf8_name(const char* cp) {
    return std::strcmp(cp, "UTF-8") == 0 || std::strcmp(cp, "UTF8") == 0 ||
           std::strcmp(cp, "utf-8") == 0 || std::strcmp(cp, "utf8") == 0;
}
bool between_host_and_utf8(bool to_utf8, const std::string& in, std::string& out) {
    const char* cp = get_host_code_page();
    if (is_utf8_name(cp)) {
        out = in;
        return true;
    }
    if (convert_encoding(to_utf8 ? cp : "UTF-8", to_utf8 ? "UTF-8" : cp, in, out)) return true;
    out.clear();
    return false;
}
}  // namespace

bool host_to_utf8(const std::string& in, std::string& out) {
    return between_host_and_utf8(true, in, out);
}
bool utf8_to_host(const std::string& in, std::string& out) {
    return between_host_and_utf8(false, in, out);
}

}  // namespace platform
}  // namespace corvane

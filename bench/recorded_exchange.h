#pragma once
// What the benchmarks need to set a canned device (canned_device.cpp) beside the simulator: the
// bytes of one exchange recorded from a gSOAP context as it made it, a temporary folder for
// them, and the canned device started in a process of its own with the recorded answer.
#include <string>
#include <vector>

#include "device_process.h"

struct soap;

namespace corvane_bench {

/// Records what a context sends and reads while it lives (its send and receive hooks
/// wrapped), for one context at a time on the benchmark's own thread.
class ExchangeRecorder {
public:
    explicit ExchangeRecorder(struct soap* ctx);
    ~ExchangeRecorder();  // the context's own hooks back
    ExchangeRecorder(const ExchangeRecorder&) = delete;
    ExchangeRecorder& operator=(const ExchangeRecorder&) = delete;

    /// Forgets what was recorded so far (to keep only the next exchange).
    void clear();
    const std::string& sent() const { return sent_; }
    const std::string& received() const { return received_; }

private:
    static int send_hook(struct soap* ctx, const char* data, size_t size);
    static size_t recv_hook(struct soap* ctx, char* data, size_t size);

    struct soap* ctx_;
    int (*fsend_)(struct soap*, const char*, size_t);
    size_t (*frecv_)(struct soap*, char*, size_t);
    std::string sent_, received_;
};

/// A temporary folder under /tmp, removed with the files made through file().
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    bool made() const { return !path_.empty(); }
    const std::string& path() const { return path_; }
    /// The path of a file of that name in the folder, removed with it.
    std::string file(const char* name);

private:
    std::string path_;
    std::vector<std::string> files_;
};

std::string read_whole_file(const std::string& path);
bool write_whole_file(const std::string& path, const std::string& text);

/// Whether `answer` is one whole recorded HTTP answer of status 200.
bool is_whole_answer(const std::string& answer);

/// Starts `program` (corvane_canned_device) answering every request with `answer`, kept in
/// `dir` as `name`; with `tls` it also listens for HTTPS. The device stops by itself after
/// `seconds`. False with `error` set when it could not start.
bool start_canned_device(DeviceProcess& device, const std::string& program,
                         const std::string& answer, TempDir& dir, const char* name, bool tls,
                         int seconds, std::string& error);

/// What a device served between two tallies; per-request CPU -1 when nothing was served or a
/// tally failed.
struct DeviceWindow {
    bool ok = false;
    unsigned long requests = 0;
    unsigned long connections = 0;
    double cpu_seconds = 0;
    double cpu_us_per_request() const {
        return ok && requests > 0 ? 1e6 * cpu_seconds / static_cast<double>(requests) : -1;
    }
};
DeviceWindow window_of(const DeviceTally& before, const DeviceTally& after);

}  // namespace corvane_bench

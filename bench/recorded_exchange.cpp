#include "recorded_exchange.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>

#include "wire/generated.h"

namespace corvane_bench {

namespace {
ExchangeRecorder* g_recorder = nullptr;  // the one recording in progress
}  // namespace

ExchangeRecorder::ExchangeRecorder(struct soap* ctx)
    : ctx_(ctx), fsend_(ctx->fsend), frecv_(ctx->frecv) {
    g_recorder = this;
    ctx->fsend = send_hook;
    ctx->frecv = recv_hook;
}

ExchangeRecorder::~ExchangeRecorder() {
    ctx_->fsend = fsend_;
    ctx_->frecv = frecv_;
    g_recorder = nullptr;
}

void ExchangeRecorder::clear() {
    sent_.clear();
    received_.clear();
}

int ExchangeRecorder::send_hook(struct soap* ctx, const char* data, size_t size) {
    g_recorder->sent_.append(data, size);
    return g_recorder->fsend_(ctx, data, size);
}

size_t ExchangeRecorder::recv_hook(struct soap* ctx, char* data, size_t size) {
    const size_t n = g_recorder->frecv_(ctx, data, size);
    g_recorder->received_.append(data, n);
    return n;
}

TempDir::TempDir() {
    char name[] = "/tmp/corvane-bench-XXXXXX";
    if (::mkdtemp(name)) path_ = name;
}

TempDir::~TempDir() {
    for (const std::string& f : files_) ::unlink(f.c_str());
    if (!path_.empty()) ::rmdir(path_.c_str());
}

std::string TempDir::file(const char* name) {
    files_.push_back(path_ + "/" + name);
    return files_.back();
}

std::string read_whole_file(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    std::string text;
    if (!file) return text;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
    std::fclose(file);
    return text;
}

bool write_whole_file(const std::string& path, const std::string& text) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && written;
}

bool is_whole_answer(const std::string& answer) {
    return answer.compare(0, 13, "HTTP/1.1 200 ") == 0 && answer.find("\r\n\r\n") != std::string::npos;
}

bool start_canned_device(DeviceProcess& device, const std::string& program,
                         const std::string& answer, TempDir& dir, const char* name, bool tls,
                         int seconds, std::string& error) {
    if (!dir.made()) {
        error = "no temporary folder for the recorded answer";
        return false;
    }
    if (!is_whole_answer(answer)) {
        error = "the recorded answer is not a whole HTTP answer of status 200";
        return false;
    }
    const std::string file = dir.file(name);
    if (!write_whole_file(file, answer)) {
        error = "cannot write " + file;
        return false;
    }
    std::vector<std::string> argv = {program, "--answer", file, "--seconds", std::to_string(seconds)};
    if (tls) argv.push_back("--tls");
    return device.start(argv, 30, error);
}

DeviceWindow window_of(const DeviceTally& before, const DeviceTally& after) {
    DeviceWindow w;
    w.ok = before.ok && after.ok;
    if (!w.ok) return w;
    w.requests = after.requests - before.requests;
    w.connections = after.connections - before.connections;
    w.cpu_seconds = after.cpu_seconds - before.cpu_seconds;
    return w;
}

}  // namespace corvane_bench

#pragma once
// A device for the benchmarks that runs in a process of its own (the simulator, or the canned
// device of canned_device.cpp), so that what it spends on each request is counted apart from
// the client's figures. The benchmark drives it over two pipes, one line each way:
//
//   device -> benchmark, once at start:  "ready http=PORT https=PORT ca=PATH"
//   benchmark -> device:                 "tally"       device: "tally REQUESTS CONNECTIONS CPU"
//                                        "seed N"      device: "ok" (the simulator re-seeds N
//                                                      boxes)
//                                        "body OPERATION PATH"  device: "ok" (the simulator
//                                                      writes to PATH the body of the first
//                                                      request to OPERATION it counted in its
//                                                      latest tally) or "none"
//                                        "quit" or end of input: the device stops
//
// CPU is the device process's own user and system time (all its threads) since it started;
// the benchmark takes the difference over a phase and divides by the requests served in it.
// A device stops by itself when its time limit passes, whatever the benchmark does.
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace corvane_bench {

/// What a device has served since it started.
struct DeviceTally {
    bool ok = false;
    unsigned long requests = 0;
    unsigned long connections = 0;
    double cpu_seconds = 0;
};

/// User and system time of this process, all threads, in seconds; -1 when unknown.
double own_cpu_seconds();

/// The benchmark's side: a device process started from `argv` (argv[0] a path).
class DeviceProcess {
public:
    DeviceProcess() = default;
    ~DeviceProcess() { stop(); }
    DeviceProcess(const DeviceProcess&) = delete;
    DeviceProcess& operator=(const DeviceProcess&) = delete;

    /// Starts it and waits (at most `ready_seconds`) for its ready line.
    bool start(const std::vector<std::string>& argv, int ready_seconds, std::string& error);
    /// A field of the ready line ("http", "https", "ca"), or empty.
    std::string ready_field(const std::string& name) const;
    /// What it has served so far; ok false when it did not answer within 10 s.
    DeviceTally tally();
    /// Sends one command line and waits for its "ok".
    bool command(const std::string& line);
    /// Closes its input and waits for it to end (killing it, by its id, after 10 s).
    void stop();
    bool running() const { return pid_ > 0; }

private:
    bool read_line(std::string& line, int timeout_ms);

    pid_t pid_ = -1;
    int to_device_ = -1;
    int from_device_ = -1;
    std::string pending_;
    std::string ready_;
};

/// The device's side: after writing its ready line (write_line), a device answers the
/// benchmark's commands
/// on standard input. `seed` handles "seed N" (null: refused); `save_body` handles
/// "body OPERATION PATH" (null: none).
struct DeviceControl {
    std::function<DeviceTally()> tally;
    std::function<bool(int)> seed;
    std::function<bool(const std::string& operation, const std::string& path)> save_body;
};

/// Reads one command if one is waiting (non-blocking); returns false when the device must
/// stop (quit, end of input). `input` is standard input's descriptor.
bool handle_command(int input, std::string& pending, const DeviceControl& control);

/// Writes one line to standard output, whole.
bool write_line(const std::string& line);

/// Serves commands until told to stop or `limit_seconds` pass (for a device whose serving
/// runs on threads of its own).
void serve_commands(const DeviceControl& control, int limit_seconds);

}  // namespace corvane_bench

// corvane-sim: the device simulator as a program, on 127.0.0.1.
#include <signal.h>
#include <time.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "sim/device_state.h"
#include "sim/simulator.h"
#include "sim/state_file.h"

namespace {

const char kUsage[] =
    "usage: corvane-sim [options]\n"
    "Serves the device's SOAP services on 127.0.0.1 until interrupted: box information,\n"
    "authentication, user list, address book and stored data operation, each at\n"
    "http://127.0.0.1:PORT/ws/qv-wsdl/<service path> with its WSDL at <that URL>?wsdl; the\n"
    "stored data operation (document downloads) is at /ws/qv-wsdl/job/stored_data_operation\n"
    "and its WSDL at /ws/qv-wsdl/job/stored_data_operation?wsdl.\n"
    "\n"
    "  --http-port N     HTTP port (default 9090; 0 any free port; -1 none)\n"
    "  --https-port N    HTTPS port (default 9091; 0 any free port; -1 none)\n"
    "  --boxes N         instead of the samples, user boxes 1 to N without password\n"
    "  --documents-per-box M\n"
    "                    with M documents in each of them and in the polling box\n"
    "  --no-seed         start without the sample boxes and users\n"
    "  --require-login   refuse every call without the token of a login (ACCESS_ERROR)\n"
    "  --status TEXT     the authentication status to answer (default LOCAL_AUTHENTICATION)\n"
    "  --vendor-base URL vendor namespace base (default http://www.corvane.example)\n"
    "  --state FILE      keep the boxes, documents, users and address book in FILE: read\n"
    "                    at the start when it exists (else the samples, --boxes or --no-seed\n"
    "                    decide, and FILE is made), written whole after every change; its\n"
    "                    format is described in sim/state_file.h\n"
    "  --exit-after S    stop by itself after S seconds\n"
    "  --download-preparing N\n"
    "                    start_downloading_data of a new job answers PREPARING_NOW N times first\n"
    "  --job-file-size BYTES\n"
    "                    every file of a download job is BYTES of generated content (up to\n"
    "                    2147483647) instead of the document's converted pages\n"
    "  --binary-mode M   how pictures and files go out: inline (base64, default), mtom, mime\n"
    "  --fault OP=KIND   answer every request of operation OP (get_detail_box_information,\n"
    "                    ...) with a failure instead: drop (close without an answer),\n"
    "                    truncate (half the answer), soap-fault, http:STATUS (401, 307, 500,\n"
    "                    503); may be repeated\n"
    "  --help            this text\n";

bool parse_int(const char* text, long low, long high, long* out) {
    if (!text || !*text) return false;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || value < low || value > high) return false;
    *out = value;
    return true;
}

// "OP=KIND" of --fault into the operation and its fault; false for anything else.
bool parse_fault(const char* text, std::string& operation, corvane::sim::Fault& fault) {
    if (!text) return false;
    const std::string given = text;
    const size_t equals = given.find('=');
    if (equals == 0 || equals == std::string::npos) return false;
    operation = given.substr(0, equals);
    const std::string kind = given.substr(equals + 1);
    fault = corvane::sim::Fault();
    long status = 0;
    if (kind == "drop") fault.drop = true;
    else if (kind == "truncate") fault.truncate = true;
    else if (kind == "soap-fault") fault.soap_fault = true;
    else if (kind.compare(0, 5, "http:") == 0 && parse_int(kind.c_str() + 5, 300, 599, &status))
        fault.http_status = static_cast<int>(status);
    else return false;
    return true;
}

int fail(const std::string& reason) {
    std::fprintf(stderr, "corvane-sim: %s\n", reason.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    corvane::sim::Simulator::Options options;
    options.http_port = 9090;
    options.https_port = 9091;
    options.record_requests = false;  // nobody reads them, and it may run for long
    long exit_after = -1;
    long boxes = -1;
    long documents_per_box = 0;
    bool require_login = false;
    long download_preparing = 0;
    long job_file_size = 0;
    corvane::sim::BinaryMode binary_mode = corvane::sim::BinaryMode::INLINE;
    std::string status;
    std::string state_path;
    std::vector<std::pair<std::string, corvane::sim::Fault>> faults;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        long number = 0;
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--no-seed") {
            options.seed = false;
        } else if (arg == "--require-login") {
            require_login = true;
        } else if (arg == "--status") {
            if (!value || !*value) return fail("--status needs a text");
            status = value;
            ++i;
        } else if (arg == "--http-port" || arg == "--https-port") {
            if (!parse_int(value, -1, 65535, &number)) return fail(arg + " needs a port, 0 or -1");
            (arg == "--http-port" ? options.http_port : options.https_port) = static_cast<int>(number);
            ++i;
        } else if (arg == "--boxes" || arg == "--documents-per-box") {
            if (!parse_int(value, 0, 1000000, &number)) return fail(arg + " needs a number from 0 to 1000000");
            (arg == "--boxes" ? boxes : documents_per_box) = number;
            ++i;
        } else if (arg == "--vendor-base") {
            if (!value || !*value) return fail("--vendor-base needs a URL");
            options.vendor_namespace_base = value;
            ++i;
        } else if (arg == "--state") {
            if (!value || !*value) return fail("--state needs a file");
            state_path = value;
            ++i;
        } else if (arg == "--exit-after") {
            if (!parse_int(value, 0, 365L * 24 * 3600, &number))
                return fail("--exit-after needs a number of seconds");
            exit_after = number;
            ++i;
        } else if (arg == "--download-preparing") {
            if (!parse_int(value, 0, 1000000, &download_preparing))
                return fail("--download-preparing needs a number from 0 to 1000000");
            ++i;
        } else if (arg == "--job-file-size") {
            if (!parse_int(value, 0, 2147483647L, &job_file_size))
                return fail("--job-file-size needs a number of bytes from 0 to 2147483647");
            ++i;
        } else if (arg == "--binary-mode") {
            const std::string mode = value ? value : "";
            if (mode == "inline") binary_mode = corvane::sim::BinaryMode::INLINE;
            else if (mode == "mtom") binary_mode = corvane::sim::BinaryMode::MTOM;
            else if (mode == "mime") binary_mode = corvane::sim::BinaryMode::MIME;
            else return fail("--binary-mode needs inline, mtom or mime");
            ++i;
        } else if (arg == "--fault") {
            std::string operation;
            corvane::sim::Fault fault;
            if (!parse_fault(value, operation, fault))
                return fail("--fault needs OPERATION=drop|truncate|soap-fault|http:STATUS");
            faults.emplace_back(operation, fault);
            ++i;
        } else {
            return fail("unknown option " + arg + " (see --help)");
        }
    }

    if (documents_per_box > 0 && boxes < 0) return fail("--documents-per-box goes with --boxes");
    if (boxes >= 0 && !options.seed) return fail("--boxes and --no-seed exclude each other");
    if (boxes * documents_per_box > 10000000) return fail("more than 10,000,000 documents in all");

    // SIGINT and SIGTERM are blocked before any thread starts and taken with sigtimedwait, so
    // every thread inherits the mask and no handler is needed.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

    corvane::sim::Simulator simulator;
    std::string error;
    std::unique_ptr<corvane::sim::StateKeeper> keeper;
    bool state_found = false;
    if (!state_path.empty()) {
        keeper = std::make_unique<corvane::sim::StateKeeper>(simulator.state(), state_path);
        {
            std::lock_guard<std::mutex> lock(simulator.state().mutex);
            if (!corvane::sim::load_state_file(state_path, simulator.state(), state_found, error))
                return fail("cannot use the state file " + error);
            if (state_found) keeper->note_saved(corvane::sim::state_text(simulator.state()));
        }
        if (state_found && (boxes >= 0 || !options.seed))
            return fail("--boxes and --no-seed make a new state; the state file " + state_path +
                        " exists already");
        if (state_found) options.seed = false;
        options.after_request = keeper->hook();
    }
    // Seeded before it listens, so that no request sees a half-made device.
    if (boxes >= 0) {
        options.seed = false;
        corvane::sim::seed_generated(simulator.state(), static_cast<int>(boxes),
                                     static_cast<int>(documents_per_box));
    }
    if (!simulator.start(options, &error)) return fail(error);
    if (keeper && !keeper->save(&error)) {
        simulator.stop();
        return fail(error);
    }
    for (const auto& entry : faults) simulator.script_fault(entry.first, entry.second);
    {
        corvane::sim::DeviceState& state = simulator.state();
        std::lock_guard<std::mutex> lock(state.mutex);
        state.require_login = require_login;
        if (!status.empty()) state.authentication_status = status;
        state.download_preparing_answers = static_cast<int>(download_preparing);
        state.job_file_size = static_cast<unsigned long long>(job_file_size);
        state.binary_mode = binary_mode;
    }
    if (simulator.http_port() >= 0) std::printf("http 127.0.0.1:%d\n", simulator.http_port());
    if (simulator.https_port() >= 0) {
        std::printf("https 127.0.0.1:%d\n", simulator.https_port());
        std::printf("ca %s\n", simulator.ca_file().c_str());
    }
    std::fflush(stdout);

    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        timespec slice = {1, 0};
        if (sigtimedwait(&stop_signals, nullptr, &slice) >= 0) break;
        if (exit_after >= 0) {
            timespec now;
            clock_gettime(CLOCK_MONOTONIC, &now);
            if (now.tv_sec - start.tv_sec >= exit_after) break;
        }
    }
    simulator.stop();
    if (keeper && !keeper->save(&error)) return fail(error);
    return 0;
}

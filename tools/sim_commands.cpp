/*
 * Keeps the embedded simulator's state in a file between runs and carries out the `reset` and
 * `serve` commands on it. Work on the file starts by finding its path and taking an exclusive lock
 * on a `.lock` file beside it. EmbeddedState holds that lock for as long as it lives, loads the
 * file or the samples into a simulator that has not started, and lends out a hook that saves after
 * requests. Serving goes through that class, while a reset locks and writes the file directly.
 * Inner functions fill an error string, and the commands print it and turn it into an exit status.
 */
#include "sim_commands.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "output.h"
#include "sim/device_state.h"
#include "sim/simulator.h"
#include "sim/state_file.h"

namespace corvane_cli {
namespace {

// Hands `status` back so that a command can report and leave in one return statement.
int fail_with(const std::string& reason, int status) {
    std::fprintf(stderr, "corvane: %s\n", printable(reason).c_str());
    return status;
}

// The state file's path, or why there is none.
bool state_path(std::string& path, std::string& error) {
    path = corvane::sim::default_state_path();
    if (path.empty()) {
        error = "no folder for the embedded simulator's state: set XDG_STATE_HOME or HOME";
        return false;
    }
    return true;
}

// Creates the missing folders of `path` (mode 0700).
bool make_parents(const std::string& path, std::string& error) {
    // The search starts at 1 to skip the root slash, and the part after the last slash is never
    // created. For /a/b/state the folders tried are /a and /a/b. One that exists already gives
    // EEXIST, which is no failure.
    for (size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        const std::string dir = path.substr(0, slash);
        if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
            error = "cannot create the folder " + dir + ": " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

// Holds `path`.lock, waiting at most `wait_seconds` for another run to let it go: the
// descriptor, or -1 with `error`.
int lock_state(const std::string& path, int wait_seconds, std::string& error) {
    if (!make_parents(path, error)) return -1;
    const std::string lock_path = path + ".lock";
    // Close-on-exec matters because a flock lasts until every copy of the descriptor is closed: a
    // program started from here would otherwise keep the lock.
    const int fd = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = "cannot open " + lock_path + ": " + std::strerror(errno);
        return -1;
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(wait_seconds);
    for (;;) {
        // flock has no time-out of its own, so the lock is tried without blocking and polled every
        // 50 ms. The deadline is checked only after a failed try, so a wait of 0 seconds still
        // makes one attempt.
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
        if (errno != EWOULDBLOCK && errno != EINTR) {
            error = "cannot lock " + lock_path + ": " + std::strerror(errno);
            break;
        }
        if (std::chrono::steady_clock::now() >= until) {
            error = "the embedded simulator's state " + path +
                    " is in use by another corvane (a 'corvane sim serve' speaks to other "
                    "programs: give them --device 127.0.0.1 --port PORT)";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    close(fd);
    return -1;
}

}  // namespace

// --- EmbeddedState -------------------------------------------------------------------------

EmbeddedState::EmbeddedState() = default;

EmbeddedState::~EmbeddedState() {
    if (lock_fd_ >= 0) close(lock_fd_);  // lets the lock go
}

// The lock comes before the load, so that what is read cannot be changed by another run before
// this one saves. It stays held after a successful return, until the object is destroyed.
int EmbeddedState::open(corvane::sim::Simulator& sim, int wait_seconds, std::string& error) {
    if (!state_path(path_, error)) return EXIT_SETUP;
    lock_fd_ = lock_state(path_, wait_seconds, error);
    if (lock_fd_ < 0) return EXIT_SETUP;
    corvane::sim::DeviceState& state = sim.state();
    keeper_ = std::make_unique<corvane::sim::StateKeeper>(state, path_);
    bool found = false;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        std::string why;
        if (!corvane::sim::load_state_file(path_, state, found, why)) {
            error = "the embedded simulator's state cannot be read: " + why +
                    "\n(move the file away, or run 'corvane sim reset' to start again from the "
                    "samples)";
            return EXIT_SETUP;
        }
        // The keeper is told the text of the state as loaded, so that it can tell a later change
        // from what the file already holds.
        if (found) keeper_->note_saved(corvane::sim::state_text(state));
    }
    // No file yet: the samples, written after the first request or at the end.
    if (!found) corvane::sim::seed_sample_boxes(state);  // takes the state's lock itself
    return EXIT_OK;
}

// The returned function holds a plain pointer to the keeper, so it must not run once this object
// is gone. Taken before open(), it does nothing.
std::function<void()> EmbeddedState::hook() {
    corvane::sim::StateKeeper* keeper = keeper_.get();
    return [keeper] {
        if (keeper) keeper->save();
    };
}

bool EmbeddedState::save(std::string& error) {
    if (!keeper_) return true;
    if (keeper_->save(&error)) return true;
    error = "the embedded simulator's state was not saved: " + error;
    return false;
}

// --- the commands ----------------------------------------------------------------------------

namespace {

// The old file is never read, so a reset also works when its content can no longer be loaded.
int sim_reset(const CommandLine& line) {
    std::string path, error;
    if (!state_path(path, error)) return fail_with(error, EXIT_SETUP);
    const int fd = lock_state(path, line.timeout_seconds, error);
    if (fd < 0) return fail_with(error, EXIT_SETUP);
    corvane::sim::DeviceState state;
    std::string text;
    corvane::sim::seed_sample_boxes(state);  // takes the state's lock itself
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        text = corvane::sim::state_text(state);
    }
    // Saved while the lock is still held; the descriptor is closed on success and failure alike
    // before the result is looked at.
    const bool saved = corvane::sim::save_state_file(path, text, error);
    close(fd);
    if (!saved) return fail_with(error, EXIT_FAILED);
    if (line.json) {
        Json json;
        json.begin_object().key("state").value(path).key("reset").value(true).end_object();
        std::printf("%s\n", json.text().c_str());
    } else {
        std::printf("the embedded simulator's samples are back in %s\n", printable(path).c_str());
    }
    // Output is buffered, so a full disk or a closed pipe may show only at the flush. The samples
    // are already in the file by then.
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? EXIT_OK : EXIT_FAILED;
}

int sim_serve(const CommandLine& line) {
    // SIGINT and SIGTERM are blocked before any thread starts and taken below, so that every
    // thread of the simulator inherits the mask.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

    corvane::sim::Simulator sim;
    EmbeddedState state;
    std::string error;
    const int opened = state.open(sim, line.timeout_seconds, error);
    if (opened != EXIT_OK) return fail_with(error, opened);
    corvane::sim::Simulator::Options options;
    // state.open() has already filled the state, from the file or with the samples.
    options.seed = false;
    options.record_requests = false;
    options.http_port = static_cast<int>(std::strtol(line.value("http-port", "9090").c_str(), nullptr, 10));
    options.https_port = line.has("https-port")
                             ? static_cast<int>(std::strtol(line.value("https-port").c_str(), nullptr, 10))
                             : -1;
    options.after_request = state.hook();
    if (!sim.start(options, &error))
        return fail_with("cannot start the simulator: " + error, EXIT_SETUP);
    // Written once before the ports are announced, so that a state file that cannot be written
    // ends the command before other programs connect.
    if (!state.save(error)) {
        sim.stop();
        return fail_with(error, EXIT_FAILED);
    }
    std::printf("http 127.0.0.1:%d\n", sim.http_port());
    if (sim.https_port() >= 0)
        std::printf("https 127.0.0.1:%d\nca %s\n", sim.https_port(), sim.ca_file().c_str());
    std::printf("state %s\n", state.path().c_str());
    // Standard output to a pipe is fully buffered; without the flush a program waiting to read the
    // ports would get nothing while the server runs.
    std::fflush(stdout);
    const long exit_after =
        line.has("exit-after") ? std::strtol(line.value("exit-after").c_str(), nullptr, 10) : -1;
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        timespec slice = {1, 0};
        // Returns the signal's number, or -1 when the one-second slice passes without one, which
        // gives the loop its regular look at `exit_after`. With an `exit_after` of 0 the loop ends
        // after the first slice.
        if (sigtimedwait(&stop_signals, nullptr, &slice) >= 0) {
            std::fputs("corvane: stopping...\n", stderr);
            break;
        }
        if (exit_after >= 0) {
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            if (now.tv_sec - start.tv_sec >= exit_after) break;
        }
    }
    // The simulator stops before the last save, so that no request changes the state after it has
    // been written.
    sim.stop();
    if (!state.save(error)) return fail_with(error, EXIT_FAILED);
    return EXIT_OK;
}

}  // namespace

int run_sim_command(const CommandLine& line) {
    if (line.command == "reset") return sim_reset(line);
    if (line.command == "serve") return sim_serve(line);
    return fail_with("unknown sim command", EXIT_USAGE);
}

}  // namespace corvane_cli

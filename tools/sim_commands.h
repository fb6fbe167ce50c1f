#pragma once
// The embedded simulator's lasting state, and the commands that work on it: `sim reset`
// (the samples again) and `sim serve` (the simulator for other programs on 127.0.0.1).
#include <functional>
#include <memory>
#include <string>

#include "cli_options.h"

namespace corvane {
namespace sim {
class Simulator;
class StateKeeper;
}  // namespace sim
}  // namespace corvane

namespace corvane_cli {

/// The state file of the embedded simulator, held for one run of the program: no other run
/// reads or writes it meanwhile (it waits for the file, at most the time it is given), so
/// that two commands at once cannot lose each other's changes.
class EmbeddedState {
public:
    EmbeddedState();
    ~EmbeddedState();
    EmbeddedState(const EmbeddedState&) = delete;
    EmbeddedState& operator=(const EmbeddedState&) = delete;

    /// Takes the state file and reads it into `sim`, which has not started: the samples when
    /// there is no file yet. Returns an exit status; on failure `error` says why.
    int open(corvane::sim::Simulator& sim, int wait_seconds, std::string& error);
    /// For the simulator's Options::after_request: the file is written when the state
    /// changed.
    std::function<void()> hook();
    /// Writes the state when it changed; false, with `error`, when the file could not be
    /// written (now or after an earlier request).
    bool save(std::string& error);
    const std::string& path() const { return path_; }

private:
    std::string path_;
    int lock_fd_ = -1;
    std::unique_ptr<corvane::sim::StateKeeper> keeper_;
};

/// `corvane sim reset` and `corvane sim serve`.
int run_sim_command(const CommandLine& line);

}  // namespace corvane_cli

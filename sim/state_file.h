#pragma once
// The simulator's lasting state in a file: the boxes, their documents, the polling box, the
// users and the address book, so that a simulator started again finds what the last one left.
// Enumerations, sessions and download jobs live only as long as the simulator runs.
//
// The file is text, one record a line, fields separated by a tab; in a field, '%', a tab, a
// line break and every other control byte are written as %XX (two hex digits). Its first line
// names the format and its version, its last line is "end", so that a file cut short is told
// from a whole one:
//
//   corvane-simulator-state<TAB>1
//   polling<TAB>DELETE(0|1)<TAB>OVERWRITE(0|1)
//   box<TAB>TYPE<TAB>NUMBER<TAB>NAME<TAB>OWNER<TAB>OWNER-TYPE<TAB>PERMISSION<TAB>QUOTA
//      <TAB>AUTO-DELETE<TAB>STORAGE-DAYS<TAB>OVERWRITE<TAB>DOCUMENTS<TAB>USED<TAB>PASSWORD
//   document<TAB>TYPE|polling<TAB>NUMBER|-<TAB>NAME<TAB>PAGES<TAB>RESOLUTION
//      <TAB>RESOLUTION-TEXT<TAB>PAPER<TAB>REGISTERED<TAB>SIZE<TAB>FORM<TAB>MODIFIED
//      <TAB>PICTURE-TYPE
//   user<TAB>ID<TAB>LOGIN<TAB>PASSWORD<TAB>NAME<TAB>READING
//   address<TAB>ID<TAB>GROUP(0|1)<TAB>NAME<TAB>READING<TAB>MAIL<TAB>FAX<TAB>MEMBERS
//   end
//
// Numbers are decimal; a date is its ten fields (second, minute, hour, day, month from 0,
// year from 1900, weekday, day of the year, summer time, zone) separated by commas; MEMBERS
// are ids separated by commas. A document line follows the line of its box. Lines starting
// with '#' are comments. The simulator checks passwords against what it keeps, so they are
// in the file as they are: the file is made readable by its owner only.
#include <functional>
#include <mutex>
#include <string>
#include <utility>

#include "sim/simulator.h"

namespace corvane {
namespace sim {

/// The lasting part of `state` in the file's format; the caller holds the state's lock.
std::string state_text(const DeviceState& state);

/// Puts the records of `text` in the place of the lasting part of `state` (the caller holds
/// its lock). False, with `error` naming the line and what is wrong with it, when the text is
/// not a whole state file of a version this code reads; `state` is then as it was.
bool read_state_text(const std::string& text, DeviceState& state, std::string& error);

/// Reads the state file `path` into `state`. `found` tells whether there was a file; a
/// missing file is no error. False with `error` ("PATH: line N: ...") for a file that cannot
/// be read or is damaged.
bool load_state_file(const std::string& path, DeviceState& state, bool& found, std::string& error);

/// Writes `text` whole to a temporary file beside `path`, flushed to the disk, and renames it
/// over `path`, so that a reader finds the old file or the new one, never a part. Creates the
/// missing folders of `path` (mode 0700); the file's mode is 0600.
bool save_state_file(const std::string& path, const std::string& text, std::string& error);

/// Keeps a state file in step with a running simulator: save() writes the file when the
/// lasting state differs from what was last written (or read). Safe from any thread.
class StateKeeper {
public:
    StateKeeper(DeviceState& state, std::string path) : state_(state), path_(std::move(path)) {}
    /// What the file holds now (after a load or a save), so that an unchanged state is not
    /// written again.
    void note_saved(std::string text);
    /// Writes the state when it changed; false with `error` when that failed. The last error
    /// stays for last_error() until a save succeeds.
    bool save(std::string* error = nullptr);
    std::string last_error() const;
    const std::string& path() const { return path_; }
    /// A hook for Simulator::Options::after_request.
    std::function<void()> hook() {
        return [this] { save(); };
    }

private:
    DeviceState& state_;
    const std::string path_;
    mutable std::mutex mutex_;
    std::string saved_;
    std::string last_error_;
};

/// The state file's place for a user: $XDG_STATE_HOME/corvane/simulator-state, else
/// $HOME/.local/state/corvane/simulator-state. Empty when neither variable is set (or the
/// first is not an absolute path and there is no HOME).
std::string default_state_path();

}  // namespace sim
}  // namespace corvane

#pragma once
// Which device a command speaks to: its options, else the environment, else the user's
// configuration file; the embedded simulator only when none of them names a device.
#include <string>

#include "cli_options.h"

namespace corvane_cli {

/// The configuration file: $XDG_CONFIG_HOME/corvane/config, else ~/.config/corvane/config
/// (empty when neither variable gives a place).
std::string config_path();

/// Fills the device, port, TLS, CA file and user of `line` that its options left unset from
/// the environment (CORVANE_DEVICE, CORVANE_PORT, CORVANE_CA, CORVANE_USER) or the
/// configuration file. The device comes from --device, else CORVANE_DEVICE, else the file's
/// `device`; the port, CA file, TLS and user come from their options, else from the same
/// place as the device. `source` names where the device came from ("" when none did: the
/// embedded simulator). False, with `error`, for a value that is wrong where it was found.
bool choose_device(CommandLine& line, std::string& source, std::string& error);

/// What --help says about it, the file's format included.
extern const char kDeviceHelp[];

}  // namespace corvane_cli

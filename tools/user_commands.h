#pragma once
// The commands of the user list.
#include "cli_options.h"
#include "session.h"

namespace corvane_cli {

/// Runs `line.command` of the users group ("list"); returns the exit status.
int run_user_command(Session& session, const CommandLine& line);

}  // namespace corvane_cli

#pragma once
// The commands of the authentication service: login (in and out again) and the status.
#include "cli_options.h"
#include "session.h"

namespace corvane_cli {

/// Runs `line.command` ("login", "auth-status"); returns the exit status.
int run_auth_command(Session& session, const CommandLine& line);

}  // namespace corvane_cli

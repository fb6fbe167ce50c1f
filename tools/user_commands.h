#pragma once
// The commands of the user list and the address book.
#include "cli_options.h"
#include "session.h"

namespace corvane_cli {

/// Runs `line.command` of the users group ("list", "add"); returns the exit status.
int run_user_command(Session& session, const CommandLine& line);

/// Runs `line.command` of the address group ("add"); returns the exit status.
int run_address_command(Session& session, const CommandLine& line);

}  // namespace corvane_cli

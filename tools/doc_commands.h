#pragma once
// The document commands: each issues its calls through the session and prints what came back.
#include "cli_options.h"
#include "session.h"

namespace corvane_cli {

/// Runs `line.command` of the "doc" group; returns the exit status. Results go to standard
/// output, reasons for failures to standard error.
int run_doc_command(Session& session, const CommandLine& line);

}  // namespace corvane_cli

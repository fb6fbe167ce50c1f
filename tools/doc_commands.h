#pragma once
// The document commands: each issues its calls through the session and prints what came back.
#include <corvane/corvane.h>

#include <string>

#include "cli_options.h"
#include "session.h"

namespace corvane_cli {

/// The documents of a box, or of the polling box with `polling`: an enumeration opened, read
/// and destroyed. Empty on success, else why not.
std::string list_documents(Session& session, const corvane::BoxHandle& handle, bool polling,
                           unsigned chunk, corvane::ResultInfo_DocList::Rows& rows);

/// "2009/03/07 14:05:09" as ISO 8601, "2009-03-07T14:05:09"; any other text as it came.
std::string iso_date(const std::string& stamp);

/// Runs `line.command` of the "doc" group; returns the exit status. Results go to standard
/// output, reasons for failures to standard error.
int run_doc_command(Session& session, const CommandLine& line);

}  // namespace corvane_cli

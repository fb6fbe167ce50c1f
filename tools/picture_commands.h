#pragma once
// The picture commands: the thumbnails of a box (with a contact sheet), the preview of a page,
// and the stored-data download of documents, each written into a folder.
#include "cli_options.h"
#include "session.h"

namespace corvane_cli {

/// Runs "thumbs", "preview" or "download"; returns the exit status. Results go to standard
/// output, progress and reasons for failures to standard error. Ctrl-C (SIGINT) cancels a
/// transfer: the program then exits with EXIT_INTERRUPTED.
int run_picture_command(Session& session, const CommandLine& line);

}  // namespace corvane_cli

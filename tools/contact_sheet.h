#pragma once
// The contact sheet of `corvane thumbs --html`: one self-contained HTML page that shows the
// thumbnails written beside it, each with its document's name, page count and date.
#include <string>
#include <vector>

namespace corvane_cli {

struct SheetEntry {
    std::string name;  // the document's name as the device gave it (any bytes)
    std::string file;  // the picture's file name in the sheet's folder, no folder part
    unsigned pages = 0;
    bool pages_known = false;
    std::string date;  // "" when not known
};

/// `text` safe inside HTML text and quoted attribute values: & < > " ' as character
/// references, control characters as '?'.
std::string html_escape(const std::string& text);

/// A file name as a relative URL: every byte outside A-Z a-z 0-9 - . _ ~ percent-encoded, so
/// that the name can neither leave the folder nor break the attribute it sits in.
std::string url_escape(const std::string& file_name);

/// The whole page. On load, a small inline script writes into <span id="decoded"> how many
/// pictures the browser decoded (naturalWidth above 0), out of <span id="total">.
std::string contact_sheet_html(const std::string& title, const std::vector<SheetEntry>& entries);

}  // namespace corvane_cli

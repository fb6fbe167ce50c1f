#pragma once
// CSV files as people export them from spreadsheets: fields separated by commas, quoted with
// double quotes when they hold commas, quotes ("" stands for one) or line breaks; lines ending
// in LF or CRLF; UTF-8 (with or without a byte order mark) or Shift_JIS.
#include <string>
#include <vector>

namespace corvane_cli {

using CsvRow = std::vector<std::string>;

/// Splits `text` (UTF-8) into rows of fields; an empty last line is no row. False with `error`
/// (naming the line) for a quote left open or text after a closing quote.
bool parse_csv(const std::string& text, std::vector<CsvRow>& rows, std::string& error);

/// The same, reading the whole text: `lines` gets the line each row begins on, and `errors`
/// one text per row that cannot be read ("line 4: text after a closing quote"), which is
/// left out of `rows`. A quote left open takes the rest of the text with it.
void parse_csv_all(const std::string& text, std::vector<CsvRow>& rows, std::vector<size_t>& lines,
                   std::vector<std::string>& errors);

/// The text of a file in UTF-8: `encoding` "utf-8", "shift_jis", or "auto" (UTF-8 when the
/// bytes are valid UTF-8, else Shift_JIS). A UTF-8 byte order mark is dropped. False with
/// `error` when the file cannot be read or converted.
bool read_text_file(const std::string& path, const std::string& encoding, std::string& text,
                    std::string& error);

/// Rows as records: the first row names the columns; each later row becomes a map from column
/// name (lower case, blanks trimmed) to field. `required` columns must be there.
bool csv_records(const std::vector<CsvRow>& rows, const std::vector<std::string>& required,
                 std::vector<std::vector<std::pair<std::string, std::string>>>& records,
                 std::string& error);

}  // namespace corvane_cli

/*
 * Turns the bytes of a CSV file into records keyed by column name, in three steps that hand their
 * results on through out parameters. read_text_file brings the file to UTF-8, parse_csv_all splits
 * that text into rows with a character-by-character state machine, and csv_records pairs the
 * fields of each later row with the names in the first. parse_csv is the strict form of the second
 * step: one unreadable row makes it fail.
 */
#include "csv.h"

#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fstream>
#include <sstream>

namespace corvane_cli {

namespace {

// The lead byte gives the sequence length: 0xE3 has the bits 1110 in front, so two bytes of the
// form 10xxxxxx must follow. The 9 marks a byte that cannot lead. 0xC0 and 0xC1 are refused
// because they could only spell ASCII the long way, and a sequence cut off by the end of the text
// fails too.
bool valid_utf8(const std::string& s) {
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        size_t more = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : 9;
        if (more == 9 || (more == 1 && c < 0xC2) || i + more >= s.size()) return false;
        for (size_t k = 1; k <= more; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += more + 1;
    }
    return true;
}

bool convert(const std::string& in, const char* from, std::string& out) {
    iconv_t cd = iconv_open("UTF-8", from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    out.clear();
    std::string buffer(4096, '\0');
    char* src = const_cast<char*>(in.data());
    size_t src_left = in.size();
    bool ok = true;
    // iconv moves src and src_left on by itself. E2BIG only means that the buffer is full and
    // another round is needed; any other error ends the loop, and `out` then keeps the part
    // converted so far.
    while (src_left > 0) {
        char* dst = &buffer[0];
        size_t dst_left = buffer.size();
        const size_t rc = iconv(cd, &src, &src_left, &dst, &dst_left);
        out.append(buffer.data(), buffer.size() - dst_left);
        if (rc == static_cast<size_t>(-1) && errno != E2BIG) {
            ok = false;
            break;
        }
    }
    iconv_close(cd);
    return ok;
}

// The casts to unsigned char matter: isspace and tolower are undefined for negative values, which
// non-ASCII bytes have where char is signed.
std::string trimmed_lower(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    std::string out = s.substr(b, e - b);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

bool parse_csv(const std::string& text, std::vector<CsvRow>& rows, std::string& error) {
    std::vector<size_t> lines;
    std::vector<std::string> errors;
    // Rows that could be read stay in `rows` even when the result is false.
    parse_csv_all(text, rows, lines, errors);
    if (errors.empty()) return true;
    error = errors.front();
    return false;
}

void parse_csv_all(const std::string& text, std::vector<CsvRow>& rows, std::vector<size_t>& lines,
                   std::vector<std::string>& errors) {
    rows.clear();
    lines.clear();
    errors.clear();
    size_t row_line = 1;   // where the row being read began
    bool row_bad = false;  // it has an error already: it is skipped to its end
    CsvRow row;
    std::string field;
    bool quoted = false;      // inside a quoted field
    bool was_quoted = false;  // the field began with a quote and it is closed
    bool any = false;         // the row has begun
    size_t line = 1;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"') {
                // A doubled quote stands for one and its second half is skipped: "a""b" gives a"b.
                if (i + 1 < text.size() && text[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else {
                    quoted = false;
                    was_quoted = true;
                }
            } else {
                // `line` moves on but row_line does not, so an error names the line on which the
                // row began.
                if (c == '\n') ++line;
                field += c;
            }
            continue;
        }
        if (c == '\n' || c == '\r') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            // A blank line leaves all three conditions false and adds no row, while a line holding
            // just "" gives a row with one empty field. `lines` grows together with `rows`, so
            // lines[k] belongs to rows[k].
            if (!row_bad && (any || !field.empty() || was_quoted)) {
                row.push_back(field);
                rows.push_back(row);
                lines.push_back(row_line);
            }
            row.clear();
            field.clear();
            was_quoted = false;
            any = false;
            row_bad = false;
            ++line;
            row_line = line;
        } else if (row_bad) {
            // The rest of a row that cannot be read.
        } else if (c == ',') {
            row.push_back(field);
            field.clear();
            was_quoted = false;
            // Marks the row as begun, so that "a," gives two fields, the second one empty.
            any = true;
        } else if (c == '"' && field.empty() && !was_quoted) {
            // Only a quote at the start of a field opens quoting; in 5"x it is kept as an ordinary
            // character.
            quoted = true;
            any = true;
        } else if (was_quoted) {
            errors.push_back("line " + std::to_string(row_line) + ": text after a closing quote");
            // Quotes lose their meaning until the next line break, so a bad row gives one error.
            row_bad = true;
        } else {
            field += c;
            any = true;
        }
    }
    if (quoted) {
        errors.push_back("line " + std::to_string(row_line) + ": a quote is not closed");
        return;
    }
    // The last row may end without a line break.
    if (!row_bad && (any || !field.empty() || was_quoted)) {
        row.push_back(field);
        rows.push_back(row);
        lines.push_back(row_line);
    }
}

bool read_text_file(const std::string& path, const std::string& encoding, std::string& text,
                    std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    std::stringstream s;
    s << in.rdbuf();
    std::string bytes = s.str();
    // Dropped before the encoding is looked at; left in, the mark would become part of the first
    // column's name.
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
    const bool utf8 = encoding == "utf-8" || (encoding == "auto" && valid_utf8(bytes));
    if (utf8) {
        if (!valid_utf8(bytes)) {
            error = path + " is not UTF-8";
            return false;
        }
        text = bytes;
        return true;
    }
    if (!convert(bytes, "CP932", text)) {
        error = path + " is neither UTF-8 nor Shift_JIS";
        return false;
    }
    return true;
}

bool csv_records(const std::vector<CsvRow>& rows, const std::vector<std::string>& required,
                 std::vector<std::vector<std::pair<std::string, std::string>>>& records,
                 std::string& error) {
    records.clear();
    if (rows.empty()) {
        error = "the file is empty";
        return false;
    }
    std::vector<std::string> names;
    // Only the heading is normalised, so the names in `required` must already be lower case and
    // trimmed.
    for (const std::string& n : rows[0]) names.push_back(trimmed_lower(n));
    for (const std::string& r : required)
        if (std::find(names.begin(), names.end(), r) == names.end()) {
            error = "no column '" + r + "' in the first line";
            return false;
        }
    for (size_t i = 1; i < rows.size(); ++i) {
        // A surplus field has no column name to go under, so the row is refused rather than cut.
        if (rows[i].size() > names.size()) {
            error = "row " + std::to_string(i + 1) + " has more fields than the first";
            return false;
        }
        std::vector<std::pair<std::string, std::string>> record;
        // Short rows are filled up: under three columns, the row "a,b" gets an empty third field.
        // Pairs keep the column order, and a repeated column name appears twice.
        for (size_t k = 0; k < names.size(); ++k)
            record.emplace_back(names[k], k < rows[i].size() ? rows[i][k] : std::string());
        records.push_back(record);
    }
    return true;
}

}  // namespace corvane_cli

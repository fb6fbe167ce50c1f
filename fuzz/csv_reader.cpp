// The command-line host's CSV reader: a file as a person exports it (any bytes, read as UTF-8,
// Shift_JIS or either), split into rows and made into records. Whatever the bytes, reading
// ends in a result or a clear error; the text it hands on is UTF-8; rows that parse come back
// unchanged after being written out again with every field quoted; and every record has one
// field per column of the first row.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/csv.h"

namespace {

const char* const ENCODINGS[] = {"auto", "utf-8", "shift_jis"};

// UTF-8 in its byte structure: each lead byte followed by as many continuation bytes as it
// announces. With `strict`, also as RFC 3629 has it: no overlong form, no surrogate, nothing
// past U+10FFFF. The reader hands on a file that is UTF-8 as it is, so only its structure is
// checked there; a text it converted from Shift_JIS must be strict.
bool utf8(const std::string& s, bool strict) {
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        const size_t n = c < 0x80 ? 0 : (c >= 0xC2 && c <= 0xDF) ? 1 : (c >= 0xE0 && c <= 0xEF) ? 2
                         : (c >= 0xF0 && c <= 0xF7) ? 3 : 9;
        if (n == 9 || i + n >= s.size()) return false;
        for (size_t k = 1; k <= n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        if (strict) {
            const auto d = n ? static_cast<unsigned char>(s[i + 1]) : 0;
            if (c > 0xF4 || (c == 0xE0 && d < 0xA0) || (c == 0xED && d >= 0xA0) ||
                (c == 0xF0 && d < 0x90) || (c == 0xF4 && d >= 0x90))
                return false;
        }
        i += n + 1;
    }
    return true;
}

// The rows as a CSV text with every field quoted.
std::string written_out(const std::vector<corvane_cli::CsvRow>& rows) {
    std::string out;
    for (const corvane_cli::CsvRow& row : rows) {
        for (size_t k = 0; k < row.size(); ++k) {
            if (k) out += ',';
            out += '"';
            for (char c : row[k]) out += c == '"' ? std::string("\"\"") : std::string(1, c);
            out += '"';
        }
        out += "\r\n";
    }
    return out;
}

const std::string& scratch_file() {
    static const std::string path = [] {
        const char* dir = std::getenv("TMPDIR");
        return std::string(dir && *dir ? dir : "/tmp") + "/corvane_fuzz_csv_" +
               std::to_string(::getpid()) + ".csv";
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace corvane_cli;
    if (size < 1) return 0;
    const char* encoding = ENCODINGS[data[0] % 3];
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

    // The file as the host reads it.
    std::string text, error;
    {
        FILE* f = std::fopen(scratch_file().c_str(), "wb");
        if (!f) std::abort();
        if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size())
            std::abort();
        std::fclose(f);
    }
    const bool read = read_text_file(scratch_file(), encoding, text, error);
    std::remove(scratch_file().c_str());
    if (read && !utf8(text, std::string(encoding) == "shift_jis")) std::abort();
    if (!read && error.empty()) std::abort();

    // The bytes themselves as the text, whatever they are: the reader splits bytes.
    const std::string& input = read ? text : bytes;
    std::vector<CsvRow> rows;
    if (!parse_csv(input, rows, error)) {
        if (error.compare(0, 5, "line ") != 0) std::abort();
        return 0;
    }
    for (const CsvRow& row : rows)
        if (row.empty()) std::abort();

    std::vector<CsvRow> again;
    std::string again_error;
    if (!parse_csv(written_out(rows), again, again_error) || again != rows) std::abort();

    std::vector<std::vector<std::pair<std::string, std::string>>> records;
    const std::vector<std::string> required = {"login_name", "name"};
    if (csv_records(rows, required, records, error)) {
        if (records.size() + 1 != rows.size()) std::abort();
        for (const auto& record : records)
            if (record.size() != rows[0].size()) std::abort();
    } else if (error.empty()) {
        std::abort();
    }
    return 0;
}

/*
 * Formats text for output: JSON for programs, aligned columns for a terminal. Both sides walk
 * strings with next_code_point(), which decides what counts as valid UTF-8. Json appends to one
 * string, and separate() places the commas from a stack of open containers. Table and
 * key_value_text() clean texts with printable() and pad them by display_width().
 */
#include "output.h"

#include <algorithm>
#include <cstdio>

namespace corvane_cli {
namespace {

// The code point at `i` and its length in bytes; false (length 1) for a byte that does not
// start a valid, shortest-form UTF-8 sequence.
bool next_code_point(const std::string& s, size_t i, char32_t& cp, size_t& len) {
    // Cast because plain char may be signed, and bytes from 0x80 up would then compare as
    // negative.
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    len = 1;
    if (c < 0x80) {
        cp = c;
        return true;
    }
    size_t need = 0;
    char32_t min = 0;
    // The lead byte gives the number of continuation bytes, its own payload bits and the smallest
    // value that needs this length. C3 A9 starts with 3 and becomes (3 << 6) | 0x29 = 0xE9.
    if ((c & 0xE0) == 0xC0) need = 1, cp = c & 0x1F, min = 0x80;
    else if ((c & 0xF0) == 0xE0) need = 2, cp = c & 0x0F, min = 0x800;
    else if ((c & 0xF8) == 0xF0) need = 3, cp = c & 0x07, min = 0x10000;
    else return false;
    // The sequence is cut off by the end of the text. `len` is still 1, so the caller skips only
    // the lead byte.
    if (i + need >= s.size()) return false;
    for (size_t k = 1; k <= need; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return false;
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    // Refuses overlong forms (C0 AF decodes to 0x2F, below 0x80), values past the end of Unicode,
    // and surrogates.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    len = need + 1;
    return true;
}

bool is_wide(char32_t cp) {
    return (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF && cp != 0x303F) ||
           (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
           (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
           (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x1F300 && cp <= 0x1F64F) ||
           (cp >= 0x20000 && cp <= 0x3FFFD);
}

// Includes U+0080 to U+009F, which some terminals obey like escape sequences.
bool is_control(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp < 0xA0); }

}  // namespace

std::string json_string(const std::string& text) {
    std::string out = "\"";
    for (size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        size_t len = 1;
        if (!next_code_point(text, i, cp, len)) {
            // One U+FFFD per bad byte; decoding resumes at the next byte, so valid text after it
            // survives.
            out += "\xEF\xBF\xBD";
            i += 1;
            continue;
        }
        switch (cp) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (cp < 0x20 || cp == 0x7F) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(cp));
                out += buf;
            } else {
                out.append(text, i, len);
            }
        }
        i += len;
    }
    return out + "\"";
}

// Called before anything is written except a closing bracket. A value after its key gets no comma,
// as key() has already placed one if needed. Otherwise a comma goes before every element but a
// container's first: {"a":1,"b":2} gets its only comma from the second key().
void Json::separate() {
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (!first_.empty()) {
        if (!first_.back()) out_ += ",";
        first_.back() = false;
    }
}

Json& Json::begin_object() {
    separate();
    out_ += "{";
    first_.push_back(true);
    return *this;
}
Json& Json::end_object() {
    // Needs a matching begin call, since pop_back() on an empty stack is undefined. The parent
    // needs no change: its flag was cleared when this container began.
    first_.pop_back();
    out_ += "}";
    return *this;
}
Json& Json::begin_array() {
    separate();
    out_ += "[";
    first_.push_back(true);
    return *this;
}
Json& Json::end_array() {
    first_.pop_back();
    out_ += "]";
    return *this;
}
Json& Json::key(const std::string& name) {
    separate();
    out_ += json_string(name) + ":";
    after_key_ = true;
    return *this;
}
Json& Json::value(const std::string& text) {
    separate();
    out_ += json_string(text);
    return *this;
}
Json& Json::value(unsigned long long number) {
    separate();
    out_ += std::to_string(number);
    return *this;
}
// The header's const char* overload keeps string literals away from this one; a pointer would
// otherwise convert to bool before std::string.
Json& Json::value(bool flag) {
    separate();
    out_ += flag ? "true" : "false";
    return *this;
}
Json& Json::null() {
    separate();
    out_ += "null";
    return *this;
}

std::string printable(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        size_t len = 1;
        // A control character of two bytes, such as C2 85, becomes a single '?', because `len`
        // covers the whole sequence.
        if (!next_code_point(text, i, cp, len) || is_control(cp)) out += '?';
        else out.append(text, i, len);
        i += len;
    }
    return out;
}

size_t display_width(const std::string& text) {
    size_t width = 0;
    for (size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        size_t len = 1;
        next_code_point(text, i, cp, len);
        width += is_wide(cp) ? 2 : 1;
        i += len;
    }
    return width;
}

// Measures all rows first, then writes them. The headings fix the number of columns: extra cells
// are dropped and missing ones left blank.
std::string Table::text() const {
    std::vector<size_t> widths(headings_.size(), 0);
    auto measure = [&](const std::vector<std::string>& row) {
        for (size_t c = 0; c < row.size() && c < widths.size(); ++c) {
            const size_t w = display_width(printable(row[c]));
            if (w > widths[c]) widths[c] = w;
        }
    };
    measure(headings_);
    for (const auto& row : rows_) measure(row);
    std::string out;
    auto emit = [&](const std::vector<std::string>& row) {
        std::string line;
        for (size_t c = 0; c < widths.size(); ++c) {
            const std::string cell = c < row.size() ? printable(row[c]) : "";
            line += cell;
            // Cells were measured in the same cleaned form, so the difference cannot go below
            // zero. "NAME" over a widest cell of 6 gets 6 - 4 + 2 = 4 spaces.
            if (c + 1 < widths.size()) line.append(widths[c] - display_width(cell) + 2, ' ');
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out += line + "\n";
    };
    emit(headings_);
    for (const auto& row : rows_) emit(row);
    return out;
}

std::string key_value_text(const std::vector<std::pair<std::string, std::string>>& rows) {
    size_t width = 0;
    // The widest label sets where the values start, two columns after it: beside "Pages", "Name"
    // gets 5 - 4 + 2 = 3 spaces.
    for (const auto& r : rows) width = std::max(width, display_width(r.first));
    std::string out;
    for (const auto& r : rows) {
        out += printable(r.first);
        out.append(width - display_width(r.first) + 2, ' ');
        out += printable(r.second) + "\n";
    }
    return out;
}

}  // namespace corvane_cli

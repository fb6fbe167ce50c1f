#pragma once
// What corvane prints: tables for people, JSON for programs.
#include <string>
#include <utility>
#include <vector>

namespace corvane_cli {

/// A JSON string literal: quotes, backslashes and control characters escaped; bytes that are
/// not valid UTF-8 become U+FFFD, so that the output is always valid JSON.
std::string json_string(const std::string& text);

/// Builds one JSON value, objects and arrays nested by begin/end calls.
class Json {
public:
    Json& begin_object();
    Json& end_object();
    Json& begin_array();
    Json& end_array();
    Json& key(const std::string& name);
    Json& value(const std::string& text);
    Json& value(const char* text) { return value(std::string(text ? text : "")); }
    Json& value(unsigned long long number);
    Json& value(bool flag);
    Json& null();
    const std::string& text() const { return out_; }

private:
    void separate();
    std::string out_;
    std::vector<bool> first_;  // per open container: nothing written in it yet
    bool after_key_ = false;
};

/// Columns aligned by display width (wide characters count two); control characters in
/// texts show as '?', so that a name cannot drive the terminal.
class Table {
public:
    explicit Table(std::vector<std::string> headings) : headings_(std::move(headings)) {}
    void add(std::vector<std::string> row) { rows_.push_back(std::move(row)); }
    std::string text() const;
    size_t size() const { return rows_.size(); }

private:
    std::vector<std::string> headings_;
    std::vector<std::vector<std::string>> rows_;
};

/// Two columns, a label and a value per line, for one record.
std::string key_value_text(const std::vector<std::pair<std::string, std::string>>& rows);

/// The text with control characters replaced by '?', for the terminal.
std::string printable(const std::string& text);
/// How many terminal columns a UTF-8 text takes.
size_t display_width(const std::string& text);

}  // namespace corvane_cli

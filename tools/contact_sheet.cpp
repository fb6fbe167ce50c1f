#include "contact_sheet.h"

#include <cstdio>

namespace corvane_cli {

std::string html_escape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += (u < 0x20 || u == 0x7f) ? '?' : c; break;
        }
    }
    return out;
}

std::string url_escape(const std::string& file_name) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : file_name) {
        const auto u = static_cast<unsigned char>(c);
        const bool plain = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') ||
                           (u >= '0' && u <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
        if (plain) {
            out += c;
        } else {
            out += '%';
            out += kHex[u >> 4];
            out += kHex[u & 15];
        }
    }
    // "." and ".." would name folders, not files.
    if (out == "." || out == "..") out = "%2E" + out.substr(1);
    return out;
}

std::string contact_sheet_html(const std::string& title, const std::vector<SheetEntry>& entries) {
    std::string page;
    page +=
        "<!DOCTYPE html>\n"
        "<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<title>" + html_escape(title) + "</title>\n"
        "<style>\n"
        // Names outside Latin-1 (Japanese ones, say) find a font that has them before the
        // browser's last resort.
        "body{font-family:system-ui,\"Noto Sans\",\"Noto Sans CJK JP\",\"Noto Sans JP\","
        "\"IPAexGothic\",\"IPAGothic\",\"Hiragino Sans\",\"Yu Gothic\",Meiryo,"
        "\"DejaVu Sans\",sans-serif;margin:1.5em;background:#f4f4f4;color:#222}\n"
        "h1{font-size:1.3em;font-weight:600}\n"
        ".sheet{display:grid;grid-template-columns:repeat(auto-fill,minmax(260px,1fr));gap:1em}\n"
        "figure{margin:0;padding:.6em;background:#fff;border:1px solid #ddd;border-radius:4px}\n"
        "figure img{display:block;width:100%;max-width:100%;height:auto;min-height:120px;"
        "object-fit:contain;margin:0 auto;border:1px solid #eee;background:#fafafa}\n"
        "figcaption{margin-top:.5em;font-size:.85em;line-height:1.4;overflow-wrap:anywhere}\n"
        "figcaption .name{display:block;font-weight:600}\n"
        "figcaption .meta{color:#666}\n"
        "figcaption .date{white-space:nowrap}\n"
        "footer{margin-top:1.5em;font-size:.8em;color:#666}\n"
        "</style>\n</head>\n<body>\n"
        "<h1>" + html_escape(title) + "</h1>\n<div class=\"sheet\">\n";
    for (const SheetEntry& e : entries) {
        const std::string href = url_escape(e.file);
        const std::string name = html_escape(e.name);
        std::string meta;
        if (e.pages_known) meta = std::to_string(e.pages) + (e.pages == 1 ? " page" : " pages");
        // A date is one piece: it never breaks at its hyphens or its "T".
        if (!e.date.empty())
            meta += (meta.empty() ? "" : ", ") + std::string("<span class=\"date\">") +
                    html_escape(e.date) + "</span>";
        page += "<figure><a href=\"" + href + "\"><img src=\"" + href + "\" alt=\"" + name +
                "\"></a><figcaption><span class=\"name\">" + name + "</span>";
        if (!meta.empty()) page += "<span class=\"meta\">" + meta + "</span>";
        page += "</figcaption></figure>\n";
    }
    page += "</div>\n<footer><span id=\"decoded\">?</span> of <span id=\"total\">" +
            std::to_string(entries.size()) +
            "</span> pictures shown.</footer>\n"
            "<script>\n"
            "window.addEventListener('load', function () {\n"
            "  var n = 0;\n"
            "  document.querySelectorAll('.sheet img').forEach(function (img) {\n"
            "    if (img.complete && img.naturalWidth > 0) n++;\n"
            "  });\n"
            "  document.getElementById('decoded').textContent = String(n);\n"
            "});\n"
            "</script>\n</body>\n</html>\n";
    return page;
}

}  // namespace corvane_cli

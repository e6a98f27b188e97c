/*
 * Collects a hook's report lines and makes text bound for a one-line result show as written on a
 * terminal. note() prints each line and then keeps it; text() joins the kept lines and write()
 * hands them to the atomic file writer. failed() reads only the last line, so the run's closing
 * line decides the outcome. escapeControls() and shownPath() share one escaper that rewrites line
 * breaks, other C0 controls, DEL and bidirectional marks as escapes.
 */
#include "app/hooks/hook_report.h"

#include <algorithm>
#include <cstdio>

#include "core/common/atomic_file.h"

namespace lumivid {

void HookReport::note(std::string line) {
    print(line);
    lines_.push_back(std::move(line));
}

std::string HookReport::text() const {
    std::string joined;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (i > 0) joined += '\n';
        joined += lines_[i];
    }
    return joined;
}

// Only the last line counts: an earlier "FAILED" line followed by "OK" reads as passed, and an
// empty report reads as not failed.
bool HookReport::failed() const { return !lines_.empty() && lines_.back().starts_with("FAILED"); }

Status HookReport::write(const std::filesystem::path& file) const { return writeFileAtomically(file, text()); }

void HookReport::print(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

namespace {

bool isControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

// The code point of a bidirectional control starting at `at` in UTF-8 text, 0 for none: a
// terminal would show the rest of the line reversed ("…gpj.exe" for "…exe.jpg") or reordered.
char32_t bidiControlAt(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    // U+061C is the two bytes D8 9C; the other marks are three bytes starting E2. For example, E2
    // 80 AE gives (2 << 12) | (0 << 6) | 0x2E = 0x202E. The size check keeps byte(2) inside the
    // text.
    if (at + 1 < text.size() && byte(0) == 0xD8 && byte(1) == 0x9C) return 0x061C;
    if (at + 2 >= text.size() || byte(0) != 0xE2) return 0;
    const char32_t point = (char32_t(byte(0) & 0x0F) << 12) | (char32_t(byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
    const bool bidi = point == 0x200E || point == 0x200F || (point >= 0x202A && point <= 0x202E) ||
                      (point >= 0x2066 && point <= 0x2069);
    return bidi ? point : 0;
}

bool needsEscape(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isControl(static_cast<unsigned char>(text[i])) || bidiControlAt(text, i) != 0) return true;
    }
    return false;
}

std::string escaped(std::string_view text, bool quotesToo) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '\n': out += "\\n"; continue;
            case '\r': out += "\\r"; continue;
            case '\t': out += "\\t"; continue;
            default: break;
        }
        if (const char32_t bidi = bidiControlAt(text, i); bidi != 0) {
            out += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(bidi >> shift) & 15];
            // Skips the mark's remaining bytes, so the loop's ++i lands just past it.
            i += bidi == 0x061C ? 1 : 2;
            continue;
        }
        // In the quoted form, quotes and backslashes are escaped so that the path cannot end the
        // quotes early.
        if (quotesToo && (c == '"' || c == '\\')) {
            out += '\\';
            out += ch;
        } else if (isControl(c)) {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += ch;
        }
    }
    return out;
}

}  // namespace

std::string HookReport::escapeControls(std::string_view text) { return escaped(text, false); }

std::string HookReport::shownPath(std::string_view path) {
    if (!needsEscape(path)) return std::string(path);
    return "\"" + escaped(path, true) + "\"";
}

}  // namespace lumivid

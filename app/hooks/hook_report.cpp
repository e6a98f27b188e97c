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

bool HookReport::failed() const { return !lines_.empty() && lines_.back().starts_with("FAILED"); }

Status HookReport::write(const std::filesystem::path& file) const { return writeFileAtomically(file, text()); }

void HookReport::print(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

namespace {

bool isControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

std::string escaped(std::string_view text, bool quotesToo) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '\n': out += "\\n"; continue;
            case '\r': out += "\\r"; continue;
            case '\t': out += "\\t"; continue;
            default: break;
        }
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
    const bool plain =
        std::none_of(path.begin(), path.end(), [](char c) { return isControl(static_cast<unsigned char>(c)); });
    if (plain) return std::string(path);
    return "\"" + escaped(path, true) + "\"";
}

}  // namespace lumivid

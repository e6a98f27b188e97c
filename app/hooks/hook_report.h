#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/error.h"

namespace lumivid {

// The lines a hook reports: each is printed on standard output the moment it is noted (so a
// watching script sees progress) and kept for the report file written at the end.
class HookReport {
public:
    // Prints `line` and a line feed, flushed at once, and keeps it.
    void note(std::string line);

    const std::vector<std::string>& lines() const { return lines_; }
    // The lines joined by line feeds, with none after the last.
    std::string text() const;
    // The last line says the run failed.
    bool failed() const;

    // Writes text() as UTF-8, atomically: a reader sees the old report or the whole new one.
    Status write(const std::filesystem::path& file) const;

    // Prints one line on standard output, flushed: the hooks' only way of talking.
    static void print(const std::string& line);

    // `text` with its control characters (a line feed, a tab, ...) written as escapes (\n,
    // \t, \x1b), so that a path or a message never breaks the one-line result.
    static std::string escapeControls(std::string_view text);
    // A path as a result line shows it: unchanged when it holds no control character, else in
    // double quotes with its control characters, quotes and backslashes escaped.
    static std::string shownPath(std::string_view path);

private:
    std::vector<std::string> lines_;
};

}  // namespace lumivid

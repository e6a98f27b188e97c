#pragma once

#include <filesystem>
#include <string>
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

private:
    std::vector<std::string> lines_;
};

}  // namespace lumivid

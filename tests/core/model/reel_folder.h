#pragma once

// What the project tests share: reel folders written by hand, and their contents read back to
// show what a call did or did not write.

#include <filesystem>
#include <set>
#include <string>
#include <utility>

#include "support/temp_dir.h"

namespace lumivid {

namespace fs = std::filesystem;
using test::readFile;
using test::TempDir;
using test::writeFile;

namespace test {

using FolderContents = std::set<std::pair<std::string, std::string>>;

// Every entry of `folder` by name with its bytes ("<folder>" for a folder inside).
inline FolderContents folderContents(const fs::path& folder) {
    FolderContents entries;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const auto name = entry.path().filename().string();
        entries.emplace(name, entry.is_regular_file() ? readFile(entry.path()) : std::string("<folder>"));
    }
    return entries;
}

}  // namespace test
}  // namespace lumivid

/*
 * Test FileManager that records each requested path, even on failure, then returns `failure` if
 * set, else success.
 */
#pragma once

#include <optional>
#include <vector>

#include "platform/file_manager.h"

namespace lumivid {

// Remembers what it was asked to show or open.
class FakeFileManager final : public FileManager {
public:
    Status showItem(const QString& path) override {
        shown.push_back(path);
        if (failure) return *failure;
        return success();
    }
    Status openFolder(const QString& path) override {
        opened.push_back(path);
        if (failure) return *failure;
        return success();
    }

    std::vector<QString> shown;
    std::vector<QString> opened;
    // Returned by both calls while set; it stays set until the test clears it.
    std::optional<Error> failure;
};

}  // namespace lumivid

#pragma once

#include <optional>
#include <vector>

#include "platform/file_manager.h"

namespace lumivid {

// Remembers what it was asked to show or open.
class FakeFileManager final : public FileManager {
public:
    PlatformStatus showItem(const QString& path) override {
        shown.push_back(path);
        if (failure) return *failure;
        return platformSuccess();
    }
    PlatformStatus openFolder(const QString& path) override {
        opened.push_back(path);
        if (failure) return *failure;
        return platformSuccess();
    }

    std::vector<QString> shown;
    std::vector<QString> opened;
    std::optional<PlatformError> failure;
};

}  // namespace lumivid

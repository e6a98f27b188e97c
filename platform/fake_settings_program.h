#pragma once

#include <optional>

#include "platform/settings_program.h"

namespace lumivid {

// Counts the openings; fails with `failure` when one is set.
class FakeSettingsProgram final : public SettingsProgram {
public:
    PlatformStatus openScreenRecordingPage() override {
        ++opened;
        if (failure) return *failure;
        return platformSuccess();
    }

    int opened = 0;
    std::optional<PlatformError> failure;
};

}  // namespace lumivid

#pragma once

#include <optional>

#include "platform/desktop/settings_program.h"

namespace lumivid {

// Counts the openings; fails with `failure` when one is set.
class FakeSettingsProgram final : public SettingsProgram {
public:
    Status openScreenRecordingPage() override {
        ++opened;
        if (failure) return *failure;
        return success();
    }

    int opened = 0;
    std::optional<Error> failure;
};

}  // namespace lumivid

#pragma once

#include "core/common/error.h"

namespace lumivid {

// The desktop's own settings program ("Settings"), where the user goes to let Lumivid record the
// screen. Every button that offers to open it goes through this one service.
class SettingsProgram {
public:
    SettingsProgram() = default;
    virtual ~SettingsProgram();
    SettingsProgram(const SettingsProgram&) = delete;
    SettingsProgram& operator=(const SettingsProgram&) = delete;
    SettingsProgram(SettingsProgram&&) = delete;
    SettingsProgram& operator=(SettingsProgram&&) = delete;

    // Starts it on its page for screen sharing and privacy where it has one, else on its first
    // page, and returns without waiting for it. Fails when this desktop has no settings program
    // or it could not be started; the error's message says so in the user's words.
    virtual Status openScreenRecordingPage() = 0;
};

}  // namespace lumivid

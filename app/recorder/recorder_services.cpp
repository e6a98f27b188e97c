#include "app/recorder/recorder_services.h"

#include "app/library/library.h"
#include "app/polish/clock.h"
#include "app/recorder/recorder_stand_ins.h"
#include "app/recorder/recording_controller.h"
#include "platform/host_clock.h"
#include "platform/linux_platform.h"

namespace lumivid {

namespace {

std::shared_ptr<StandInRecordingBar>& standInBar() {
    static auto bar = std::make_shared<StandInRecordingBar>();
    return bar;
}

}  // namespace

RecorderServices RecorderServices::platform() {
    RecorderServices services;
    services.sources = LinuxPlatform::makeSourceProvider();
    services.screen = LinuxPlatform::makeScreenSource();
    services.pointer = LinuxPlatform::makePointerSource();
    services.microphone = LinuxPlatform::makeMicrophoneSource();
    services.camera = LinuxPlatform::makeCameraSource();
    services.bar = standInBar();
    services.countdown = std::make_shared<StandInCountdown>();
    services.picker = std::make_shared<StandInAreaPicker>();
    services.notices = std::make_shared<WidgetRecorderNotices>();
    services.clock = &Clock::system();
    services.hostClock = hostTimeNow;
    services.library = &Library::shared();
    return services;
}

RecordingController& RecordingController::shared() {
    // Kept for the whole run, like the library it hands reels to.
    static RecordingController* const instance = [] {
        auto* controller = new RecordingController(RecorderServices::platform());
        standInBar()->attach(controller);
        return controller;
    }();
    return *instance;
}

}  // namespace lumivid

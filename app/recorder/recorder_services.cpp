/*
 * Wires the recorder to the Linux desktop. platform() fills the services from LinuxPlatform's
 * factories, new panels, and the application's shared clock, library and settings. shared()
 * builds, on its first call, the one controller the application uses from those services. The bar
 * is one static shared pointer, so the services and shared() reach the same bar object.
 */
#include "app/recorder/recorder_services.h"

#include "app/library/library.h"
#include "app/polish/clock.h"
#include "app/recorder/area_picker.h"
#include "app/recorder/countdown_overlay.h"
#include "app/recorder/recording_bar.h"
#include "app/recorder/recording_controller.h"
#include "app/recorder/widget_recorder_notices.h"
#include "app/settings/settings_store.h"
#include "platform/host_clock.h"
#include "platform/linux_platform.h"

namespace lumivid {

namespace {

std::shared_ptr<RecordingBar>& sharedBar() {
    // The bar is built on first use and kept for the whole run. Every call to platform() hands out
    // this same pointer.
    static auto bar = std::make_shared<RecordingBar>();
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
    services.bar = sharedBar();
    services.countdown = std::make_shared<CountdownOverlay>();
    services.picker = std::make_shared<AreaPicker>();
    services.notices = std::make_shared<WidgetRecorderNotices>();
    services.clock = &Clock::system();
    services.hostClock = hostTimeNow;
    services.library = &Library::shared();
    services.settings = &SettingsStore::shared();
    services.freeSpace = freeSpaceOn;
    return services;
}

RecordingController& RecordingController::shared() {
    // Kept for the whole run, like the library it hands reels to.
    static RecordingController* const instance = [] {
        // The controller is made with new and never deleted, so it lives until the process ends.
        auto* controller = new RecordingController(RecorderServices::platform());
        // This is the same bar that platform() just put in the controller's services.
        sharedBar()->attach(controller);
        return controller;
    }();
    return *instance;
}

}  // namespace lumivid

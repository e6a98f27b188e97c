#include "app/recorder_panels/application_recorder.h"

#include <mutex>

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include "app/library_model/library.h"
#include "app/polish/clock.h"
#include "app/polish/toaster.h"
#include "app/recorder/recorder_services.h"
#include "app/recorder/recording_controller.h"
#include "app/recorder_panels/area_picker.h"
#include "app/recorder_panels/countdown_overlay.h"
#include "app/recorder_panels/library_for_recorder.h"
#include "app/recorder_panels/recording_bar.h"
#include "app/recorder_panels/widget_recorder_notices.h"
#include "app/settings/settings_store.h"
#include "platform/common/host_clock.h"
#include "platform/linux_platform.h"

namespace lumivid {

namespace {

// The portal reads and writes its restore token on a thread of its own, while the settings are
// the main thread's. The token is read here once, kept under a lock for the portal, and each new
// one goes back to the settings by a queued call: the portal's thread never waits on the main
// thread, which may itself be waiting for a recording to stop.
ScreenCastTokenStore settingsTokenStore(SettingsStore& settings) {
    struct Kept {
        std::mutex mutex;
        QString token;
    };
    auto kept = std::make_shared<Kept>();
    kept->token = settings.value(SettingsStore::screenCastRestoreToken);
    const QPointer<SettingsStore> store(&settings);
    ScreenCastTokenStore tokens;
    tokens.load = [kept] {
        const std::lock_guard lock(kept->mutex);
        return kept->token;
    };
    tokens.save = [kept, store](const QString& token) {
        {
            const std::lock_guard lock(kept->mutex);
            kept->token = token;
        }
        QMetaObject::invokeMethod(
            qApp,
            [store, token] {
                if (store) store->setValue(SettingsStore::screenCastRestoreToken, token);
            },
            Qt::QueuedConnection);
    };
    return tokens;
}

// The desktop's services and the recorder's panels, `bar` among them.
RecorderServices desktopRecorderServices(Library& library, SettingsStore& settings, Toaster& toaster,
                                         std::shared_ptr<RecordingBar> bar) {
    RecorderServices services;
    LinuxPlatform::RecordingSources recording = LinuxPlatform::makeRecordingSources(settingsTokenStore(settings));
    services.sources = std::move(recording.sources);
    services.screen = std::move(recording.screen);
    services.pointer = std::move(recording.pointer);
    services.microphone = LinuxPlatform::makeMicrophoneSource();
    services.camera = LinuxPlatform::makeCameraSource();
    services.bar = std::move(bar);
    services.countdown = std::make_shared<CountdownOverlay>();
    services.picker = std::make_shared<AreaPicker>();
    services.notices = std::make_shared<WidgetRecorderNotices>(toaster);
    services.clock = &Clock::system();
    services.hostClock = hostTimeNow;
    services.library = std::make_shared<LibraryForRecorder>(library);
    services.settings = &settings;
    services.freeSpace = freeSpaceOn;
    return services;
}

}  // namespace

ApplicationRecorder::ApplicationRecorder(Library& library, SettingsStore& settings, Toaster& toaster) {
    // The controller holds the bar, which opens for it.
    auto bar = std::make_shared<RecordingBar>();
    controller_ = std::make_unique<RecordingController>(desktopRecorderServices(library, settings, toaster, bar));
    bar->attach(controller_.get());
}

ApplicationRecorder::~ApplicationRecorder() = default;

}  // namespace lumivid

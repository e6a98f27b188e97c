#include <QApplication>

#include <gtest/gtest.h>

#include "app/polish/toaster.h"
#include "app/settings/settings_store.h"
#include "app/shell/controller_recorder.h"
#include "app/shell/lumivid_app.h"
#include "app/shell/navigation.h"
#include "core/model/project.h"
#include "platform/desktop/settings_program.h"
#include "platform/hot_key/global_hot_key.h"
#include "recorder/recorder_harness.h"

namespace lumivid {
namespace {

// Quit right after a stop, with the real recorder and library: the application ends only once
// the reel is registered, and the next start's library holds it with its name and the camera's
// offset, not as a reel to recover.
TEST(QuitAfterAStop, TheNextStartFindsTheReel) {
    test::RecorderHarness recorder;
    recorder.camera->device = "Fake camera";
    int eventLoopEnds = 0;
    {
        Navigation navigation;
        LumividApp::Services services;
        services.recorder = std::make_unique<ControllerRecorder>(recorder.controller());
        services.finishUpdater = [](std::function<void()> done) { done(); };
        services.endEventLoop = [&eventLoopEnds] { ++eventLoopEnds; };
        LumividApp app(recorder.libraryHarness.library(), navigation, recorder.libraryHarness.store(),
                       recorder.libraryHarness.toaster(), std::move(services));

        recorder.controller().setCameraOn(true);
        recorder.record();
        recorder.screen->deliver(recorder.hostNow());
        recorder.clock.advance(300);
        for (int i = 0; i < 20; ++i) {
            recorder.camera->deliver(recorder.hostNow());
            recorder.screen->deliver(recorder.hostNow());
            recorder.clock.advance(33);
        }
        recorder.controller().stop();
        app.quit();
        ASSERT_TRUE(test::waitUntil([&] { return eventLoopEnds > 0; }));
    }

    // The next start: a library of its own over the same folder.
    LibraryServices services;
    services.screenAccess = std::make_shared<FakeScreenAccess>();
    Library next(services);
    next.scans().reload();
    const auto& reels = next.reels().projects();
    ASSERT_EQ(reels.size(), 1u);
    EXPECT_EQ(reels[0].info().name.rfind("Recording ", 0), 0u) << reels[0].info().name;
    EXPECT_TRUE(reels[0].info().hasCamera);
    EXPECT_NEAR(reels[0].info().cameraOffset, 0.3, 1e-6);
    EXPECT_TRUE(std::filesystem::exists(reels[0].cameraURL()));
}

}  // namespace
}  // namespace lumivid

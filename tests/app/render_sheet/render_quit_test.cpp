/*
 * Tests that quitting the app while a render runs waits for the render to stop before ending the
 * event loop, and leaves the export folder as it was. The job is started on a shared RenderRuns
 * and brought to real progress before the app exists. The app gets the same runs, an updater hook
 * that finishes at once, and an end-of-loop hook that only counts its calls.
 */
#include <gtest/gtest.h>

#include "app/library_model/library.h"
#include "app/polish/toaster.h"
#include "app/render_model/render_job.h"
#include "app/render_model/render_runs.h"
#include "app/settings/settings_store.h"
#include "app/shell/lumivid_app.h"
#include "app/shell/navigation.h"
#include "app/shell/recorder_controls.h"
#include "platform/desktop/settings_program.h"
#include "platform/hot_key/global_hot_key.h"
#include "platform/screen/fake_screen_access.h"
#include "render_fixtures.h"

namespace lumivid {
namespace {

namespace fs = std::filesystem;

// Quitting while a render runs: the application ends only once the render has stopped, and
// the render leaves neither its unfinished file nor a changed older file behind.
TEST(QuitDuringARender, StopsItAndRemovesItsUnfinishedFile) {
    test::TempDir exports;
    const fs::path file = exports / "Demo.mp4";
    // Written before the render, so the last checks can tell whether the stopped render touched
    // it.
    test::writeFile(file, "an earlier render");
    RenderRuns runs;
    SettingsStore store;
    Toaster toaster;
    auto job = RenderJob::create(runs);
    RenderJob::Request request{test::demoReel(), test::demoReel().info().settings, ExportOptions{}, file, std::nullopt};
    ASSERT_TRUE(job->run(request));
    // Progress, not just a started run, ensures that quit meets a render actually under way.
    ASSERT_TRUE(test::waitForProgress(*job));
    ASSERT_TRUE(job->isRendering());

    int eventLoopEnds = 0;
    {
        LibraryServices libraryServices;
        libraryServices.screenAccess = std::make_shared<FakeScreenAccess>();
        Library library(libraryServices);
        Navigation navigation;
        LumividApp::Services services;
        services.finishUpdater = [](std::function<void()> done) { done(); };
        services.endEventLoop = [&eventLoopEnds] { ++eventLoopEnds; };
        // Sharing the runs is how the app finds the job started above.
        services.renderRuns = &runs;
        LumividApp app(library, navigation, store, toaster, std::move(services));
        app.quit();
        ASSERT_TRUE(test::waitUntil([&] { return eventLoopEnds > 0; }));
        // The end came after the render's.
        EXPECT_FALSE(job->isRendering());
    }
    EXPECT_EQ(runs.running(), 0);
    // A stopped render goes back to set-up, not to done.
    EXPECT_EQ(job->state(), RenderState::setup());
    EXPECT_EQ(test::readFile(file), "an earlier render");
    EXPECT_EQ(test::namesIn(exports.path()), std::vector<std::string>{"Demo.mp4"});
}

}  // namespace
}  // namespace lumivid

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "app/recorder/capture_session.h"
#include "platform/devices/fake_microphone_source.h"
#include "platform/screen/fake_screen_source.h"
#include "support/temp_dir.h"

namespace lumivid {
namespace {

// What had opened when the screen started.
struct AtScreenStart {
    bool movieMade = false;
    int microphoneStarts = 0;
};

// The movie is opened at the plan's size before the microphone and the screen; where the size is
// the screen's to say, the screen starts first, at its own size, and the movie takes it.
TEST(CaptureSessionTest, TheScreenStartsLastUnlessItSaysTheMoviesSize) {
    struct Case {
        const char* what;
        bool sizeFromScreen;
        std::optional<QSize> askedFrameSize;  // of the screen
        QSize screenSize;                     // its frames', which the movie has
        bool openedFirst;                     // the movie and the microphone before the screen
    };
    const QSize planned(640, 360);
    const QSize streamed(500, 400);
    const Case cases[] = {
        {"a display at the listed size", false, planned, planned, true},
        {"a window the desktop chooses", true, std::nullopt, streamed, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const test::TempDir folder;
        FakeScreenSource screen;
        screen.sourceSize = streamed;
        FakeMicrophoneSource microphone;
        AtScreenStart seen;
        screen.whileStarting = [&] {
            seen.movieMade = std::filesystem::exists(folder / "raw.mov");
            seen.microphoneStarts = microphone.starts;
        };
        CaptureSession session(folder.path(), {&screen, &microphone, nullptr}, [] { return 0.0; });
        CapturePlan plan;
        plan.target = {CaptureTarget::Kind::window, 99, std::nullopt};
        plan.pixelSize = planned;
        plan.sizeFromScreen = c.sizeFromScreen;
        plan.microphone = true;
        const Status started = session.start(plan, nullptr);
        ASSERT_TRUE(started) << started.error().describe();
        ASSERT_TRUE(screen.lastConfig);
        EXPECT_EQ(screen.lastConfig->frameSize, c.askedFrameSize);
        EXPECT_EQ(session.screenSize(), c.screenSize);
        EXPECT_EQ(seen.movieMade, c.openedFirst);
        EXPECT_EQ(seen.microphoneStarts, c.openedFirst ? 1 : 0);
        EXPECT_TRUE(std::filesystem::exists(folder / "raw.mov"));
        EXPECT_TRUE(session.microphoneRunning());
        session.stopSources();
    }
}

}  // namespace
}  // namespace lumivid

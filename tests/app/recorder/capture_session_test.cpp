#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "app/recorder/capture_session.h"
#include "core/media/movie_tracks.h"
#include "platform/devices/fake_camera_source.h"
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

// A microphone or a camera switched on that is not there, or does not open, does not stop the
// recording: the session starts without it and says why, in the user's words. raw.mov gets a
// sound track only with a microphone running, so no track is made that nothing could fill.
TEST(CaptureSessionTest, ADeviceMissingOrNotOpeningIsLeftOutAndToldWhy) {
    struct Case {
        const char* what;
        bool microphone;  // a device is there
        std::optional<Error> microphoneFailure;
        bool camera;
        std::optional<Error> cameraFailure;
        const char* microphoneMissing;  // empty: it runs
        const char* cameraMissing;
    };
    const Error microphoneRefused{ErrorDomain::platform, "The microphone couldn’t be opened.",
                                  "pulse default: Connection refused"};
    const Error cameraBusy{ErrorDomain::platform, "The camera couldn’t be opened.", "v4l2 /dev/video0: busy"};
    const Case cases[] = {
        {"both there", true, std::nullopt, true, std::nullopt, "", ""},
        {"no microphone", false, std::nullopt, true, std::nullopt, "No microphone was found.", ""},
        {"a microphone that does not open", true, microphoneRefused, true, std::nullopt,
         "The microphone couldn’t be opened.", ""},
        {"no camera", true, std::nullopt, false, std::nullopt, "", "No camera was found."},
        {"a camera that does not open", true, std::nullopt, true, cameraBusy, "", "The camera couldn’t be opened."},
        {"neither", false, std::nullopt, false, std::nullopt, "No microphone was found.", "No camera was found."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const test::TempDir folder;
        FakeScreenSource screen;
        FakeMicrophoneSource microphone;
        if (!c.microphone) microphone.device.reset();
        microphone.startFailure = c.microphoneFailure;
        FakeCameraSource camera;
        if (!c.camera) camera.device.reset();
        camera.startFailure = c.cameraFailure;
        CaptureSession session(folder.path(), {&screen, &microphone, &camera}, [] { return 10.0; });
        CapturePlan plan;
        plan.target = {CaptureTarget::Kind::display, 1, std::nullopt};
        plan.pixelSize = QSizeF(320, 180);
        plan.microphone = true;
        plan.camera = true;
        const Status started = session.start(plan, nullptr);
        ASSERT_TRUE(started) << "the recording goes on: " << started.error().describe();
        EXPECT_TRUE(screen.running);
        const QString microphoneMissing = QString::fromUtf8(c.microphoneMissing);
        const QString cameraMissing = QString::fromUtf8(c.cameraMissing);
        EXPECT_EQ(session.microphoneRunning(), microphoneMissing.isEmpty());
        EXPECT_EQ(session.microphoneMissing(), microphoneMissing);
        EXPECT_EQ(session.cameraRunning(), cameraMissing.isEmpty());
        EXPECT_EQ(session.cameraMissing(), cameraMissing);

        session.begin(10.0);
        for (int i = 0; i < 15; ++i) {
            const double t = 10.0 + i / 30.0;
            screen.deliver(t);
            microphone.deliver(t, 1600, 0.1f);
            camera.deliver(t);
        }
        session.stopSources();
        const CaptureResult result = session.finish(10.5);
        EXPECT_EQ(result.hasAudio, microphoneMissing.isEmpty());
        EXPECT_EQ(result.hasCamera, cameraMissing.isEmpty());
        const auto tracks = MovieTracks::load(folder / "raw.mov");
        ASSERT_TRUE(tracks) << tracks.error().describe();
        EXPECT_EQ(tracks->hasSound, microphoneMissing.isEmpty()) << "a sound track only for a microphone";
    }
}

}  // namespace
}  // namespace lumivid

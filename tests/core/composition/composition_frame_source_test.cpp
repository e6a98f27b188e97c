#include "core/composition/composition_frame_source.h"
#include "core/composition/reel_compositor.h"

#include <gtest/gtest.h>

#include <functional>

#include "reel_fixtures.h"

namespace lumivid {
namespace {

// A 4 s counting recording at 30 fps with a 3 s counting camera movie beside it.
class CompositionFrameSourceTest : public test::SharedReelTest<CompositionFrameSourceTest> {
public:
    static test::ReelSpec reelSpec() {
        return {.screen = {4.0, 30, false},
                .camera = test::CountingMovie{3.0, 30, false},
                .cameraOffset = 1.0,
                .hasCamera = true};
    }

    static CompositionFrameSource open(
        const ReelComposition& composition,
        CompositionFrameSource::Threads threads = CompositionFrameSource::Threads::perCore) {
        auto source = CompositionFrameSource::open(composition, reel_->sourceSize(), 0, threads);
        EXPECT_TRUE(source.ok()) << (source.ok() ? "" : source.error().message);
        return std::move(source.value());
    }
};

struct MappingCase {
    const char* name;
    std::function<void(ProjectSettings&)> edit;
    std::vector<std::pair<double, int>> outputToFrame;  // output second -> source frame (30 fps)
};

const MappingCase kMappings[] = {
    {"no edits", [](ProjectSettings&) {}, {{0.0, 0}, {1.0, 30}, {3.9, 117}}},
    {"trims",
     [](ProjectSettings& s) {
         s.trimStart = 1.0;
         s.trimEnd = 3.0;
     },
     // Source 2.99 s: frame 89 (2.967 s) is on screen, frame 90 (3.0 s) not yet.
     {{0.0, 30}, {1.5, 75}, {1.99, 89}}},
    {"a cut",
     [](ProjectSettings& s) {
         s.cuts.push_back(CutSegment{Uuid::random(), 1.0, 2.0});
     },
     {{0.5, 15}, {1.0, 60}, {2.5, 105}}},
    {"twice as fast",
     [](ProjectSettings& s) {
         s.speeds.push_back(SpeedSegment{Uuid::random(), 0.0, 2.0, 2.0});
     },
     {{0.5, 30}, {1.0, 60}, {1.5, 75}}},
    {"half speed",
     [](ProjectSettings& s) {
         s.speeds.push_back(SpeedSegment{Uuid::random(), 1.0, 2.0, 0.5});
     },
     {{1.0, 30}, {2.0, 45}, {3.0, 60}, {3.5, 75}}},
    {"trim, cut and speed together",
     [](ProjectSettings& s) {
         s.trimStart = 0.5;
         s.cuts.push_back(CutSegment{Uuid::random(), 1.5, 2.0});
         s.speeds.push_back(SpeedSegment{Uuid::random(), 2.0, 3.0, 2.0});
     },
     {{0.2, 21}, {1.25, 75}, {2.0, 105}}},
};

TEST_F(CompositionFrameSourceTest, OutputTimeShowsTheMappedSourceFrame) {
    // Decoded on a thread per core or on one, the same frames.
    using Threads = CompositionFrameSource::Threads;
    for (const Threads threads : {Threads::perCore, Threads::one}) {
        SCOPED_TRACE(threads == Threads::one ? "one thread" : "a thread per core");
        for (const auto& c : kMappings) {
            ProjectSettings settings;
            c.edit(settings);
            auto composition = ReelComposition::build(*reel_, settings);
            ASSERT_TRUE(composition.ok()) << c.name;
            CompositionFrameSource source = open(*composition, threads);
            for (const auto& [output, frame] : c.outputToFrame) {
                auto pictures = source.picturesAt(output);
                ASSERT_TRUE(pictures.ok()) << c.name;
                EXPECT_EQ(test::countedIndex(pictures->screen.toImage()), frame) << c.name << " at " << output;
                // The renderer is always handed the source time, never the output time.
                EXPECT_NEAR(pictures->sourceSeconds, composition->map.source(output), 1e-12) << c.name;
            }
        }
    }
}

struct CameraFrameCase {
    double outputSeconds;
    std::optional<int> cameraFrame;
};

TEST_F(CompositionFrameSourceTest, CameraPictureIsShiftedByTheOffset) {
    // Offset 1 s: source time s shows camera time s - 1; before 1 s there is no camera yet.
    const CameraFrameCase cases[] = {{0.5, std::nullopt}, {1.0, 0}, {2.0, 30}, {3.5, 75}};
    auto composition = ReelComposition::build(*reel_, {});
    ASSERT_TRUE(composition.ok());
    CompositionFrameSource source = open(*composition);
    for (const auto& c : cases) {
        auto pictures = source.picturesAt(c.outputSeconds);
        ASSERT_TRUE(pictures.ok());
        ASSERT_EQ(pictures->camera.has_value(), c.cameraFrame.has_value()) << c.outputSeconds;
        if (c.cameraFrame) {
            EXPECT_EQ(test::countedIndex(pictures->camera->toImage()), *c.cameraFrame);
        }
    }
}

TEST_F(CompositionFrameSourceTest, NoScreenPictureGivesBlackAtTheSourceSize) {
    auto composition = ReelComposition::build(*reel_, {});
    ASSERT_TRUE(composition.ok());
    // As if the movie's video began only at 1 s.
    composition->screen.front().sourceStart = 1.0;
    composition->screen.front().outputStart = 1.0;
    CompositionFrameSource source = open(*composition);
    auto early = source.picturesAt(0.5);
    ASSERT_TRUE(early.ok());
    EXPECT_EQ(early->screen.size(), QSize(test::kReelWidth, test::kReelHeight));
    EXPECT_EQ(early->screen.toImage().pixel(10, 10), qRgb(0, 0, 0));
    EXPECT_EQ(early->screen.toImage().pixel(150, 80), qRgb(0, 0, 0));
    auto later = source.picturesAt(1.5);
    ASSERT_TRUE(later.ok());
    EXPECT_EQ(test::countedIndex(later->screen.toImage()), 45);
}

// A stop given to an open source reaches the readers of both movies: a request it stops fails
// (the screen) or comes without the picture (the camera), and the source goes on afterwards.
TEST_F(CompositionFrameSourceTest, AStopGivenAfterTheOpeningReachesEveryMovie) {
    const struct {
        const char* name;
        double screenFrom;  // the recording's picture begins here (output and source seconds)
        bool screenStops;   // else only the camera's picture is asked for a packet
    } cases[] = {
        {"the recording", 0.0, true},
        {"the camera, where the recording shows no picture", 4.0, false},
    };
    constexpr double kFar = 3.5;  // camera frame 75, screen frame 105
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto composition = ReelComposition::build(*reel_, {});
        ASSERT_TRUE(composition.ok());
        composition->screen.front().sourceStart = c.screenFrom;
        composition->screen.front().outputStart = c.screenFrom;
        CompositionFrameSource source = open(*composition);
        bool stopping = true;
        int asked = 0;
        source.setStopCheck([&] {
            ++asked;
            return stopping;
        });
        auto stopped = source.picturesAt(kFar);
        EXPECT_GE(asked, 1);
        if (c.screenStops) {
            ASSERT_FALSE(stopped.ok());
            EXPECT_EQ(stopped.error().domain, ErrorDomain::cancelled);
        } else {
            ASSERT_TRUE(stopped.ok()) << stopped.error().message;
            EXPECT_FALSE(stopped->camera.has_value());
        }
        stopping = false;
        auto pictures = source.picturesAt(kFar);
        ASSERT_TRUE(pictures.ok()) << pictures.error().message;
        if (c.screenStops) {
            EXPECT_EQ(test::countedIndex(pictures->screen.toImage()), 105);
        }
        ASSERT_TRUE(pictures->camera.has_value());
        EXPECT_EQ(test::countedIndex(pictures->camera->toImage()), 75);
    }
}

TEST_F(CompositionFrameSourceTest, CompositorDrawsTheMappedFrameOnTheCanvas) {
    ProjectSettings settings;
    settings.speeds.push_back(SpeedSegment{Uuid::random(), 0.0, 2.0, 2.0});
    auto composition = ReelComposition::build(*reel_, settings);
    ASSERT_TRUE(composition.ok());
    auto renderer = std::make_shared<const FrameRenderer>(settings, reel_->sourceSize(), RecordingEvents::empty());
    auto compositor = ReelCompositor::open(*composition, renderer, QSize(160, 90));
    ASSERT_TRUE(compositor.ok());
    QImage out;
    // Output 0.5 s is source 1 s (frame 30); 1.5 s is source 2.5 s (frame 75).
    for (const auto& [output, frame] : {std::pair{0.5, 30}, std::pair{1.5, 75}}) {
        ASSERT_TRUE(compositor->render(output, out).ok());
        EXPECT_EQ(out.size(), QSize(160, 90));
        // The recording sits framed in the middle of the canvas, its halves left and right.
        EXPECT_EQ(test::countedIndex(out), frame) << output;
    }
}

}  // namespace
}  // namespace lumivid

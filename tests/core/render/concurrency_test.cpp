// One renderer, many threads: frames must come out as if drawn one after another.
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>
#include <vector>

#include "core/render/frame_renderer.h"
#include "render_fixtures.h"

namespace lumivid {
namespace {

using test::coordinatePicture;
using test::makeEvents;
using test::solidPicture;

constexpr int kThreads = 6;

class ConcurrentRenderTest : public ::testing::Test {
protected:
    static ProjectSettings busyLook() {
        ProjectSettings settings;
        settings.zooms = {ZoomSegment{Uuid::random(), 0.5, 2.5, 2}};
        return settings;
    }

    // Draws a recording of `recording` at every time from 0 to 3 s `step` apart and at each
    // canvas size, alone and then on kThreads threads sharing one renderer; returns how many
    // frames from the threads differ from the ones drawn alone.
    int mismatchesOnManyThreads(QSize recording, const std::vector<QSize>& sizes, double step) const {
        const QImage screen = coordinatePicture(recording.width(), recording.height());
        const QImage cam = solidPicture(recording.width() / 3, recording.height() * 2 / 5, Qt::green);
        std::vector<double> times;
        for (double t = 0; t < 3; t += step) times.push_back(t);

        const FrameRenderer reference(busyLook(), recording, events);
        std::vector<std::vector<QImage>> expected(sizes.size());
        for (std::size_t s = 0; s < sizes.size(); ++s)
            for (double t : times) expected[s].push_back(reference.render(screen, &cam, t, sizes[s]));

        const FrameRenderer shared(busyLook(), recording, events);
        std::atomic<int> mismatches{0};
        std::latch start(kThreads);
        std::vector<std::thread> threads;
        for (int n = 0; n < kThreads; ++n) {
            threads.emplace_back([&, n] {
                start.arrive_and_wait();
                // Every other thread switches canvas sizes, so the cache is replaced under load.
                const std::size_t s0 = static_cast<std::size_t>(n) % sizes.size();
                QImage out(sizes[s0], QImage::Format_ARGB32_Premultiplied);
                for (std::size_t i = 0; i < times.size(); ++i) {
                    const std::size_t s = n % 2 == 0 ? s0 : (s0 + i) % sizes.size();
                    if (out.size() != sizes[s]) out = QImage(sizes[s], QImage::Format_ARGB32_Premultiplied);
                    shared.render(screen, &cam, times[i], out);
                    if (out != expected[s][i]) ++mismatches;
                }
            });
        }
        for (auto& thread : threads) thread.join();
        return mismatches.load();
    }

    const RecordingEvents events = makeEvents(4, {{0, 0.2, 0.2}, {1, 0.7, 0.6}, {3, 0.4, 0.8}},
                                              {{0.6, 0.5, 0.5}, {1.2, 0.6, 0.6}, {2.0, 0.3, 0.7}});
    const QImage screen = coordinatePicture(960, 600);
    const QImage cam = solidPicture(320, 240, Qt::green);
};

TEST_F(ConcurrentRenderTest, FramesMatchTheOnesDrawnAlone) {
    EXPECT_EQ(mismatchesOnManyThreads({960, 600}, {{640, 360}, {480, 480}}, 0.125), 0);
}

// The same threads on small frames, fewer of them: the thread sanitizer build runs this one,
// where the large frames above take minutes; the address sanitizer build runs both.
TEST_F(ConcurrentRenderTest, SmallFramesMatchTheOnesDrawnAlone) {
    EXPECT_EQ(mismatchesOnManyThreads({240, 150}, {{160, 90}, {120, 120}}, 0.25), 0);
}

TEST_F(ConcurrentRenderTest, FirstFramesOnManyThreadsDrawTheBackdropOnce) {
    const FrameRenderer renderer(busyLook(), {960, 600}, events);
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int n = 0; n < kThreads; ++n) {
        threads.emplace_back([&, n] {
            start.arrive_and_wait();
            QImage out(1280, 720, QImage::Format_ARGB32_Premultiplied);
            renderer.render(screen, &cam, 0.3 * n, out);
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(renderer.backdropDrawCount(), 1);
    EXPECT_EQ(renderer.stageBuildCount(), 1);
}

}  // namespace
}  // namespace lumivid

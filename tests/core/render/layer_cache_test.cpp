// The layer cache on its own, and renderers for changed settings sharing one: only the layers
// that depend on the change are drawn again, and every frame equals a fresh renderer's.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/render/frame_renderer.h"
#include "core/render/layer_cache.h"
#include "render_fixtures.h"

namespace lumivid {
namespace {

using test::coordinatePicture;
using test::makeEvents;
using test::solidPicture;

// Every int layer counts as four bytes, so bytesHeld and the budgets in these tests count in
// fours.
std::function<std::size_t(const int&)> fourBytes() {
    return [](const int&) { return std::size_t{4}; };
}

// A backdrop key holding one 64-bit number, so different n give different keys of the same kind.
LayerCache::Key keyOf(int n) { return std::move(LayerCache::Key(LayerKind::backdrop).add(std::int64_t{n})); }

TEST(LayerCacheTest, DrawsALayerOnceAndFindsItAfterwards) {
    LayerCache cache;
    int draws = 0;
    const std::function<int()> build = [&] { return ++draws; };
    // The build function returns its running count, so the value shows which draw made a layer:
    // all three gets of key 7 see the first draw, and key 8 sees the second.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(*cache.get<int>(keyOf(7), build, fourBytes()), 1);
    EXPECT_EQ(*cache.get<int>(keyOf(8), build, fourBytes()), 2);
    // Two draws, and two gets that found their layer (the second and third of key 7); a kind never
    // asked for stays at zero.
    EXPECT_EQ(cache.counts(LayerKind::backdrop), (LayerCache::Counts{2, 2}));
    EXPECT_EQ(cache.counts(LayerKind::bubble), (LayerCache::Counts{}));
    // Two layers of four bytes each.
    EXPECT_EQ(cache.bytesHeld(), 8u);
}

TEST(LayerCacheTest, KeysOfDifferentValuesOrKindsDiffer) {
    const auto text = [](LayerCache::Key key) { return key.bytes(); };
    // Positive and negative zero compare equal as doubles, and their keys are expected to match
    // byte for byte.
    EXPECT_EQ(text(LayerCache::Key(LayerKind::bubble).add(0.0)), text(LayerCache::Key(LayerKind::bubble).add(-0.0)));
    // The same value under different kinds must give different keys, so layers of one kind never
    // answer for another.
    EXPECT_NE(text(LayerCache::Key(LayerKind::bubble).add(1.0)), text(LayerCache::Key(LayerKind::backdrop).add(1.0)));
    // Two texts in a row cannot be read as two others.
    EXPECT_NE(text(LayerCache::Key(LayerKind::backdrop).add("ab").add("c")),
              text(LayerCache::Key(LayerKind::backdrop).add("a").add("bc")));
}

TEST(LayerCacheTest, StaysWithinItsBudgetDroppingTheLeastRecentlyUsed) {
    LayerCache cache(12);  // three layers of four bytes
    int draws = 0;
    const std::function<int()> build = [&] { return ++draws; };
    // `held` keeps layer 1 alive so that it can be read after the cache drops it.
    auto held = cache.get<int>(keyOf(1), build, fourBytes());
    cache.get<int>(keyOf(2), build, fourBytes());
    cache.get<int>(keyOf(3), build, fourBytes());
    cache.get<int>(keyOf(1), build, fourBytes());  // 1 is now the most recent, 2 the oldest
    // Key 4 takes the held bytes past 12, so the oldest, key 2, is dropped; 3, 1 and 4 remain at
    // exactly 12 bytes, after four draws.
    cache.get<int>(keyOf(4), build, fourBytes());
    EXPECT_EQ(cache.bytesHeld(), 12u);
    EXPECT_EQ(draws, 4);
    // Keys 1 and 3 are still held, so no draw happens.
    cache.get<int>(keyOf(1), build, fourBytes());
    cache.get<int>(keyOf(3), build, fourBytes());
    EXPECT_EQ(draws, 4);
    // Key 2 was dropped and must be drawn again, which is the fifth draw.
    cache.get<int>(keyOf(2), build, fourBytes());
    EXPECT_EQ(draws, 5);
    // A layer dropped from the cache lives on for whoever still holds it.
    EXPECT_EQ(*held, 1);
}

TEST(LayerCacheTest, ManyThreadsWantingOneLayerDrawItOnce) {
    LayerCache cache;
    std::atomic<int> draws{0};
    const std::function<int()> build = [&] {
        // Yielding inside the draw widens the window in which other threads ask for the same key
        // while it is still being drawn.
        std::this_thread::yield();
        return ++draws;
    };
    constexpr int kThreads = 8;
    // The latch holds every thread until all eight have arrived, so their gets overlap as closely
    // as possible.
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int n = 0; n < kThreads; ++n) {
        threads.emplace_back([&] {
            start.arrive_and_wait();
            // Each thread must see the first draw's value; a second draw would give 2.
            if (*cache.get<int>(keyOf(5), build, fourBytes()) != 1) ++wrong;
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(draws.load(), 1);
    EXPECT_EQ(wrong.load(), 0);
    // One draw, and seven gets that found the layer, including the threads that waited while it
    // was drawn.
    EXPECT_EQ(cache.counts(LayerKind::backdrop), (LayerCache::Counts{1, kThreads - 1}));
}

// How many layers of each kind a step drew.
struct LayerCounts {
    int backdrop = 0;
    int stageBase = 0;
    int cornerMasks = 0;
    int bubble = 0;
    int pointerTrack = 0;
    // The defaulted comparison lets EXPECT_EQ compare whole sets of counts.
    bool operator==(const LayerCounts&) const = default;
};

// Printing lets gtest show both sides of a failed comparison.
std::ostream& operator<<(std::ostream& out, const LayerCounts& d) {
    return out << "backdrop " << d.backdrop << ", base " << d.stageBase << ", corners " << d.cornerMasks << ", bubble "
               << d.bubble << ", tracks " << d.pointerTrack;
}

// The build counts add up over the cache's life, so a step's own draws come from subtracting an
// earlier reading.
LayerCounts drawnSoFar(const LayerCache& cache) {
    return {cache.counts(LayerKind::backdrop).builds, cache.counts(LayerKind::stageBase).builds,
            cache.counts(LayerKind::cornerMasks).builds, cache.counts(LayerKind::bubble).builds,
            cache.counts(LayerKind::pointerTrack).builds};
}

// Field-by-field difference; a negative field would mean counts went down.
LayerCounts operator-(const LayerCounts& a, const LayerCounts& b) {
    return {a.backdrop - b.backdrop, a.stageBase - b.stageBase, a.cornerMasks - b.cornerMasks, a.bubble - b.bubble,
            a.pointerTrack - b.pointerTrack};
}

// What a Look sets: the backdrop and the frame around the recording. Three looks apart in each.
void applyLook(ProjectSettings& settings, int which) {
    struct Frame {
        BackgroundKind background;
        int gradientIndex;
        const char* solidHex;
        double padding;
        double cornerRadius;
        double shadow;
    };
    // Every pair of looks differs in padding, corner radius and shadow; look 1 has a solid
    // backdrop, and looks 0 and 2 show different gradients.
    const Frame looks[] = {{BackgroundKind::gradient, 0, "#16161C", 0.075, 20, 0.65},
                           {BackgroundKind::solid, 0, "#F3EFE8", 0.07, 12, 0.3},
                           {BackgroundKind::gradient, 7, "#16161C", 0.07, 18, 0.85}};
    // `which` must be 0, 1 or 2; it is used unchecked as an index.
    const Frame& look = looks[which];
    settings.background = look.background;
    settings.gradientIndex = look.gradientIndex;
    settings.solidHex = look.solidHex;
    settings.padding = look.padding;
    settings.cornerRadius = look.cornerRadius;
    settings.shadow = look.shadow;
}

class SettingsChangeTest : public ::testing::Test {
protected:
    // Shows the camera and zooms twofold from 0.5 s to 2.5 s, so the frames at t = 1.0 fall inside
    // the zoom.
    static ProjectSettings startingLook() {
        ProjectSettings settings;
        settings.showCamera = true;
        settings.zooms = {ZoomSegment{Uuid::random(), 0.5, 2.5, 2}};
        return settings;
    }

    // Each frame draws the same screen and camera pictures; only the renderer, the time and the
    // canvas vary.
    QImage frame(const FrameRenderer& renderer, double t, QSize canvas = {640, 360}) const {
        return renderer.render(screen, &cam, t, canvas);
    }

    // Renderers for six settings on six threads, each thread going through the settings of the
    // others too, share a cache with room for about two canvas layers, so layers are dropped
    // while others draw them: every frame must equal a fresh renderer's.
    void rendersOnManyThreadsSharingASmallCache(QSize canvas) const {
        // At 640×360 one four-byte canvas layer is 921,600 bytes, so the cache holds about two of
        // them.
        const auto canvasBytes = static_cast<std::size_t>(canvas.width()) * canvas.height() * 4;
        auto cache = std::make_shared<LayerCache>(2 * canvasBytes);
        constexpr int kThreads = 6;
        // Padding takes three values by which % 3 and the gradient two by which % 2, so which = 0
        // to 5 gives six different settings.
        const auto settingsOf = [](int which) {
            ProjectSettings settings = startingLook();
            settings.padding = 0.02 * (which % 3);
            settings.gradientIndex = which % 2;
            return settings;
        };
        std::vector<QImage> expected;
        // Expected frames come from renderers without the shared cache, drawn before any thread
        // starts.
        for (int n = 0; n < kThreads; ++n)
            expected.push_back(frame(FrameRenderer(settingsOf(n), {960, 600}, events), 1.0, canvas));
        std::latch start(kThreads);
        std::atomic<int> mismatches{0};
        std::vector<std::thread> threads;
        for (int n = 0; n < kThreads; ++n) {
            threads.emplace_back([&, n] {
                start.arrive_and_wait();
                for (int round = 0; round < 4; ++round) {
                    // Thread n renders settings n, n+1, n+2 and n+3 (mod 6), so every setting is
                    // drawn by four threads at different moments.
                    const int which = (n + round) % kThreads;
                    const FrameRenderer renderer(settingsOf(which), {960, 600}, events, std::nullopt,
                                                 {FillMode::fit, cache});
                    if (frame(renderer, 1.0, canvas) != expected[static_cast<std::size_t>(which)]) ++mismatches;
                }
            });
        }
        for (auto& thread : threads) thread.join();
        EXPECT_EQ(mismatches.load(), 0);
        // The held bytes may pass the budget, but by no more than one canvas-sized layer.
        EXPECT_LE(cache->bytesHeld(), cache->budgetBytes() + canvasBytes);
    }

    // A four-second log with three pointer rows {t, x, y} and two clicks.
    const RecordingEvents events =
        makeEvents(4, {{0, 0.2, 0.2}, {1, 0.7, 0.6}, {3, 0.4, 0.8}}, {{0.6, 0.5, 0.5}, {1.2, 0.6, 0.6}});
    const QImage screen = coordinatePicture(960, 600);
    const QImage cam = solidPicture(320, 240, Qt::green);
};

TEST_F(SettingsChangeTest, OnlyTheLayersThatDependOnTheChangeAreDrawn) {
    struct Case {
        std::string name;
        std::function<void(ProjectSettings&)> change;
        LayerCounts drawn;
    };
    // Each expected count lists draws as {backdrop, stage base, corner masks, bubble, pointer
    // track}; zooms, the pointer's size and a solid colour that is not shown draw no layer.
    const std::vector<Case> cases{
        {"nothing changed", [](ProjectSettings&) {}, {}},
        {"a zoom edited", [](ProjectSettings& s) { s.zooms.front().end = 3.0; }, {}},
        {"a zoom added",
         [](ProjectSettings& s) {
             s.zooms.push_back(ZoomSegment{Uuid::random(), 3, 4, 1.5});
         },
         {}},
        {"padding dragged", [](ProjectSettings& s) { s.padding = 0.05; }, {0, 1, 1, 0, 0}},
        {"corners rounded more", [](ProjectSettings& s) { s.cornerRadius = 30; }, {0, 1, 1, 0, 0}},
        {"shadow stronger", [](ProjectSettings& s) { s.shadow = 0.9; }, {0, 1, 0, 0, 0}},
        {"another gradient", [](ProjectSettings& s) { s.gradientIndex = 5; }, {1, 1, 0, 0, 0}},
        {"a colour chosen for the solid kind while a gradient shows",
         [](ProjectSettings& s) { s.solidHex = "#FF0000"; },
         {}},
        {"camera bubble larger", [](ProjectSettings& s) { s.camSize = 0.3; }, {0, 0, 0, 1, 0}},
        {"camera bubble with rounded corners",
         [](ProjectSettings& s) { s.camShape = CamShape::rounded; },
         {0, 0, 0, 1, 0}},
        {"pointer smoother", [](ProjectSettings& s) { s.cursorSmoothing = 0.9; }, {0, 0, 0, 0, 1}},
        {"pointer larger", [](ProjectSettings& s) { s.cursorSize = 2; }, {}},
        {"another look", [](ProjectSettings& s) { applyLook(s, 1); }, {1, 1, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh cache per case, so the counts of one case cannot leak into the next.
        auto cache = std::make_shared<LayerCache>();
        ProjectSettings settings = startingLook();
        const FrameRenderer before(settings, {960, 600}, events, std::nullopt, {FillMode::fit, cache});
        frame(before, 1.0);
        const LayerCounts start = drawnSoFar(*cache);
        // The first frame draws each layer once and two pointer tracks, the pointer's and the
        // camera's.
        EXPECT_EQ(start, (LayerCounts{1, 1, 1, 1, 2}));

        c.change(settings);
        const FrameRenderer after(settings, {960, 600}, events, std::nullopt, {FillMode::fit, cache});
        const FrameRenderer fresh(settings, {960, 600}, events);
        // The frames cover the time before the zoom, inside it, near its end and after it, and
        // must match those of a renderer without the cache.
        for (double t : {0.0, 1.0, 1.3, 3.5}) EXPECT_EQ(frame(after, t), frame(fresh, t)) << "t " << t;
        // Subtracting the reading taken after the first frame leaves only what the change made the
        // cache draw.
        EXPECT_EQ(drawnSoFar(*cache) - start, c.drawn);
    }
}

TEST_F(SettingsChangeTest, GoingBackToEarlierSettingsDrawsNothing) {
    auto cache = std::make_shared<LayerCache>();
    ProjectSettings settings = startingLook();
    std::vector<ProjectSettings> visited;
    for (int look : {0, 1, 2}) {
        applyLook(settings, look);
        visited.push_back(settings);
        // Each look adds its layers to the one cache, which keeps them for the second pass below.
        frame(FrameRenderer(settings, {960, 600}, events, std::nullopt, {FillMode::fit, cache}), 1.0);
    }
    const LayerCounts drawn = drawnSoFar(*cache);
    for (const ProjectSettings& again : visited) {
        const FrameRenderer renderer(again, {960, 600}, events, std::nullopt, {FillMode::fit, cache});
        EXPECT_EQ(frame(renderer, 1.0), frame(FrameRenderer(again, {960, 600}, events), 1.0));
    }
    // Revisiting the three looks must find every layer already drawn.
    EXPECT_EQ(drawnSoFar(*cache), drawn);
}

TEST_F(SettingsChangeTest, RenderersOnManyThreadsShareASmallCache) {
    rendersOnManyThreadsSharingASmallCache({640, 360});
}

// The same threads on a small canvas: the thread sanitizer build runs this one, where the
// canvas above takes minutes; the address sanitizer build runs both.
TEST_F(SettingsChangeTest, RenderersOnManyThreadsShareASmallCacheOfSmallLayers) {
    rendersOnManyThreadsSharingASmallCache({160, 90});
}

TEST_F(SettingsChangeTest, TheFillModeBelongsToEachRenderer) {
    // Two renderers side by side, one filling and one fitting, each keeps its own mode.
    auto cache = std::make_shared<LayerCache>();
    const ProjectSettings settings = startingLook();
    const FrameRenderer fill(settings, {960, 600}, events, std::nullopt, {FillMode::fill, cache});
    const FrameRenderer fit(settings, {960, 600}, events, std::nullopt, {FillMode::fit, cache});
    const QSize square(400, 400);
    EXPECT_EQ(fill.fill(), FillMode::fill);
    EXPECT_EQ(fit.fill(), FillMode::fit);
    // On a square canvas the fill and fit renderers place the recording's frame differently,
    // although they share one cache.
    EXPECT_NE(fill.geometry({960, 600}, square, 0).frame, fit.geometry({960, 600}, square, 0).frame);
    // Sharing the cache with a fill renderer must not change what the fit renderer draws.
    EXPECT_EQ(fit.render(screen, &cam, 0, square),
              FrameRenderer(settings, {960, 600}, events).render(screen, &cam, 0, square));
}

// Every change of the look makes new renderers of the same pointer log (the editor makes two
// each time): the log is gone through for its fingerprint once, and their tracks come from the
// cache; another log, one number apart, gets tracks of its own.
TEST_F(SettingsChangeTest, RenderersOfOneLogGoThroughItOnce) {
    auto cache = std::make_shared<LayerCache>();
    const RecordingEvents log = makeEvents(4, {{0, 0.2, 0.2}, {1, 0.7, 0.6}, {3, 0.4, 0.8}});
    std::vector<std::unique_ptr<FrameRenderer>> renderers;
    // Three looks and two fill modes give six renderers of the same log.
    for (int look = 0; look < 3; ++look) {
        ProjectSettings settings = startingLook();
        applyLook(settings, look);
        for (const FillMode fill : {FillMode::fit, FillMode::fill}) {
            const RenderOptions options(fill, cache);
            renderers.push_back(std::make_unique<FrameRenderer>(settings, QSizeF(960, 600), log, std::nullopt, options));
        }
    }
    // The log is gone through for its fingerprint once, however many renderers are made from it.
    EXPECT_EQ(log.cursor.fingerprintWorkings(), 1);
    EXPECT_EQ(cache->counts(LayerKind::pointerTrack).builds, 2) << "the pointer's track and the camera's";
    // The same track object is handed to every renderer of this log.
    for (const auto& renderer : renderers) EXPECT_EQ(renderer->cursor(), renderers.front()->cursor());

    // Only the y of the last row differs, 0.81 against 0.8, which must still change the
    // fingerprint.
    const RecordingEvents other = makeEvents(4, {{0, 0.2, 0.2}, {1, 0.7, 0.6}, {3, 0.4, 0.81}});
    const FrameRenderer otherRenderer(startingLook(), {960, 600}, other, std::nullopt, {FillMode::fit, cache});
    EXPECT_NE(other.cursor.fingerprint(), log.cursor.fingerprint());
    // Two more tracks, the pointer's and the camera's, drawn for the other log.
    EXPECT_EQ(cache->counts(LayerKind::pointerTrack).builds, 4);
    EXPECT_NE(otherRenderer.cursor(), renderers.front()->cursor());
    // At t = 3 the log's last row is reached, where the two logs differ.
    EXPECT_NE(otherRenderer.cursor()->position(3), renderers.front()->cursor()->position(3));
}

}  // namespace
}  // namespace lumivid

#include "core/playback/preview_player.h"

#include <gtest/gtest.h>

#include <QScopeGuard>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/composition/reel_compositor.h"
#include "core/composition/reel_fixtures.h"
#include "support/wait_until.h"

namespace lumivid {
namespace {

using test::waitUntil;

constexpr double kFps = 60;
constexpr std::size_t kDrawnAhead = 4;
constexpr std::size_t kDecodedAhead = 3;
// How long a test waits for the player's threads: far more than any machine needs.
constexpr auto kPatience = std::chrono::seconds(30);

// A steady clock the test moves by hand, so playing is timed against it and not the machine.
struct HandClock {
    double now = 500.0;
    void advance(double seconds) { now += seconds; }
};

// Sound whose played position the test sets, and which remembers what the player asked of it.
struct HandSound final : SoundOutput {
    struct Log {
        std::vector<double> starts;
        int stops = 0;
        std::optional<double> heard;
    };
    explicit HandSound(Log& log) : log(log) {}
    void setComposition(std::shared_ptr<const ReelComposition>) override {}
    void start(double outputSeconds) override { log.starts.push_back(outputSeconds); }
    void stop() override { ++log.stops; }
    std::optional<double> playedSeconds() const override { return log.heard; }
    Log& log;
};

enum class Look { dark, light };

// Holds the player's drawing thread before its next drawing while shut, so a test can act while
// a frame is being drawn.
class DrawingGate {
public:
    void shut() {
        const std::lock_guard lock(mutex_);
        shut_ = true;
    }
    void open() {
        {
            const std::lock_guard lock(mutex_);
            shut_ = false;
        }
        changed_.notify_all();
    }
    // Whether the drawing thread waits at the gate, within the test's patience.
    bool waitForHeld(std::chrono::seconds patience) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, patience, [&] { return held_; });
    }
    // The drawing thread's call (PreviewPlayer::Options::beforeDrawing).
    void pass() {
        std::unique_lock lock(mutex_);
        if (!shut_) return;
        held_ = true;
        changed_.notify_all();
        changed_.wait(lock, [&] { return !shut_; });
        held_ = false;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool shut_ = false;
    bool held_ = false;
};

// A 4 s counting recording at 30 fps: every picture shows its own frame number.
class PreviewPlayerTest : public test::SharedReelTest<PreviewPlayerTest> {
public:
    static test::ReelSpec reelSpec() { return {.screen = {4.0, 30, false}, .camera = std::nullopt}; }

protected:
    std::unique_ptr<PreviewPlayer> makePlayer(std::unique_ptr<SoundOutput> sound = nullptr,
                                              DrawingGate* gate = nullptr) {
        PreviewPlayer::Options options;
        if (gate) options.beforeDrawing = [gate] { gate->pass(); };
        options.fps = kFps;
        options.framesDrawnAhead = kDrawnAhead;
        options.framesDecodedAhead = kDecodedAhead;
        options.steadySeconds = [this] { return clock_.now; };
        options.sound = std::move(sound);
        options.openFrames = [this](const ReelComposition& composition, QSizeF size, const std::function<bool()>&) {
            ++opens_;
            return CompositionFrameSource::open(composition, size);
        };
        return std::make_unique<PreviewPlayer>(std::move(options));
    }

    static std::shared_ptr<const ReelComposition> compose(const std::function<void(ProjectSettings&)>& edit) {
        ProjectSettings settings;
        edit(settings);
        auto composition = ReelComposition::build(*reel_, settings);
        EXPECT_TRUE(composition.ok());
        return std::make_shared<const ReelComposition>(std::move(*composition));
    }

    static std::shared_ptr<const FrameRenderer> renderer(Look look) {
        ProjectSettings settings;
        settings.aspect = AspectRatio::original;
        settings.background = BackgroundKind::solid;
        settings.solidHex = look == Look::dark ? "#16161C" : "#E8F0FF";
        return std::make_shared<const FrameRenderer>(settings, reel_->sourceSize(), RecordingEvents{});
    }

    static QSize canvas(int longSide = 320) {
        return FrameRenderer::outputSize(AspectRatio::original, reel_->sourceSize(), LongSide{double(longSide)});
    }

    void start(PreviewPlayer& player, std::shared_ptr<const ReelComposition> composition, Look look = Look::dark) {
        ASSERT_TRUE(player.replace(std::move(composition), renderer(look), canvas()).ok());
    }

    // The next frame the player hands out, waiting for its threads to draw it.
    static std::optional<PlayerFrame> nextFrame(PreviewPlayer& player) {
        std::optional<PlayerFrame> frame;
        test::waitUntil([&] { return (frame = player.frameForNow()).has_value(); }, kPatience);
        return frame;
    }

    // The recording's frame number a preview frame shows.
    static int shownNumber(const PlayerFrame& frame) {
        const FrameGeometry geometry = renderer(Look::dark)->geometry(reel_->sourceSize(), frame.image->size(), 0);
        return test::countedIndex(*frame.image, geometry.frame);
    }

    // The recording's frame number the composition shows at `outputSeconds`, read straight from
    // its movies (one reader per composition, asked mostly in rising order, as a player would).
    int numberAt(const std::shared_ptr<const ReelComposition>& composition, double outputSeconds) {
        if (expectedFor_ != composition) {
            auto source = CompositionFrameSource::open(*composition, reel_->sourceSize());
            EXPECT_TRUE(source.ok());
            expected_.emplace(std::move(*source));
            expectedFor_ = composition;
        }
        auto pictures = expected_->picturesAt(outputSeconds);
        EXPECT_TRUE(pictures.ok());
        return test::countedIndex(pictures->screen.toImage());
    }

    static QRgb backdrop(const PlayerFrame& frame) { return frame.image->pixel(1, 1); }

    HandClock clock_;
    int opens_ = 0;
    std::optional<CompositionFrameSource> expected_;
    std::shared_ptr<const ReelComposition> expectedFor_;
};

const auto kNoEdits = [](ProjectSettings&) {};

void cutOneToTwo(ProjectSettings& s) { s.cuts.push_back(CutSegment{Uuid::random(), 1.0, 2.0}); }
void twiceAsFastFirstTwo(ProjectSettings& s) { s.speeds.push_back(SpeedSegment{Uuid::random(), 0.0, 2.0, 2.0}); }

// The composition shows the recording's frame on screen at a time (the last one begun at or
// before it), so the times below stay clear of the frames' own times.
struct SeekCase {
    const char* name;
    std::function<void(ProjectSettings&)> edit;
    std::vector<std::pair<double, int>> seeks;  // output second -> recording frame shown (30 fps)
};

TEST_F(PreviewPlayerTest, ASeekShowsTheFrameTheCompositionShowsThere) {
    const SeekCase cases[] = {
        {"no edits", kNoEdits, {{1.0, 30}, {0.0, 0}, {2.51, 75}, {3.99, 119}}},
        {"trims",
         [](ProjectSettings& s) {
             s.trimStart = 1.0;
             s.trimEnd = 3.0;
         },
         {{0.0, 30}, {1.5, 75}, {0.7, 51}}},
        {"a cut", cutOneToTwo, {{0.5, 15}, {1.0, 60}, {1.7, 81}, {0.98, 29}}},
        {"twice as fast", twiceAsFastFirstTwo, {{0.5, 30}, {0.755, 45}, {1.5, 75}}},
        // Between two grid times: the grid's frame at 5/60 s would show recording frame 7; at
        // 0.09 s (source 0.27 s) frame 8 (0.267 s) is on screen.
        {"three times as fast",
         [](ProjectSettings& s) {
             s.speeds.push_back(SpeedSegment{Uuid::random(), 0.0, 3.0, 3.0});
         },
         {{0.09, 8}, {0.9, 81}}},
        {"trim, cut and speed together",
         [](ProjectSettings& s) {
             s.trimStart = 0.5;
             s.cuts.push_back(CutSegment{Uuid::random(), 1.5, 2.0});
             s.speeds.push_back(SpeedSegment{Uuid::random(), 2.0, 3.0, 2.0});
         },
         {{0.2, 21}, {1.25, 75}, {2.0, 105}, {1.0, 60}}},
    };
    for (const SeekCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto player = makePlayer();
        start(*player, compose(c.edit));
        for (const auto& [at, number] : c.seeks) {
            SCOPED_TRACE(at);
            player->seek(at);
            const auto frame = nextFrame(*player);
            ASSERT_TRUE(frame.has_value());
            EXPECT_DOUBLE_EQ(frame->outputSeconds, at);
            EXPECT_EQ(frame->index, static_cast<std::int64_t>(std::floor(at * kFps + 1e-9)));
            EXPECT_EQ(shownNumber(*frame), number);
            EXPECT_DOUBLE_EQ(player->currentTime(), at);
        }
    }
}

struct LateSeekCase {
    const char* name;
    std::vector<double> seeks;  // one after the other, without waiting
    bool playing;
};

TEST_F(PreviewPlayerTest, NoFrameOfAnEarlierSeekComesAfterALaterOne) {
    const LateSeekCase cases[] = {
        {"two seeks at once", {3.0, 0.5}, false},
        {"many seeks at once", {0.1, 3.5, 2.0, 0.2, 1.4}, false},
        {"seeks while playing", {3.0, 1.0, 2.5}, true},
    };
    for (const LateSeekCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto composition = compose(cutOneToTwo);
        auto player = makePlayer();
        start(*player, composition);
        // The first place's frames are drawn ahead before the seeks begin.
        ASSERT_TRUE(nextFrame(*player).has_value());
        ASSERT_TRUE(waitUntil([&] { return player->framesWaiting() == kDrawnAhead; }));
        if (c.playing) player->play();
        for (double at : c.seeks) player->seek(at);
        const double last = c.seeks.back();
        for (int tick = 0; tick < 8; ++tick) {
            const auto frame = nextFrame(*player);
            ASSERT_TRUE(frame.has_value());
            EXPECT_GE(frame->outputSeconds, last);
            EXPECT_EQ(shownNumber(*frame), numberAt(composition, frame->outputSeconds));
            if (!c.playing) break;
            clock_.advance(1 / kFps);
        }
    }
}

struct PlayCase {
    const char* name;
    std::function<void(ProjectSettings&)> edit;
    double from;
};

TEST_F(PreviewPlayerTest, PlayingOneSecondShowsEveryFrameOfOneSecond) {
    const PlayCase cases[] = {
        {"from the start", kNoEdits, 0.0},
        {"across a cut", cutOneToTwo, 0.5},
        {"out of a sped-up piece, from between two frames", twiceAsFastFirstTwo, 0.5125},
    };
    for (const PlayCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto composition = compose(c.edit);
        auto player = makePlayer();
        start(*player, composition);
        player->seek(c.from);
        auto first = nextFrame(*player);
        ASSERT_TRUE(first.has_value());
        player->play();
        std::int64_t index = first->index;
        double shownUntil = first->outputSeconds;
        for (int tick = 1; tick <= 60; ++tick) {
            clock_.advance(1 / kFps);
            const auto frame = nextFrame(*player);
            ASSERT_TRUE(frame.has_value()) << tick;
            // Each refresh shows the next frame: none skipped while the drawing keeps up.
            EXPECT_EQ(frame->index, ++index);
            EXPECT_EQ(shownNumber(*frame), numberAt(composition, frame->outputSeconds)) << tick;
            shownUntil = frame->outputSeconds;
        }
        EXPECT_TRUE(player->isPlaying());
        EXPECT_NEAR(player->currentTime() - c.from, 1.0, 0.02);
        EXPECT_NEAR(shownUntil - c.from, 1.0, 0.02);
    }
}

struct DueCase {
    const char* name;
    double advanceFrames;
    std::optional<std::int64_t> shownAhead;  // none: nothing new is due
};

TEST_F(PreviewPlayerTest, TheNewestDueFrameIsShownAndOlderOnesAreSkipped) {
    const DueCase cases[] = {
        {"no time passed", 0, std::nullopt}, {"less than a frame", 0.6, std::nullopt}, {"one frame", 1, 1},
        {"two and a half frames", 2.5, 2},   {"three frames at once", 3, 3},
    };
    for (const DueCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto player = makePlayer();
        start(*player, compose(kNoEdits));
        player->seek(1.0);
        const auto first = nextFrame(*player);
        ASSERT_TRUE(first.has_value());
        ASSERT_TRUE(waitUntil([&] { return player->framesWaiting() == kDrawnAhead; }));
        player->play();
        clock_.advance(c.advanceFrames / kFps);
        const auto frame = player->frameForNow();
        ASSERT_EQ(frame.has_value(), c.shownAhead.has_value());
        if (frame) {
            EXPECT_EQ(frame->index - first->index, *c.shownAhead);
        }
    }
}

TEST_F(PreviewPlayerTest, ANewLookRedrawsTheFramesInHandWithoutReopeningTheMovies) {
    for (const bool playing : {false, true}) {
        SCOPED_TRACE(playing ? "playing" : "paused");
        opens_ = 0;
        auto composition = compose(twiceAsFastFirstTwo);
        auto player = makePlayer();
        start(*player, composition, Look::dark);
        player->seek(1.2);
        const auto before = nextFrame(*player);
        ASSERT_TRUE(before.has_value());
        ASSERT_TRUE(waitUntil([&] { return player->framesWaiting() == kDrawnAhead; }));
        const std::int64_t decoded = player->decodedCount();
        if (playing) player->play();

        const QSize larger = canvas(400);
        player->setRenderer(renderer(Look::light), larger);
        if (!playing) {
            // Paused: the frame on screen comes again at once, in the new look.
            const auto redrawn = nextFrame(*player);
            ASSERT_TRUE(redrawn.has_value());
            EXPECT_EQ(redrawn->index, before->index);
            EXPECT_EQ(redrawn->image->size(), larger);
            EXPECT_NE(backdrop(*redrawn), backdrop(*before));
            EXPECT_EQ(shownNumber(*redrawn), shownNumber(*before));
            EXPECT_FALSE(player->frameForNow().has_value());
            player->play();
        }
        // Past the frames that were waiting drawn, every frame is drawn in the new look.
        const int ticks = static_cast<int>(kDrawnAhead) + 2;
        for (int tick = 1; tick <= ticks; ++tick) {
            clock_.advance(1 / kFps);
            const auto frame = nextFrame(*player);
            ASSERT_TRUE(frame.has_value());
            EXPECT_EQ(frame->index, before->index + tick);
            EXPECT_EQ(shownNumber(*frame), numberAt(composition, frame->outputSeconds)) << tick;
            if (tick > static_cast<int>(kDrawnAhead)) {
                EXPECT_EQ(frame->image->size(), larger) << tick;
                EXPECT_NE(backdrop(*frame), backdrop(*before)) << tick;
            }
        }
        EXPECT_EQ(opens_, 1);
        // The frames in hand were drawn again from the pictures kept: the decoder went on only for
        // the frames shown since beyond those waiting, the drawn queue's refill and its own
        // queue. Decoding the five frames in hand again would take it past that.
        EXPECT_LE(player->decodedCount() - decoded, static_cast<std::int64_t>(ticks + kDecodedAhead));
    }
}

// Just after a reel opens (or a seek), the frame at the playhead may wait drawn when a new look
// comes, and the screen's pull may take it in its old look while it is being drawn again: the
// new look still follows it onto the paused screen, at once.
TEST_F(PreviewPlayerTest, AFrameTakenWhileItIsDrawnAgainShowsItsNewLookNext) {
    DrawingGate gate;
    auto player = makePlayer(nullptr, &gate);
    // Open before the player goes, whatever fails: its drawing thread must be let through to end.
    const auto reopen = qScopeGuard([&] { gate.open(); });
    start(*player, compose(kNoEdits), Look::dark);
    player->seek(1.2);
    // Drawn ahead in the old look, none handed out yet: the first of them is due.
    ASSERT_TRUE(waitUntil([&] { return player->framesWaiting() == kDrawnAhead; }));
    gate.shut();
    player->setRenderer(renderer(Look::light), canvas());
    // The due frame is being drawn again (the first thing drawn for the new look).
    ASSERT_TRUE(gate.waitForHeld(kPatience));
    const auto old = player->frameForNow();
    ASSERT_TRUE(old.has_value());
    gate.open();

    const auto redrawn = nextFrame(*player);
    ASSERT_TRUE(redrawn.has_value()) << "the screen keeps the old look";
    EXPECT_EQ(redrawn->index, old->index);
    EXPECT_EQ(shownNumber(*redrawn), shownNumber(*old));
    EXPECT_NE(backdrop(*redrawn), backdrop(*old));
}

struct EndCase {
    const char* name;
    std::function<void(ProjectSettings&)> edit;
    double length;  // output seconds
};

TEST_F(PreviewPlayerTest, TheEndOfTheCompositionPausesThePlayerThere) {
    const EndCase cases[] = {
        {"the whole recording", kNoEdits, 4.0},
        {"trimmed at the end", [](ProjectSettings& s) { s.trimEnd = 3.0; }, 3.0},
        {"sped up to the end",
         [](ProjectSettings& s) {
             s.speeds.push_back(SpeedSegment{Uuid::random(), 2.5, 4.0, 1.5});
         },
         3.5},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto composition = compose(c.edit);
        ASSERT_NEAR(composition->duration(), c.length, 1e-9);
        auto player = makePlayer();
        start(*player, composition);
        player->seek(c.length - 0.1);
        std::optional<PlayerFrame> last = nextFrame(*player);
        ASSERT_TRUE(last.has_value());
        const auto frameCount = static_cast<std::int64_t>(std::ceil(c.length * kFps - 1e-6));
        player->play();
        for (int tick = 0; tick < 20; ++tick) {
            clock_.advance(1 / kFps);
            const auto due = std::min<std::int64_t>(
                static_cast<std::int64_t>(std::floor(player->currentTime() * kFps + 1e-9)), frameCount - 1);
            if (due > last->index) {
                last = nextFrame(*player);
                ASSERT_TRUE(last.has_value());
            }
        }
        EXPECT_FALSE(player->isPlaying());
        EXPECT_DOUBLE_EQ(player->currentTime(), c.length);
        ASSERT_TRUE(last.has_value());
        // The last frame of the grid, and nothing after it.
        EXPECT_EQ(last->index, frameCount - 1);
        EXPECT_EQ(shownNumber(*last), numberAt(composition, last->outputSeconds));
        clock_.advance(1.0);
        EXPECT_FALSE(player->frameForNow().has_value());
        EXPECT_DOUBLE_EQ(player->currentTime(), c.length);
    }
}

enum class Movies { same, copied };
// Who opens the new composition's movies: replace() itself, or the player's opener beforehand
// on a thread of its own.
enum class Opening { byReplace, beforehand };

struct ReplaceCase {
    const char* name;
    double at;
    bool playing;
    std::function<void(ProjectSettings&)> then;
    Movies movies;  // copied: the new composition reads a copy of the recording
    Opening opening;
    double kept;
};

TEST_F(PreviewPlayerTest, ANewCompositionKeepsThePosition) {
    const ReplaceCase cases[] = {
        {"a cut added before the playhead", 2.5, false, cutOneToTwo, Movies::same, Opening::byReplace, 2.5},
        {"while playing", 1.5, true, twiceAsFastFirstTwo, Movies::same, Opening::byReplace, 1.5},
        {"trimmed short of the playhead", 3.5, false, [](ProjectSettings& s) { s.trimEnd = 3.0; }, Movies::same,
         Opening::byReplace, 3.0},
        {"other movies", 2.5, true, cutOneToTwo, Movies::copied, Opening::byReplace, 2.5},
        {"other movies opened beforehand", 2.5, true, cutOneToTwo, Movies::copied, Opening::beforehand, 2.5},
        {"the same movies, asked of the opener", 2.5, false, cutOneToTwo, Movies::same, Opening::beforehand, 2.5},
    };
    test::TempDir copies;
    for (const ReplaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        opens_ = 0;
        auto player = makePlayer();
        start(*player, compose(kNoEdits));
        player->seek(c.at);
        ASSERT_TRUE(nextFrame(*player).has_value());
        if (c.playing) player->play();

        auto next = compose(c.then);
        if (c.movies == Movies::copied) {
            auto copy = std::make_shared<ReelComposition>(*next);
            copy->screenURL = copies / "raw copy.mov";
            std::filesystem::copy_file(next->screenURL, copy->screenURL,
                                       std::filesystem::copy_options::overwrite_existing);
            next = copy;
        }
        std::shared_ptr<OpenedMovies> movies;
        if (c.opening == Opening::beforehand) {
            const MovieOpener open = player->movieOpener();
            std::thread away([&] {
                auto opened = open(*next, reel_->sourceSize());
                EXPECT_TRUE(opened.ok());
                if (opened) movies = *opened;
            });
            away.join();
            // Movies already open are not opened again.
            EXPECT_EQ(movies != nullptr, c.movies == Movies::copied);
        }
        const int opensBefore = opens_;
        ASSERT_TRUE(player->replace(next, renderer(Look::dark), canvas(), movies).ok());
        if (c.opening == Opening::beforehand) {
            EXPECT_EQ(opens_, opensBefore);
        }
        EXPECT_FALSE(player->isPlaying());
        EXPECT_DOUBLE_EQ(player->currentTime(), c.kept);
        const auto frame = nextFrame(*player);
        ASSERT_TRUE(frame.has_value());
        EXPECT_DOUBLE_EQ(frame->outputSeconds, c.kept);
        EXPECT_EQ(shownNumber(*frame), numberAt(next, c.kept));
        // A new timeline of the same reel decodes on over the movies already open.
        EXPECT_EQ(opens_, c.movies == Movies::same ? 1 : 2);
    }
}

// The movies a player's opener opens elsewhere (the editor's build) are opened for that player
// alone: once it has ended, an opening stops at its first packet instead of decoding a first
// picture nobody will show, which for a giant movie is seconds the application's end waits for.
TEST_F(PreviewPlayerTest, AnOpeningForAPlayerThatHasEndedStops) {
    const struct {
        const char* name;
        bool ended;
    } cases[] = {{"the player is there", false}, {"the player has ended", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto player = std::make_unique<PreviewPlayer>(PreviewPlayer::Options{});
        const MovieOpener open = player->movieOpener();
        if (c.ended) player.reset();
        const auto opened = open(*compose(kNoEdits), reel_->sourceSize());
        if (!c.ended) {
            EXPECT_TRUE(opened.ok()) << opened.error().message;
            continue;
        }
        ASSERT_FALSE(opened.ok());
        EXPECT_EQ(opened.error().domain, ErrorDomain::cancelled);
    }
}

void cutAfterTheFirstTwo(ProjectSettings& s) { s.cuts.push_back(CutSegment{Uuid::random(), 2.5, 3.0}); }

// A step of a paused player: a seek, or a new timeline over the same movies (which keeps the
// position).
struct KeptStep {
    const char* name;
    std::optional<double> seekTo;
    std::function<void(ProjectSettings&)> timeline;
};

TEST_F(PreviewPlayerTest, AFrameFromPicturesKeptIsExactlyTheCompositionsFrame) {
    const KeptStep steps[] = {
        {"a seek", 1.0, nullptr},
        {"a seek on to a frame drawn ahead", 1.0 + 2 / kFps, nullptr},
        {"a seek back to the frame shown before", 1.0, nullptr},
        {"a new timeline keeping the movie time", std::nullopt, cutAfterTheFirstTwo},
        {"a new timeline moving it", std::nullopt, cutOneToTwo},
        {"a seek far away", 2.9, nullptr},
        {"another timeline showing the same movie time there", std::nullopt, twiceAsFastFirstTwo},
    };
    auto player = makePlayer();
    auto composition = compose(kNoEdits);
    start(*player, composition);
    for (const KeptStep& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.seekTo) {
            player->seek(*step.seekTo);
        } else {
            composition = compose(step.timeline);
            ASSERT_TRUE(player->replace(composition, renderer(Look::dark), canvas()).ok());
        }
        const auto frame = nextFrame(*player);
        ASSERT_TRUE(frame.has_value());
        ASSERT_DOUBLE_EQ(frame->outputSeconds, player->currentTime());
        // Drawn apart, from the composition's own movies.
        auto compositor = ReelCompositor::open(*composition, renderer(Look::dark), canvas());
        ASSERT_TRUE(compositor.ok());
        auto expected = compositor->render(frame->outputSeconds);
        ASSERT_TRUE(expected.ok());
        EXPECT_TRUE(frame->image->convertToFormat(QImage::Format_ARGB32_Premultiplied) ==
                    expected->convertToFormat(QImage::Format_ARGB32_Premultiplied));
        // The frames ahead of this one are decoded and kept before the next step.
        ASSERT_TRUE(waitUntil([&] { return player->framesWaiting() == kDrawnAhead; }));
    }
}

struct SameMoviesCase {
    const char* name;
    std::function<void(ProjectSettings&)> timeline;
    bool decodes;
};

TEST_F(PreviewPlayerTest, ANewTimelineOverTheSameMoviesDecodesNothingItHad) {
    const SameMoviesCase cases[] = {
        {"a cut after the playhead", cutAfterTheFirstTwo, false},
        {"a speed change after the playhead",
         [](ProjectSettings& s) {
             s.speeds.push_back(SpeedSegment{Uuid::random(), 2.5, 3.5, 2.0});
         },
         false},
        {"a cut that moves the movie time shown",
         [](ProjectSettings& s) {
             s.cuts.push_back(CutSegment{Uuid::random(), 0.0, 0.2});
         },
         true},
    };
    // Paused at the start, the player decodes the frame on screen and those drawn and decoded
    // ahead of it, then rests.
    const auto atRest = static_cast<std::int64_t>(1 + kDrawnAhead + kDecodedAhead);
    for (const SameMoviesCase& c : cases) {
        SCOPED_TRACE(c.name);
        opens_ = 0;
        auto player = makePlayer();
        start(*player, compose(kNoEdits));
        ASSERT_TRUE(nextFrame(*player).has_value());
        ASSERT_TRUE(waitUntil([&] { return player->decodedCount() == atRest; }));

        auto next = compose(c.timeline);
        ASSERT_TRUE(player->replace(next, renderer(Look::dark), canvas()).ok());
        const auto frame = nextFrame(*player);
        ASSERT_TRUE(frame.has_value());
        EXPECT_EQ(shownNumber(*frame), numberAt(next, 0));
        ASSERT_TRUE(waitUntil([&] { return player->framesWaiting() == kDrawnAhead; }));
        EXPECT_EQ(player->decodedCount() > atRest, c.decodes);
        EXPECT_EQ(opens_, 1);
    }
}

// What the paused player is asked for its shown moment after each step.
struct ShownStep {
    const char* name;
    std::function<void(PreviewPlayer&)> act;
    std::optional<double> shows;  // the output time whose moment it gives; none: nothing
};

TEST_F(PreviewPlayerTest, WhilePausedTheFrameOnScreenGivesItsSourceMoment) {
    auto composition = compose(kNoEdits);
    const auto handOut = [](PreviewPlayer& player) { ASSERT_TRUE(nextFrame(player).has_value()); };
    const ShownStep steps[] = {
        {"before the first frame", [](PreviewPlayer&) {}, std::nullopt},
        {"the first frame handed out", handOut, 0.0},
        {"a seek, before its frame is handed out", [](PreviewPlayer& player) { player.seek(1.0); }, std::nullopt},
        {"the sought frame handed out", handOut, 1.0},
        {"a new look",
         [&](PreviewPlayer& player) {
             player.setRenderer(renderer(Look::light), canvas());
             handOut(player);
         },
         1.0},
        {"a new timeline, before its frame is handed out",
         [&](PreviewPlayer& player) {
             composition = compose(twiceAsFastFirstTwo);
             ASSERT_TRUE(player.replace(composition, renderer(Look::dark), canvas()).ok());
         },
         std::nullopt},
        {"the new timeline's frame handed out", handOut, 1.0},
        {"playing", [](PreviewPlayer& player) { player.play(); }, std::nullopt},
        {"paused again", [](PreviewPlayer& player) { player.pause(); }, 1.0},
    };
    auto player = makePlayer();
    start(*player, composition);
    for (const ShownStep& step : steps) {
        SCOPED_TRACE(step.name);
        step.act(*player);
        const auto shown = player->shownSource();
        ASSERT_EQ(shown.has_value(), step.shows.has_value());
        if (!shown) continue;
        EXPECT_DOUBLE_EQ(shown->sourceSeconds(), composition->shownAt(*step.shows).sourceSeconds);
        const SourceFrame frame = shown->frame();
        EXPECT_EQ(frame.screen.size(), reel_->sourceSize().toSize());
        EXPECT_EQ(test::countedIndex(frame.screen), numberAt(composition, *step.shows));
        EXPECT_FALSE(frame.camera.has_value());
        EXPECT_DOUBLE_EQ(frame.time, shown->sourceSeconds());
    }
}

TEST_F(PreviewPlayerTest, TheShownSourceIsDrawnOnAnotherThreadWhileThePlayerGoesOn) {
    auto composition = compose(kNoEdits);
    auto player = makePlayer();
    start(*player, composition);
    player->seek(2.0);
    ASSERT_TRUE(nextFrame(*player).has_value());
    const auto shown = player->shownSource();
    ASSERT_TRUE(shown.has_value());
    int drawnNumber = -1;
    std::thread away([&drawnNumber, moment = *shown] { drawnNumber = test::countedIndex(moment.frame().screen); });
    // Meanwhile the player moves on, and its decoder lets go of the pictures it had.
    for (const double at : {0.5, 3.5, 1.0}) {
        player->seek(at);
        EXPECT_TRUE(nextFrame(*player).has_value());
    }
    away.join();
    EXPECT_EQ(drawnNumber, numberAt(composition, 2.0));
}

TEST_F(PreviewPlayerTest, ANewCompositionThatCannotBeOpenedLeavesTheOldOnePlaying) {
    auto player = makePlayer();
    EXPECT_FALSE(player->hasItem());
    auto composition = compose(kNoEdits);
    start(*player, composition);
    auto broken = std::make_shared<ReelComposition>(*compose(cutOneToTwo));
    broken->screenURL = reel_->rawURL().parent_path() / "gone.mov";
    EXPECT_FALSE(player->replace(broken, renderer(Look::dark), canvas()).ok());
    EXPECT_TRUE(player->hasItem());
    player->seek(1.5);
    const auto frame = nextFrame(*player);
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(shownNumber(*frame), 45);
}

TEST_F(PreviewPlayerTest, WhileSoundPlaysTheTimeIsWhatHasBeenHeard) {
    HandSound::Log sound;
    auto player = makePlayer(std::make_unique<HandSound>(sound));
    start(*player, compose(kNoEdits));
    player->seek(1.0);

    struct Step {
        const char* name;
        std::function<void()> act;
        double time;
        std::vector<double> starts;  // every start the sound was given so far
        int stops;
    };
    const Step steps[] = {
        {"play starts the sound where the playhead is", [&] { player->play(); }, 1.0, {1.0}, 0},
        {"until the device plays, the sound stands at its start, whatever the steady clock does",
         [&] {
             sound.heard = 1.0;
             clock_.advance(0.5);
         },
         1.0,
         {1.0},
         0},
        {"the time is what has been heard", [&] { sound.heard = 1.25; }, 1.25, {1.0}, 0},
        {"a seek starts the sound afresh there",
         [&] {
             player->seek(2.0);
             sound.heard = 2.0;
         },
         2.0,
         {1.0, 2.0},
         0},
        {"a sound that stops saying leaves the steady clock going on from it",
         [&] {
             sound.heard.reset();
             clock_.advance(0.25);
         },
         2.25,
         {1.0, 2.0},
         0},
        {"pause stops the sound", [&] { player->pause(); }, 2.25, {1.0, 2.0}, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        EXPECT_DOUBLE_EQ(player->currentTime(), step.time);
        EXPECT_EQ(sound.starts, step.starts);
        EXPECT_EQ(sound.stops, step.stops);
    }
}

// Whatever size the recording, the preview decodes pictures no larger than its bound, of the
// recording's shape, showing the frame due; a render reads the same movie at its full size.
TEST(PreviewPlayerPictures, StayWithinTheBoundAndKeepTheirShapeWhileARenderReadsThemWhole) {
    constexpr int bound = PreviewPlayer::kPictureMaxSide;
    const QSize sizes[] = {{4096, 4096}, {3900, 600}, {600, 3900}, {1920, 1080}, {608, 1080}};
    test::TempDir dir;
    for (const QSize size : sizes) {
        SCOPED_TRACE(::testing::Message() << size.width() << " x " << size.height());
        const auto folder = dir.path() / std::to_string(size.width()).append("x").append(std::to_string(size.height()));
        const auto reel = test::makeReel(folder, {.screen = {0.2, 10, false, size}, .camera = std::nullopt});
        ASSERT_TRUE(reel.has_value());
        const auto composition = ReelComposition::build(*reel, ProjectSettings{});
        ASSERT_TRUE(composition.ok());

        auto preview = PreviewPlayer::openForPreview(*composition, reel->sourceSize());
        ASSERT_TRUE(preview.ok());
        auto render = CompositionFrameSource::open(*composition, reel->sourceSize());
        ASSERT_TRUE(render.ok());
        for (const double at : {0.0, 0.1}) {
            const auto shown = preview->picturesAt(at);
            const auto whole = render->picturesAt(at);
            ASSERT_TRUE(shown.ok() && whole.ok());
            const QSize picture = shown->screen.size();
            EXPECT_LE(std::max(picture.width(), picture.height()), bound);
            // The same shape, to the pixel the shrinking rounds to.
            EXPECT_LE(std::abs(double(picture.width()) * size.height() - double(picture.height()) * size.width()),
                      double(std::max(size.width(), size.height())));
            if (std::max(size.width(), size.height()) <= bound) {
                EXPECT_EQ(picture, size);
            }
            EXPECT_EQ(whole->screen.size(), size);
            EXPECT_EQ(test::countedIndex(shown->screen.toImage()), test::countedIndex(whole->screen.toImage()));
            EXPECT_EQ(test::countedIndex(whole->screen.toImage()), int(std::lround(at * 10)));
        }
    }
}

}  // namespace
}  // namespace lumivid

// The preview benchmark's program (bench/preview_vs_ffplay.sh drives it):
//
//   bench_preview_cli play <reel folder> [seconds]
//       plays the reel through the editor's player as the editor does: 1600 pixels on the long
//       side, a pull timer at 60 Hz in a QGuiApplication, each frame handed to a stand-in for
//       the screen that keeps it until the next one. Then, paused: seeks near the playhead and
//       anywhere, timed from seek() to its frame being handed out, and Look changes, timed from
//       setRenderer() to the frame in the new look. Prints one line per measure and a last line
//       the script reads:
//       "result <width>x<height> shown <n> due <m> seek_p95 <ms> look_p95 <ms>".
//
//   bench_preview_cli seeks <count> <pause ms> <reel folder>...
//       one paused player per reel, each given the same seeks in turn (half within 2 s of the
//       playhead, half anywhere), so every reel meets the same load on a shared machine; between
//       two seeks of a player the program waits <pause ms>, as someone looking at the frame
//       would. Prints each reel's p50 and p95 to the frame.
//
// A program of its own rather than a Google Benchmark: it needs an event loop for its timer, as
// the editor has.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <QGuiApplication>
#include <QTimer>

#include "core/common/uuid.h"
#include "core/composition/reel_composition.h"
#include "core/looks/look.h"
#include "core/model/project.h"
#include "core/playback/preview_player.h"
#include "core/render/frame_renderer.h"

namespace {

using namespace lumivid;
using Clock = std::chrono::steady_clock;

constexpr double kRefreshHz = 60;
constexpr double kPreviewLongSide = 1600;
constexpr int kSeeks = 80;
constexpr int kLookChanges = 24;
// A seek or a look change that never shows its frame is a failure, not a slow measure.
constexpr double kGiveUpSeconds = 10;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(values.size()))) - 1;
    return values[std::min(at, values.size() - 1)];
}

double mean(const std::vector<double>& values) {
    double sum = 0;
    for (double v : values) sum += v;
    return values.empty() ? 0 : sum / static_cast<double>(values.size());
}

// What a screen does with a frame: shows it, and lets go of the one before.
struct Screen {
    std::shared_ptr<const QImage> shown;
    std::optional<PlayerFrame> last;

    void show(PlayerFrame frame) {
        shown = frame.image;
        last = std::move(frame);
    }
};

// Waits (without an event loop: the player needs none of the caller's) for the frame that
// `wanted` accepts, handing every frame to the screen; the milliseconds it took, or none.
template <typename Wanted>
std::optional<double> timeToFrame(PreviewPlayer& player, Screen& screen, Clock::time_point since, Wanted wanted) {
    for (;;) {
        if (auto frame = player.frameForNow()) {
            const bool found = wanted(*frame);
            screen.show(std::move(*frame));
            if (found) return msSince(since);
        }
        if (msSince(since) > kGiveUpSeconds * 1000) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::microseconds(250));
    }
}

struct PlayRun {
    std::int64_t shown = 0;
    std::int64_t due = 0;
    double cpu = 0;
    std::vector<double> soundOffsetsMs;  // heard time minus the shown frame's, at every refresh
    std::vector<double> skippedAt;       // playing seconds at which a frame was skipped
    std::int64_t lateTicks = 0;          // refreshes at which a new frame was due and none was drawn
};

// Plays `seconds` from the start with a pull at 60 Hz on absolute deadlines (a screen's refresh
// does not drift), counting the frames handed out against those whose time passed.
PlayRun playWithPull(QGuiApplication& app, PreviewPlayer& player, Screen& screen, double seconds, bool withSound) {
    PlayRun run;
    player.seek(0);
    const auto first = timeToFrame(player, screen, Clock::now(), [](const PlayerFrame&) { return true; });
    if (!first) return run;
    // A paused player has its frames drawn ahead by the time someone presses play.
    const auto filling = Clock::now();
    while (player.framesWaiting() < player.framesDrawnAhead() && msSince(filling) < 1000) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const std::int64_t firstIndex = screen.last->index;
    std::int64_t lastShown = firstIndex;
    std::int64_t lastDue = firstIndex;
    run.shown = 1;

    const double cpuStart = cpuSeconds();
    std::int64_t tick = 0;
    QTimer pull;
    pull.setTimerType(Qt::PreciseTimer);
    pull.setSingleShot(true);
    player.play();
    // A screen's refresh falls anywhere between two frame times, half a refresh after one on
    // average: the pull runs at that phase, never early (a timer's milliseconds are rounded up).
    const Clock::time_point start = Clock::now();
    const auto scheduleNext = [&] {
        const auto deadline = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                                          (static_cast<double>(tick++) + 0.5) / kRefreshHz));
        const double waitMs = std::chrono::duration<double, std::milli>(deadline - Clock::now()).count();
        pull.start(static_cast<int>(std::max(0.0, std::ceil(waitMs))));
    };
    QObject::connect(&pull, &QTimer::timeout, [&] {
        const double now = player.currentTime();
        lastDue = static_cast<std::int64_t>(std::floor(now * kRefreshHz + 1e-9));
        const bool wasDue = lastDue > lastShown;
        if (auto frame = player.frameForNow()) {
            if (frame->index > lastShown && frame->index <= lastDue) ++run.shown;
            if (frame->index > lastShown + 1) run.skippedAt.push_back(msSince(start) / 1000);
            lastShown = std::max(lastShown, frame->index);
            screen.show(std::move(*frame));
        } else if (wasDue) {
            ++run.lateTicks;
        }
        if (withSound) run.soundOffsetsMs.push_back((player.currentTime() - screen.last->outputSeconds) * 1000);
        if (msSince(start) >= seconds * 1000 || !player.isPlaying()) {
            player.pause();
            app.quit();
            return;
        }
        scheduleNext();
    });
    scheduleNext();
    app.exec();
    run.due = lastDue - firstIndex + 1;
    run.cpu = cpuSeconds() - cpuStart;
    return run;
}

struct SeekRun {
    std::vector<double> nearMs;
    std::vector<double> anywhereMs;
    int lost = 0;
};

// Paused seeks, half within 2 s of the playhead (scrubbing, stepping) and half anywhere.
SeekRun seekAround(PreviewPlayer& player, Screen& screen, double duration) {
    SeekRun run;
    std::mt19937 random(7);
    std::uniform_real_distribution<double> anywhere(0.0, duration);
    std::uniform_real_distribution<double> near(-2.0, 2.0);
    for (int i = 0; i < kSeeks; ++i) {
        const bool close = i % 2 == 0;
        const double from = player.currentTime();
        const double target = close ? std::clamp(from + near(random), 0.0, duration) : anywhere(random);
        const auto since = Clock::now();
        player.seek(target);
        const auto ms = timeToFrame(player, screen, since, [&](const PlayerFrame& frame) {
            return std::abs(frame.outputSeconds - target) < 1e-9;
        });
        if (!ms) {
            ++run.lost;
            continue;
        }
        (close ? run.nearMs : run.anywhereMs).push_back(*ms);
    }
    return run;
}

struct LookRun {
    std::vector<double> toFrameMs;
    std::vector<double> rendererMs;
    int lost = 0;
};

// Look changes while paused, each a new renderer for another built-in Look, as the editor makes
// one; timed from setRenderer() to the frame on screen drawn again.
LookRun changeLooks(PreviewPlayer& player, Screen& screen, const Project& project, const RecordingEvents& events,
                    std::shared_ptr<const FrameRenderer> current, QSize canvas) {
    LookRun run;
    player.seek(project.info().duration * 0.37);
    if (!timeToFrame(player, screen, Clock::now(), [](const PlayerFrame&) { return true; })) return run;
    for (int i = 0; i < kLookChanges; ++i) {
        const Look& look = Look::all()[static_cast<std::size_t>(i) % Look::all().size()];
        const auto built = Clock::now();
        auto renderer =
            std::make_shared<const FrameRenderer>(look.applied(current->settings()), project.sourceSize(), events,
                                                  std::nullopt, RenderOptions(FillMode::fit, current->layers()));
        run.rendererMs.push_back(msSince(built));
        const std::int64_t onScreen = screen.last->index;
        const auto since = Clock::now();
        player.setRenderer(renderer, canvas);
        const auto ms =
            timeToFrame(player, screen, since, [&](const PlayerFrame& frame) { return frame.index == onScreen; });
        if (!ms) {
            ++run.lost;
            continue;
        }
        run.toFrameMs.push_back(*ms);
        current = renderer;
    }
    return run;
}

struct EditRun {
    std::vector<double> replaceMs;  // the call itself, on the caller's thread
    std::vector<double> toFrameMs;  // from the call to the new timeline's frame
};

// Timeline edits while paused, as the editor makes them: a cut or a speed change somewhere, the
// new timeline laid on the movies read once when the reel opened, and put in the player. Timed
// from the edit to its frame, the laying included.
EditRun editTimeline(PreviewPlayer& player, Screen& screen, const Project& project,
                     std::shared_ptr<const FrameRenderer> renderer, QSize canvas) {
    EditRun run;
    const double duration = project.info().duration;
    const Result<ReelSources> sources = ReelSources::probe(project);
    if (!sources) return run;
    for (int i = 0; i < 12; ++i) {
        ProjectSettings settings = project.info().settings;
        const double at = duration * (0.1 + 0.07 * i);
        if (i % 2 == 0) {
            settings.cuts.push_back(CutSegment{Uuid::random(), at, at + 1.5});
        } else {
            settings.speeds.push_back(SpeedSegment{Uuid::random(), at, at + 3.0, 2.0});
        }
        const auto since = Clock::now();
        auto shared = std::make_shared<const ReelComposition>(ReelComposition::lay(*sources, settings));
        const auto replacing = Clock::now();
        if (!player.replace(shared, renderer, canvas)) continue;
        run.replaceMs.push_back(msSince(replacing));
        const double kept = player.currentTime();
        const auto ms = timeToFrame(player, screen, since, [&](const PlayerFrame& frame) {
            return std::abs(frame.outputSeconds - kept) < 1e-9;
        });
        if (ms) run.toFrameMs.push_back(*ms);
    }
    return run;
}

// A reel as the editor opens it: its project, settings, composition, renderer and preview canvas.
struct OpenReel {
    Project project;
    ProjectSettings settings;
    RecordingEvents events;
    std::shared_ptr<const ReelComposition> composition;
    std::shared_ptr<const FrameRenderer> renderer;
    QSize canvas;
};

std::optional<OpenReel> openReel(const std::filesystem::path& folder) {
    auto project = Project::load(folder);
    if (!project) {
        std::fprintf(stderr, "no reel in %s: %s\n", folder.c_str(), project.error().describe().c_str());
        return std::nullopt;
    }
    const ProjectSettings settings = project->info().settings;
    auto composition = ReelComposition::build(*project, settings);
    if (!composition) {
        std::fprintf(stderr, "cannot build the composition: %s\n", composition.error().describe().c_str());
        return std::nullopt;
    }
    const QSize canvas = FrameRenderer::outputSize(settings.aspect, project->sourceSize(), LongSide{kPreviewLongSide});
    RecordingEvents events = project->loadEvents();
    auto renderer = std::make_shared<const FrameRenderer>(settings, project->sourceSize(), events);
    auto shared = std::make_shared<const ReelComposition>(std::move(*composition));
    return OpenReel{std::move(*project), settings, std::move(events), std::move(shared), std::move(renderer), canvas};
}

int play(int argc, char** argv, const std::filesystem::path& folder, double seconds) {
    QGuiApplication app(argc, argv);
    std::optional<OpenReel> reel = openReel(folder);
    if (!reel) return 1;
    const Project* project = &reel->project;
    const ProjectSettings& settings = reel->settings;
    const QSize canvas = reel->canvas;
    const auto& renderer = reel->renderer;
    const auto& shared = reel->composition;
    const RecordingEvents& events = reel->events;

    auto player = PreviewPlayer::withSpeaker();
    const bool withSound = shared->hasAudio && player->hasSound();
    // As the editor opens a reel: the movies on a thread of their own (its composition build),
    // then handed to the player on the caller's thread.
    const auto opening = Clock::now();
    Result<std::shared_ptr<OpenedMovies>> movies = std::shared_ptr<OpenedMovies>();
    std::thread away([&, open = player->movieOpener()] { movies = open(*shared, project->sourceSize()); });
    away.join();
    const double openMs = msSince(opening);
    if (!movies) {
        std::fprintf(stderr, "cannot open the reel: %s\n", movies.error().describe().c_str());
        return 1;
    }
    const auto handing = Clock::now();
    if (auto replaced = player->replace(shared, renderer, canvas, *movies); !replaced) {
        std::fprintf(stderr, "cannot open the reel: %s\n", replaced.error().describe().c_str());
        return 1;
    }
    const double replaceMs = msSince(handing);
    std::printf(
        "reel: %.1f s output, %zu zooms, canvas %dx%d; opening took %.1f ms off the caller's thread, "
        "replace() %.1f ms on it\n",
        shared->duration(), settings.zooms.size(), canvas.width(), canvas.height(), openMs, replaceMs);

    Screen screen;
    const double playSeconds = std::min(seconds, shared->duration() - 0.5);
    const PlayRun played = playWithPull(app, *player, screen, playSeconds, withSound);
    std::printf("play: shown %lld of %lld frames due in %.1f s (%lld dropped), %.1f s CPU (%.0f %% of a core)\n",
                static_cast<long long>(played.shown), static_cast<long long>(played.due), playSeconds,
                static_cast<long long>(played.due - played.shown), played.cpu, 100 * played.cpu / playSeconds);
    if (!played.skippedAt.empty()) {
        std::printf("play: %lld refreshes found the due frame not drawn yet; frames skipped at",
                    static_cast<long long>(played.lateTicks));
        for (std::size_t i = 0; i < std::min<std::size_t>(played.skippedAt.size(), 12); ++i) {
            std::printf(" %.2f", played.skippedAt[i]);
        }
        std::printf("%s s\n", played.skippedAt.size() > 12 ? " ..." : "");
    }
    if (withSound) {
        std::printf("sound: picture behind the sound by %.1f ms on average, p95 %.1f ms, most %.1f ms\n",
                    mean(played.soundOffsetsMs), percentile(played.soundOffsetsMs, 0.95),
                    percentile(played.soundOffsetsMs, 1.0));
    } else {
        std::printf("sound: %s\n", shared->hasAudio ? "no sound device" : "the reel has no sound");
    }

    const SeekRun seeks = seekAround(*player, screen, shared->duration());
    std::vector<double> allSeeks = seeks.nearMs;
    allSeeks.insert(allSeeks.end(), seeks.anywhereMs.begin(), seeks.anywhereMs.end());
    std::printf("seek within 2 s: p50 %.1f ms, p95 %.1f ms, most %.1f ms (%zu seeks)\n", percentile(seeks.nearMs, 0.5),
                percentile(seeks.nearMs, 0.95), percentile(seeks.nearMs, 1.0), seeks.nearMs.size());
    std::printf("seek anywhere: p50 %.1f ms, p95 %.1f ms, most %.1f ms (%zu seeks)\n",
                percentile(seeks.anywhereMs, 0.5), percentile(seeks.anywhereMs, 0.95),
                percentile(seeks.anywhereMs, 1.0), seeks.anywhereMs.size());
    if (seeks.lost > 0) std::printf("seek: %d seeks never showed their frame\n", seeks.lost);

    const LookRun looks = changeLooks(*player, screen, *project, events, renderer, canvas);
    std::printf("look change while paused, each in turn (ms):");
    for (double ms : looks.toFrameMs) std::printf(" %.0f", ms);
    std::printf("\n");
    std::printf(
        "look change while paused: to frame p50 %.1f ms, p95 %.1f ms, most %.1f ms (%zu changes); "
        "a new renderer takes %.1f ms (p95) before that\n",
        percentile(looks.toFrameMs, 0.5), percentile(looks.toFrameMs, 0.95), percentile(looks.toFrameMs, 1.0),
        looks.toFrameMs.size(), percentile(looks.rendererMs, 0.95));
    if (looks.lost > 0) std::printf("look: %d changes never showed their frame\n", looks.lost);

    const EditRun edits = editTimeline(*player, screen, *project, renderer, canvas);
    std::printf("timeline edit while paused, each in turn (ms):");
    for (double ms : edits.toFrameMs) std::printf(" %.0f", ms);
    std::printf("\n");
    std::printf(
        "timeline edit while paused (a cut or a speed): replace() p95 %.2f ms on the caller's thread, "
        "to frame p50 %.1f ms, p95 %.1f ms (%zu edits)\n",
        percentile(edits.replaceMs, 0.95), percentile(edits.toFrameMs, 0.5), percentile(edits.toFrameMs, 0.95),
        edits.toFrameMs.size());

    std::printf("result %dx%d shown %lld due %lld seek_p95 %.0f look_p95 %.0f edit_p95 %.0f\n", canvas.width(),
                canvas.height(), static_cast<long long>(played.shown), static_cast<long long>(played.due),
                percentile(allSeeks, 0.95), percentile(looks.toFrameMs, 0.95), percentile(edits.toFrameMs, 0.95));
    return seeks.lost == 0 && looks.lost == 0 ? 0 : 1;
}

// The same seeks on players of several reels, taken in turn (see the top of the file).
int seeksSideBySide(int argc, char** argv, int count, double pauseMs, const std::vector<std::filesystem::path>& reels) {
    QGuiApplication app(argc, argv);
    struct Side {
        std::filesystem::path folder;
        std::unique_ptr<PreviewPlayer> player = std::make_unique<PreviewPlayer>(PreviewPlayer::Options{});
        Screen screen;
        std::vector<double> nearMs;
        std::vector<double> anywhereMs;
        int lost = 0;
    };
    std::vector<Side> sides;
    double duration = 0;
    for (const auto& folder : reels) {
        std::optional<OpenReel> reel = openReel(folder);
        if (!reel) return 1;
        const auto& shared = reel->composition;
        Side side;
        side.folder = folder;
        if (!side.player->replace(shared, reel->renderer, reel->canvas)) return 1;
        side.player->seek(0);
        if (!timeToFrame(*side.player, side.screen, Clock::now(), [](const PlayerFrame&) { return true; })) return 1;
        duration = duration > 0 ? std::min(duration, shared->duration()) : shared->duration();
        sides.push_back(std::move(side));
    }
    std::mt19937 random(11);
    std::uniform_real_distribution<double> anywhere(0.0, duration);
    std::uniform_real_distribution<double> near(-2.0, 2.0);
    double at = 0;
    for (int i = 0; i < count; ++i) {
        const bool close = i % 2 == 0;
        const double target = close ? std::clamp(at + near(random), 0.0, duration) : anywhere(random);
        // Which reel goes first turns with each seek: none always follows another's decoding.
        for (std::size_t k = 0; k < sides.size(); ++k) {
            Side& side = sides[(k + static_cast<std::size_t>(i)) % sides.size()];
            const auto since = Clock::now();
            side.player->seek(target);
            const auto ms = timeToFrame(*side.player, side.screen, since, [&](const PlayerFrame& frame) {
                return std::abs(frame.outputSeconds - target) < 1e-9;
            });
            if (!ms) {
                ++side.lost;
            } else {
                (close ? side.nearMs : side.anywhereMs).push_back(*ms);
            }
            if (pauseMs > 0) std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(pauseMs));
        }
        at = target;
    }
    for (const Side& side : sides) {
        std::vector<double> all = side.nearMs;
        all.insert(all.end(), side.anywhereMs.begin(), side.anywhereMs.end());
        std::printf("%s: seek p50 %.1f ms, p95 %.1f ms (within 2 s p95 %.1f, anywhere p95 %.1f), mean %.1f ms%s\n",
                    side.folder.c_str(), percentile(all, 0.5), percentile(all, 0.95), percentile(side.nearMs, 0.95),
                    percentile(side.anywhereMs, 0.95), mean(all), side.lost > 0 ? ", some never shown" : "");
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "play" && argc >= 3) return play(argc, argv, argv[2], argc > 3 ? std::atof(argv[3]) : 30.0);
    if (command == "seeks" && argc >= 5) {
        return seeksSideBySide(argc, argv, std::atoi(argv[2]), std::atof(argv[3]),
                               std::vector<std::filesystem::path>(argv + 4, argv + argc));
    }
    std::fprintf(stderr,
                 "usage: %s play <reel folder> [seconds]\n       %s seeks <count> <pause ms> <reel folder>...\n",
                 argv[0], argv[0]);
    return 2;
}

#pragma once

#include <atomic>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/editor/editor_model.h"
#include "app/editor/editor_services.h"
#include "app/editor/editor_work.h"
#include "app/polish/manual_clock.h"
#include "app/polish/toaster.h"
#include "app/settings/settings_store.h"
#include "core/playback/player.h"
#include "support/temp_dir.h"

namespace lumivid::test {

// What the fake player was asked and what it answers, shared with the test: the model owns
// the player itself.
struct PlayerScript {
    int replaces = 0;
    int renderers = 0;  // setRenderer() calls
    // The renderer the player draws with now (given by replace() or setRenderer()).
    std::shared_ptr<const FrameRenderer> renderer;
    std::vector<double> seeks;
    std::optional<QSize> size;
    bool item = false;
    bool playing = false;
    double time = 0;  // output seconds
    std::deque<PlayerFrame> frames;
    std::optional<Error> replaceFails;
    // The opener's calls (on whatever thread runs it), how it fails, and the replace() calls
    // that were handed movies it opened.
    int opens = 0;
    std::optional<Error> openFails;
    int replacedWithOpened = 0;
    // The decoded moment behind the frame on screen, given out while paused.
    std::optional<ShownSource> shown;
    // With no scripted frames left, frameForNow() draws the frame at the playhead as the real
    // player does, with the renderer it has then: once after a seek or a new composition, and
    // again for a new renderer. The frame's picture names the Look it was drawn in (its text
    // "look", "none" for settings of no Look).
    bool draws = false;
    bool drawDue = false;
};

class FakePlayer final : public Player {
public:
    explicit FakePlayer(std::shared_ptr<PlayerScript> script) : script_(std::move(script)) {}

    MovieOpener movieOpener() const override;
    using Player::replace;
    Status replace(std::shared_ptr<const ReelComposition>, std::shared_ptr<const FrameRenderer>, QSize size,
                   std::shared_ptr<OpenedMovies> movies) override;
    void setRenderer(std::shared_ptr<const FrameRenderer>, QSize size) override;
    bool hasItem() const override { return script_->item; }
    void play() override { script_->playing = true; }
    void pause() override { script_->playing = false; }
    bool isPlaying() const override { return script_->playing; }
    void seek(double outputSeconds) override;
    double currentTime() const override { return script_->time; }
    std::optional<PlayerFrame> frameForNow() override;
    std::optional<ShownSource> shownSource() const override;

private:
    std::shared_ptr<PlayerScript> script_;
};

// Holds the model's background work until the test lets it run, in any order.
class HeldWork final : public EditorWork {
public:
    void start(EditorJob kind, Job job) override;

    // Runs the held jobs of `kind` and delivers their results, the oldest first; jobs they start
    // wait for the next call. Returns how many ran.
    int run(EditorJob kind);
    // Runs the `index`th held job of `kind` (0 the oldest) and delivers its result.
    void runOne(EditorJob kind, std::size_t index);
    // Runs the job now and keeps its result back until deliver().
    void runWithoutDelivering(EditorJob kind, std::size_t index);
    void deliver();
    std::size_t held(EditorJob kind) const;
    int started(EditorJob kind) const;

private:
    struct Held {
        EditorJob kind;
        Job job;
    };
    std::vector<Held>::iterator find(EditorJob kind, std::size_t index);

    std::vector<Held> held_;
    std::vector<Delivery> undelivered_;
    std::map<EditorJob, int> started_;
};

// A model over a reel of `duration` seconds at reelSize (1920 × 1080) with fakes for everything it talks
// to: a manual clock, a toaster on it, held background work, a player, saves, pictures and
// builds that record what they were asked.
class EditorHarness {
public:
    EditorHarness();
    ~EditorHarness();

    EditorServices services();
    std::unique_ptr<EditorModel> open(const ProjectSettings& settings = {}, double duration = 30);
    // Opens and lets the first build, thumbnails and Look previews finish, then forgets what
    // was asked so far.
    std::unique_ptr<EditorModel> openReady(const ProjectSettings& settings = {}, double duration = 30);
    // What `model` reports reaches the toaster and the beep count, as it reaches the user.
    void present(EditorModel& model);
    // Runs every held job of every kind until none is left.
    void settle();
    void forget();

    // The settings file "defaultZoom" is read from.
    void storeDefaultZoom(const QString& text);

    // The size of the recording open() opens.
    QSize reelSize{1920, 1080};
    ManualClock clock;
    Toaster toaster{clock};
    std::shared_ptr<HeldWork> work = std::make_shared<HeldWork>();
    std::shared_ptr<PlayerScript> player = std::make_shared<PlayerScript>();
    TempDir dir;
    std::unique_ptr<SettingsStore> store;

    struct Save {
        std::int64_t atMs = 0;
        ProjectSettings settings;
        std::filesystem::path folder;  // where the reel was written
    };
    std::vector<Save> saves;
    std::optional<Error> saveFails;
    // Runs once, inside the next save, between its read of the file and the replacing of it.
    std::function<void()> beforeReplace;
    // The edits the model kept apart from the reel's file (its recovery copy), in order; how
    // keeping them fails (none: it works).
    std::vector<Save> keptAside;
    // The records kept aside, whole (what a copy says of why it was kept is among their keys).
    std::vector<ProjectInfo> keptRecords;
    std::optional<Error> keepFails;
    // Only memory takes the copies (the runtime folder), as on a full disk.
    bool keepsUntilLogout = false;
    // The file is there and cannot be read (too large, not ours): the watch and the saves get this.
    std::optional<Error> projectFileProblem;
    // The reel's date as open() hands it to the model (the file keeps it to the second).
    std::chrono::system_clock::time_point created{};
    // The reel's project file as the model's watch reads it (none: missing), and how often it
    // looks (0: never). A save that works writes it.
    std::optional<std::string> projectFile;
    std::int64_t watchMs = 0;
    // How a build of these settings fails; none builds the map of the settings.
    std::function<std::optional<Error>(const ProjectSettings&)> buildFails;
    int builds = 0;
    std::vector<std::vector<int>> thumbnailBatches;
    std::vector<double> lookRequests;  // the playhead of each Look-preview render
    // The source time of the shown moment each Look-preview render was handed, if any.
    std::vector<std::optional<double>> lookShown;
    // The stop flag each thumbnail batch and Look-preview render was handed, in order.
    std::vector<std::shared_ptr<const std::atomic<bool>>> pictureStops;
    int beeps = 0;
};

// A settings value whose only change from the defaults is `change`.
ProjectSettings settingsWith(const std::function<void(ProjectSettings&)>& change);

// A 30-minute reel as a script may write it into a project file: 20,000 splits 80 ms apart
// over its first 1600 s, every fourth of those shots at 2× and every tenth cut (6,000 changed
// shots), then one long shot to the end; 20,001 shots in all.
inline constexpr double kCrowdedReelSeconds = 1800;
inline constexpr int kCrowdedSplits = 20000;
inline constexpr double kCrowdedShotSeconds = 0.08;
ProjectSettings crowdedReel();

// Puts the reel's settings to `settings` the way automation sets a reel up: no undo step, and
// no later undo takes it back.
void writeSettings(EditorModel& model, const ProjectSettings& settings);

}  // namespace lumivid::test

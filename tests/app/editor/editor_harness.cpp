/*
 * Fakes for everything the editor model talks to, which record what they were asked and fail on
 * cue. FakePlayer reads and writes a PlayerScript that it shares with the test. HeldWork queues
 * background jobs until the test runs them, and it delivers their results as a separate step.
 * EditorHarness::services() wires closures over the harness's own fields, so tests script failures
 * and read back saves, builds and picture requests. openReady() opens a reel, runs all work before
 * and after a one-second clock step, and then clears the records.
 */
#include "editor_harness.h"

#include <utility>
#include <QSettings>

#include <algorithm>
#include <stdexcept>

#include "app/editor/editor_presenter.h"
#include "core/looks/look.h"

namespace lumivid::test {

namespace {

// A marker type, so that replace() can tell by dynamic_cast whether its movies came from this
// player's opener.
struct FakeMovies final : OpenedMovies {};

}  // namespace

MovieOpener FakePlayer::movieOpener() const {
    // The closure holds its own reference to the script, and every call counts in opens, a
    // scripted failure included.
    return [script = script_](const ReelComposition&, QSizeF) -> Result<std::shared_ptr<OpenedMovies>> {
        ++script->opens;
        if (script->openFails) return *script->openFails;
        return std::shared_ptr<OpenedMovies>(std::make_shared<FakeMovies>());
    };
}

Status FakePlayer::replace(std::shared_ptr<const ReelComposition>, std::shared_ptr<const FrameRenderer> renderer,
                           QSize size, std::shared_ptr<OpenedMovies> movies) {
    // A scripted failure returns before anything is counted or changed, so replaces counts only
    // the calls that worked and the earlier renderer and size stay.
    if (script_->replaceFails) return *script_->replaceFails;
    ++script_->replaces;
    script_->renderer = std::move(renderer);
    if (dynamic_cast<FakeMovies*>(movies.get()) != nullptr) ++script_->replacedWithOpened;
    script_->item = true;
    // Like a new item, a replace leaves the player paused and owes one drawn frame.
    script_->playing = false;
    script_->size = size;
    script_->drawDue = true;
    return success();
}

void FakePlayer::setRenderer(std::shared_ptr<const FrameRenderer> renderer, QSize size) {
    ++script_->renderers;
    script_->renderer = std::move(renderer);
    script_->size = size;
    script_->drawDue = true;
}

void FakePlayer::seek(double outputSeconds) {
    script_->seeks.push_back(outputSeconds);
    script_->time = outputSeconds;
    script_->drawDue = true;
}

std::optional<ShownSource> FakePlayer::shownSource() const {
    // While playing there is no fixed shown moment, whatever the script holds.
    if (script_->playing) return std::nullopt;
    return script_->shown;
}

std::optional<PlayerFrame> FakePlayer::frameForNow() {
    // Scripted frames come first; a frame is drawn only once they run out, and only if drawing is
    // on, a draw is owed, and an item and a renderer exist.
    if (script_->frames.empty() && script_->draws && script_->drawDue && script_->item && script_->renderer) {
        // Cleared so a second call draws nothing until the next seek, replace() or setRenderer().
        script_->drawDue = false;
        QImage picture(16, 9, QImage::Format_RGB32);
        picture.fill(Qt::black);
        const std::optional<Look> look = Look::current(script_->renderer->settings());
        picture.setText(QStringLiteral("look"), look ? QString::fromStdString(look->name) : QStringLiteral("none"));
        return PlayerFrame{std::make_shared<const QImage>(std::move(picture)), script_->time, 0};
    }
    // Scripted frames come out oldest first, one per call.
    if (script_->frames.empty()) return std::nullopt;
    PlayerFrame frame = std::move(script_->frames.front());
    script_->frames.pop_front();
    return frame;
}

void HeldWork::start(EditorJob kind, Job job) {
    // Counts every start for the kind, even for jobs already run and gone from held_.
    ++started_[kind];
    held_.push_back({kind, std::move(job)});
}

std::vector<HeldWork::Held>::iterator HeldWork::find(EditorJob kind, std::size_t index) {
    for (auto it = held_.begin(); it != held_.end(); ++it) {
        // The index counts down only over jobs of this kind; index 1 passes the first matching job
        // and returns the second.
        if (it->kind == kind && index-- == 0) return it;
    }
    return held_.end();
}

void HeldWork::runWithoutDelivering(EditorJob kind, std::size_t index) {
    const auto it = find(kind, index);
    if (it == held_.end()) throw std::logic_error("no such held job");
    // Taken out and erased before it runs, so a job that starts more work can append to held_
    // without breaking this iterator.
    Job job = std::move(it->job);
    held_.erase(it);
    undelivered_.push_back(job());
}

void HeldWork::deliver() {
    // Emptied first, so results that a delivery queues wait for the next deliver() and this loop's
    // vector does not change under it.
    auto deliveries = std::exchange(undelivered_, {});
    for (auto& delivery : deliveries) {
        if (delivery) delivery();
    }
}

void HeldWork::runOne(EditorJob kind, std::size_t index) {
    runWithoutDelivering(kind, index);
    deliver();
}

int HeldWork::run(EditorJob kind) {
    // Counted before the loop, so jobs started by the delivered results stay held; index 0 each
    // time takes the oldest left.
    const std::size_t count = held(kind);
    for (std::size_t i = 0; i < count; ++i) runOne(kind, 0);
    return int(count);
}

std::size_t HeldWork::held(EditorJob kind) const {
    return std::size_t(std::count_if(held_.begin(), held_.end(), [kind](const Held& h) { return h.kind == kind; }));
}

int HeldWork::started(EditorJob kind) const {
    const auto it = started_.find(kind);
    // A kind that was never started reports 0.
    return it == started_.end() ? 0 : it->second;
}

EditorHarness::EditorHarness() {
    // The settings file lives in the harness's temporary directory.
    store = std::make_unique<SettingsStore>(QString::fromStdString((dir / "settings.ini").string()));
}

EditorHarness::~EditorHarness() = default;

void EditorHarness::storeDefaultZoom(const QString& text) {
    // Written as a user's hand or an older version might have left it.
    // Through the store's own handle on the file, which it reads again once let go.
    store->open()->setValue(QStringLiteral("defaultZoom"), text);
}

EditorServices EditorHarness::services() {
    EditorServices services;
    services.makePlayer = [script = player] { return std::make_unique<FakePlayer>(script); };
    services.buildComposition = [this](const Project& project,
                                       const ProjectSettings& settings) -> Result<ReelComposition> {
        // Counts every build, including the ones that then fail.
        ++builds;
        if (buildFails) {
            // The callback may return nullopt for settings it lets through, and those build
            // normally.
            if (std::optional<Error> failure = buildFails(settings)) return *failure;
        }
        ReelComposition composition;
        composition.map = TimeMap(settings, project.info().duration);
        return composition;
    };
    services.watchIntervalMs = watchMs;
    services.readProjectFile = [this](const Project&) {
        // A set problem wins over projectFile's contents, for both the watch and the saves.
        if (projectFileProblem) return ProjectFileWatch::FileRead::unreadable(*projectFileProblem);
        return ProjectFileWatch::FileRead(projectFile);
    };
    // Each save as it happens, at the manual clock's time.
    services.saveOffMainThread = false;
    services.save = [this](const Project& project, const std::string& bytes,
                           const Project::Expected& expected) -> Status {
        // A failed save is still recorded with its time and settings, but the file is left as it
        // was.
        if (saveFails) {
            saves.push_back({clock.nowMs(), project.info().settings, project.folder()});
            return *saveFails;
        }
        // Another program's write in the last moment before the file is replaced.
        if (beforeReplace) std::exchange(beforeReplace, nullptr)();
        // Asked at the moment of replacing, as the real save asks.
        if (expected && projectFile && !expected(*projectFile)) {
            // A rejected replace records no save and leaves projectFile unchanged.
            return Error{LumividCode::projectChanged, "Another program changed the project file."};
        }
        saves.push_back({clock.nowMs(), project.info().settings, project.folder()});
        // A successful save writes the bytes where the watch reads them.
        projectFile = bytes;
        return success();
    };
    services.keepAside = [this](const Project& project) -> Result<EditorServices::KeptCopy> {
        // On failure nothing is recorded in keptAside or keptRecords.
        if (keepFails) return *keepFails;
        keptAside.push_back({clock.nowMs(), project.info().settings, project.folder()});
        keptRecords.push_back(project.info());
        return EditorServices::KeptCopy{project.folder() / ".lumivid-recovery.json", keepsUntilLogout};
    };
    services.thumbnails = [this](const EditorPictures::ThumbnailBatch& batch) {
        thumbnailBatches.push_back(batch.keys);
        pictureStops.push_back(batch.stop);
        std::map<int, QImage> made;
        for (const int key : batch.keys) {
            QImage image(4, 4, QImage::Format_ARGB32_Premultiplied);
            // The hue comes from the key modulo 360, so key 370 gets the same colour as key 10.
            image.fill(QColor::fromHsv(key % 360, 200, 200));
            made.emplace(key, image);
        }
        return made;
    };
    services.lookPreviews = [this](const EditorPictures::LookPreviewRequest& request) {
        lookRequests.push_back(request.time);
        lookShown.push_back(request.shown ? std::optional<double>(request.shown->sourceSeconds()) : std::nullopt);
        pictureStops.push_back(request.stop);
        std::map<std::string, QImage> previews;
        for (const Look& look : Look::all()) {
            QImage image(8, 4, QImage::Format_RGB32);
            // Every Look in one render shares a colour, which moves 40 degrees per request: the
            // first is hue 40, the ninth wraps to 0 and the tenth is 40 again.
            image.fill(QColor::fromHsv(int(lookRequests.size() * 40 % 360), 200, 200));
            previews.emplace(look.name, image);
        }
        return previews;
    };
    // The same HeldWork the test holds, so the test decides when the model's jobs run.
    services.work = work;
    services.toaster = &toaster;
    services.beep = [this] { ++beeps; };
    services.settings = store.get();
    services.clock = &clock;
    return services;
}

std::unique_ptr<EditorModel> EditorHarness::open(const ProjectSettings& settings, double duration) {
    ProjectInfo info;
    info.name = "Onboarding";
    info.duration = duration;
    info.width = reelSize.width();
    info.height = reelSize.height();
    info.settings = settings;
    info.created = created;
    // The reel's file holds what is opened, as it does when the library reads it.
    projectFile = info.encodeFile().value();
    // A folder without events.json: a reel with no pointer rows.
    auto model = std::make_unique<EditorModel>(Project(dir / "reel", info), services());
    present(*model);
    return model;
}

void EditorHarness::present(EditorModel& model) {
    // The presenter is the model's child and goes with it.
    new EditorPresenter(model, toaster, [this] { ++beeps; });
}

void EditorHarness::settle() {
    for (;;) {
        // A fixed order each pass; passes repeat because delivered results can start more jobs,
        // and it returns only after a pass in which nothing ran.
        const int ran =
            work->run(EditorJob::composition) + work->run(EditorJob::look) + work->run(EditorJob::thumbnails) +
            work->run(EditorJob::lookPreviews);
        if (ran == 0) return;
    }
}

void EditorHarness::forget() {
    // Counts and request logs are cleared, while scripted frames, failures, projectFile and the
    // kept copies stay as they were.
    saves.clear();
    thumbnailBatches.clear();
    lookRequests.clear();
    lookShown.clear();
    pictureStops.clear();
    player->seeks.clear();
    player->replaces = 0;
    player->opens = 0;
    player->replacedWithOpened = 0;
    player->renderers = 0;
    builds = 0;
    beeps = 0;
    toaster.dismiss();
}

std::unique_ptr<EditorModel> EditorHarness::openReady(const ProjectSettings& settings, double duration) {
    auto model = open(settings, duration);
    // Runs the first build and the picture work the opening started.
    settle();
    // Past the Look previews of the opening and of the first build's seek.
    clock.advance(1000);
    settle();
    // So a test sees only what happens after the model is ready.
    forget();
    return model;
}

ProjectSettings settingsWith(const std::function<void(ProjectSettings&)>& change) {
    ProjectSettings settings;
    // The change is applied to default-constructed settings.
    change(settings);
    return settings;
}

ProjectSettings crowdedReel() {
    ProjectSettings settings;
    settings.splits.reserve(kCrowdedSplits);
    // Splits fall at i times 0.08 s for i from 1 to 20,000, the last one at 1600 s.
    for (int i = 1; i <= kCrowdedSplits; ++i) settings.splits.push_back(i * kCrowdedShotSeconds);
    for (int i = 0; i < kCrowdedSplits; ++i) {
        const double start = i * kCrowdedShotSeconds;
        const double end = start + kCrowdedShotSeconds;
        // Shots 1, 5, 9 and so on run at 2x (5,000 of them), and shots 3, 13, 23 and so on are cut
        // (2,000); the 1,000 shots with i ≡ 13 mod 20 have both, giving 6,000 changed shots.
        if (i % 4 == 1) settings.speeds.push_back({Uuid::random(), start, end, 2.0});
        if (i % 10 == 3) settings.cuts.push_back({Uuid::random(), start, end});
    }
    return settings;
}

void writeSettings(EditorModel& model, const ProjectSettings& settings) {
    // The whole settings value replaces whatever the reel held.
    model.reel().writeWithoutStep([&settings](ProjectSettings& written) { written = settings; });
}

}  // namespace lumivid::test

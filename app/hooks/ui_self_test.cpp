/*
 * Drives the running app through a scripted end-to-end check of the library, the editor, two
 * renders, imports and a rename, and writes the results as a report in a test folder. run()
 * refuses unsafe settings, makes the folder and builds the object. script() then queues every step
 * on HookSteps before start(), with waits between steps for work done elsewhere. The steps share
 * state through members, such as the nook reel, its editor, and counts and lengths taken before a
 * change, which later steps compare against. check() tallies the outcome of each check. need() and
 * editor() end the run early through finish(), which writes the report once and quits with status
 * 0 only when everything passed and the report was written.
 */
#include "app/hooks/ui_self_test.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <system_error>

#include <QFile>
#include <QPointer>
#include <QStandardPaths>
#include <QUrl>

#include "app/editor/editor_model.h"
#include "app/hooks/editor_registry.h"
#include "app/hooks/hook_steps.h"
#include "app/hooks/render_request.h"
#include "app/hooks/report_text.h"
#include "app/library/reel_actions.h"
#include "app/library_model/library.h"
#include "app/library_model/reel_list.h"
#include "app/polish/toaster.h"
#include "app/render_model/render_job.h"
#include "app/render_model/render_state.h"
#include "core/common/atomic_file.h"
#include "core/looks/look.h"
#include "core/media/movie_probe.h"
#include "core/model/auto_zoom.h"
#include "core/model/time_format.h"
#include "core/shots/storyboard.h"

namespace lumivid {

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::seconds;

// The folder name of the fixture reel that openNook() looks for among the listed reels.
constexpr const char* kNookFolder = "nook";
// Both names carry non-ASCII text and spaces, so import and rename are exercised on such names.
// The imported reel must be named exactly kImportName.
constexpr const char* kImportName = "Démo 🎬 import take 2";
constexpr const char* kNotAVideoName = "not a video.mov";
// Step 28 expects the rename to drop the leading and trailing spaces and compares against the text
// without them.
constexpr const char* kRenamedTo = "  Renamed ✂️ reel  ";

// The two renders' set-ups: an MP4 each; the GIF fields as the Render sheet keeps them.
ExportOptions uiTestRenderOptions(int shortSide, int fps, std::optional<AspectRatio> aspect) {
    ExportOptions options;
    options.format = ExportFormat::mp4;
    options.shortSide = shortSide;
    options.fps = fps;
    options.gifWidth = 640;
    options.gifFPS = 15;
    options.aspect = aspect;
    options.fill = FillMode::fit;
    return options;
}

std::optional<Shot> firstShotWhere(const std::vector<Shot>& shots, const std::function<bool(const Shot&)>& wanted) {
    const auto found = std::find_if(shots.begin(), shots.end(), wanted);
    if (found == shots.end()) return std::nullopt;
    return *found;
}

// The comparison is strict, so a difference of exactly `within` fails.
bool near(double a, double b, double within) { return std::fabs(a - b) < within; }

std::string utf8(const QString& text) { return text.toStdString(); }

// The library folder of the user's own runs, where LUMIVID_LIBRARY_DIR is not set.
fs::path usersOwnLibrary() {
    // Falls back to the home folder when no Movies location is known. encodeName gives the
    // file-system bytes for the path.
    QString movies = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    if (movies.isEmpty()) movies = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
    return fs::path(QFile::encodeName(movies).toStdString()) / "Lumivid";
}

}  // namespace

// Fixes up front the paths that later steps use. The first render's file name carries an emoji and
// spaces, and the second file is the render that gets stopped.
UiSelfTest::UiSelfTest(std::filesystem::path folder, Shell shell, int expected, QObject* parent)
    : QObject(parent),
      folder_(std::move(folder)),
      shell_(std::move(shell)),
      expected_(expected),
      steps_(new HookSteps(this)),
      actions_(new ReelActions(*shell_.library, *shell_.toaster, *shell_.store, this)) {
    // The import opens its reel in the main window, as the library window's own import does.
    connect(actions_, &ReelActions::openRequested, this,
            [this](const Project& reel) { shell_.setOpenProject(reel); });
    // When the step queue signals finished, finish() writes the report and quits. Repeat calls to
    // finish() do nothing.
    connect(steps_, &HookSteps::finished, this, &UiSelfTest::finish);
    firstFile_ = folder_ / "renders" / "Nook 🎬 render.mp4";
    secondFile_ = folder_ / "renders" / "cancelled.mp4";
    importFixture_ = folder_ / (std::string(kImportName) + ".mov");
    notAVideo_ = folder_ / kNotAVideoName;
}

UiSelfTest::~UiSelfTest() = default;

// Returns the reason to refuse, or none. equivalent() with an error code answers false when either
// path cannot be resolved, so a missing own library never blocks a valid test library.
std::optional<std::string> UiSelfTest::refusal(const std::string& dir, const EnvironmentLookup& environment,
                                               const std::filesystem::path& usersLibrary) {
    // An empty text is no folder: taking it as the current one would scatter the test's files
    // wherever the shell stands.
    if (dir.empty()) return "LUMIVID_UI_TEST is empty; set it to the folder for the UI self-test’s files.";
    // The test renames, edits and imports reels: never in the user's own library.
    const auto library = environment("LUMIVID_LIBRARY_DIR");
    const std::string why =
        "The UI self-test renames, edits and imports reels, so it runs only on a library prepared for it: ";
    if (!library || library->empty()) return why + "set LUMIVID_LIBRARY_DIR to that library’s folder.";
    std::error_code error;
    if (!fs::is_directory(fs::path(*library), error)) {
        return why + "LUMIVID_LIBRARY_DIR (" + HookReport::shownPath(*library) + ") is not a folder.";
    }
    std::error_code ignored;
    if (!usersLibrary.empty() && fs::equivalent(fs::path(*library), usersLibrary, ignored)) {
        return why + "LUMIVID_LIBRARY_DIR names your own library.";
    }
    return std::nullopt;
}

// Absent or unparsable text gives 0. A negative number is kept as it is and later acts as no
// minimum.
int UiSelfTest::expectedCount(const std::optional<std::string>& text) {
    if (!text) return 0;
    return parseWholeNumber(*text).value_or(0);
}

// A finished render shows as a fully encoded file URL of its absolute path, so spaces and emoji in
// the name appear percent-encoded. A failed render shows its message in quotes.
std::string UiSelfTest::stateText(const RenderState& state) {
    switch (state.kind) {
        case RenderState::Kind::setup: return "setup";
        case RenderState::Kind::running: return "running";
        case RenderState::Kind::done: {
            std::error_code ignored;
            const fs::path file = fs::absolute(state.file, ignored);
            const QUrl url = QUrl::fromLocalFile(QString::fromStdString(file.string()));
            return "done(" + utf8(url.toString(QUrl::FullyEncoded)) + ")";
        }
        case RenderState::Kind::failed: return "failed(\"" + utf8(state.message) + "\")";
    }
    return "setup";
}

// For example, 0 gives "ALL PASSED" and 3 gives "3 FAILED". This is the report's last line.
std::string UiSelfTest::summary(int failures) {
    return failures == 0 ? std::string("ALL PASSED") : std::to_string(failures) + " FAILED";
}

// A refusal, or a folder that can't be made, quits with status 1 before any step exists. The test
// object is owned by parent. script() must fill the queue before start() so that every step is in
// place when the first one runs.
void UiSelfTest::run(const std::string& dir, Shell shell, const EnvironmentLookup& environment, QObject* parent) {
    if (auto refused = refusal(dir, environment, usersOwnLibrary())) {
        HookReport::print("✗ " + *refused);
        shell.quit(1);
        return;
    }
    std::error_code error;
    const fs::path folder = fs::absolute(fs::path(dir), error);
    fs::create_directories(folder, error);
    if (error) {
        HookReport::print("✗ The UI self-test’s folder " + HookReport::shownPath(folder.string()) +
                          " couldn’t be made: " + error.message());
        shell.quit(1);
        return;
    }
    auto* test = new UiSelfTest(folder, std::move(shell), expectedCount(environment("LUMIVID_UI_EXPECT")), parent);
    test->script();
    test->steps_->start();
}

// Each check adds one ✓ or ✗ line to the report; only the failures are counted.
void UiSelfTest::check(bool passed, const std::string& label) {
    if (!passed) ++failures_;
    report_.note((passed ? "✓ " : "✗ ") + label);
}

// Without the shot, the remaining steps can't do their work, so the whole run ends with a failure.
// Callers return at once on false.
bool UiSelfTest::need(const std::optional<Shot>& shot, const std::string& what) {
    if (shot) return true;
    check(false, "the nook reel has no " + what);
    finish();
    return false;
}

// An editor that went away before the end records one failure and ends the run. After finish() it
// just returns nullptr, and callers stop their step on nullptr.
EditorModel* UiSelfTest::editor() {
    if (editor_) return editor_.data();
    if (!finished_) {
        check(false, "the nook reel’s editor closed before the test was done");
        finish();
    }
    return nullptr;
}

std::vector<Project> UiSelfTest::listed() const { return shell_.library->reels().projects(); }

// Loads the reel afresh from its folder, independent of the open editor's state. Returns none when
// loading fails.
std::optional<Project> UiSelfTest::reloaded(const std::filesystem::path& folder) const {
    auto loaded = Project::load(folder);
    if (!loaded) return std::nullopt;
    return std::move(*loaded);
}

// The order is required. openNook() sets nook_ and editor_, which every later group reads, and a
// missing nook ends the run there through finish().
void UiSelfTest::script() {
    libraryChecks();
    openNook();
    editorChecks();
    renderChecks();
    importChecks();
}

void UiSelfTest::libraryChecks() {
    steps_->then([this] { shell_.library->scans().reload(); });
    // The minimum is held at 0 or more, so a negative expected count can't turn into a huge size_t
    // that the wait never reaches.
    steps_->waitUntil(seconds(8), [this] { return listed().size() >= static_cast<std::size_t>(std::max(0, expected_)); });
    steps_->then([this] {
        const auto reels = listed();
        // Compared as signed numbers, so a negative expectation always passes.
        check(static_cast<long long>(reels.size()) >= expected_,
              "library lists " + std::to_string(reels.size()) + " reels (expected " + std::to_string(expected_) +
                  ", including one with a damaged project.json)");

        std::error_code ignored;
        const auto damaged = std::find_if(reels.begin(), reels.end(), [&ignored](const Project& reel) {
            // A recovered reel keeps its old file as project-damaged.json beside the rebuilt one;
            // that file's presence is the evidence.
            return fs::exists(reel.folder() / "project-damaged.json", ignored);
        });
        if (damaged != reels.end()) {
            check(true, "the damaged reel “" + damaged->info().name + "” was rebuilt and its old file kept");
        } else {
            check(false, "the damaged reel wasn't recovered");
        }

        ReelList& list = shell_.library->reels();
        const auto days = list.days();
        std::string groups;
        // Starts false when there are no days, so an empty grouping counts as a failure.
        bool everyDayHasReels = !days.empty();
        for (const auto& day : days) {
            if (!groups.empty()) groups += ", ";
            groups += utf8(day.title) + " (" + std::to_string(day.reels.size()) + ")";
            everyDayHasReels = everyDayHasReels && !day.reels.empty();
        }
        check(everyDayHasReels, "grouped by day: " + groups);

        // Filters the list, checks for exactly one match, then clears the query again.
        list.setQuery(QStringLiteral("nook"));
        check(list.filtered().size() == 1, "search finds “nook”");
        list.setQuery(QString());
    });
}

void UiSelfTest::openNook() {
    steps_->then([this] {
        const auto reels = listed();
        const auto nook = std::find_if(reels.begin(), reels.end(),
                                       [](const Project& reel) { return reel.folder().filename() == kNookFolder; });
        if (nook == reels.end()) {
            check(false, "no nook fixture");
            finish();
            return;
        }
        nook_ = *nook;
        // Opens the reel as the main window would. The editor appears later, hence the wait that
        // follows.
        shell_.setOpenProject(*nook_);
    });
    // The editor the main window opened for this reel: another reel's editor is not the one.
    const auto nookEditor = [this]() -> EditorModel* {
        auto* model = EditorRegistry::currentAs<EditorModel>();
        return model != nullptr && nook_ && model->project().folder() == nook_->folder() ? model : nullptr;
    };
    steps_->waitUntil(seconds(5), [nookEditor] { return nookEditor() != nullptr; });
    steps_->then([this, nookEditor] {
        // Stored once here. Later steps go through editor(), which notices when it is gone.
        editor_ = nookEditor();
        if (!editor_) {
            check(false, "editor didn't open");
            finish();
        }
    });
}

void UiSelfTest::editorChecks() {
    // The pointer log comes with the first composition; the automatic shots are made from it.
    steps_->pause(milliseconds(1500));
    steps_->waitUntil(seconds(10), [this] { return editor_ && editor_->eventsLoaded(); });
    steps_->then([this] {  // 5
        EditorModel* e = editor();
        if (!e) return;
        clicks_ = e->events().clicks.size();
        // The expected zoom count comes from AutoZoom::segments over the same clicks and duration,
        // apart from autoShots(). Both the zoom segments and the zoom shots must equal it.
        expectedZooms_ = AutoZoom::segments(e->events().clicks, e->duration(), 2.0).size();
        e->autoShots();
        const auto zoomShots = std::count_if(e->shots().begin(), e->shots().end(),
                                             [](const Shot& shot) { return shot.kind == Shot::Kind::zoom; });
        check(e->settings().zooms.size() == expectedZooms_ && static_cast<std::size_t>(zoomShots) == expectedZooms_,
              "Auto shots: " + std::to_string(clicks_) + " clicks → " + std::to_string(expectedZooms_) +
                  " zoom shots, " + std::to_string(e->shots().size()) + " shots in all");
    });
    steps_->then([this] {  // 6, first half
        EditorModel* e = editor();
        if (!e) return;
        const auto zoom = firstShotWhere(e->shots(), [](const Shot& shot) { return shot.kind == Shot::Kind::zoom; });
        if (!need(zoom, "zoom shot")) return;
        // Remembered only for the label of the check after the save.
        zoomNumber_ = zoom->number;
        e->select(zoom, true);
        e->setZoom(2.5);
        e->saveNow();
    });
    // The save is written on the editor's own thread: the file is read once it is there.
    steps_->waitUntil(seconds(5), [this] { return editor_ && editor_->reel().isClean(); });
    steps_->then([this] {
        if (!editor()) return;
        // nook_ is always set when editor() succeeds, because editor_ is only assigned after
        // nook_.
        const auto loaded = reloaded(nook_->folder());
        const bool saved = loaded && std::any_of(loaded->info().settings.zooms.begin(),
                                                 loaded->info().settings.zooms.end(),
                                                 [](const ZoomSegment& zoom) { return near(zoom.scale, 2.5, 0.001); });
        check(saved, "zooming shot " + std::to_string(zoomNumber_) + " to 2.5× is saved to project.json");
    });
    steps_->then([this] {  // 7
        EditorModel* e = editor();
        if (!e) return;
        const auto wide = firstShotWhere(e->shots(), [](const Shot& shot) {
            return shot.kind == Shot::Kind::wide && shot.sourceDuration() > 1.0;
        });
        if (!need(wide, "wide shot longer than 1 s")) return;
        // before_ and wideLength_ let the wait predict the new length. A 2 s shot at 4× plays for
        // 0.5 s, so the reel gets 1.5 s (0.75 × 2) shorter, within 0.02 s.
        before_ = e->map().compDuration();
        wideLength_ = wide->sourceDuration();
        e->setSpeed(4.0, *wide);
    });
    const auto sped = [this] {
        return editor_ && near(editor_->map().compDuration(), before_ - 0.75 * wideLength_, 0.02);
    };
    steps_->waitUntil(seconds(3), sped);
    steps_->then([this, sped] {
        // Re-tests the predicate instead of relying on the wait, so the result reflects the state
        // at this moment.
        check(sped(), "4× on a " + shortDuration(wideLength_) + " shot makes the reel " +
                          shortDuration(0.75 * wideLength_) + " shorter");
    });
    steps_->then([this] {  // 8 and 9
        EditorModel* e = editor();
        if (!e) return;
        const auto longer = firstShotWhere(e->shots(), [](const Shot& shot) { return shot.sourceDuration() > 2.0; });
        if (!need(longer, "shot longer than 2 s")) return;
        // Seeks to the shot's midpoint so the split lands well inside it. The split must add one
        // shot and leave one selected.
        e->seek(longer->mid());
        shotCount_ = e->shots().size();
        e->splitAtPlayhead();
        const std::optional<Shot> inside = e->selectedShot();
        check(e->shots().size() == shotCount_ + 1 && inside,
              "B splits shot " + std::to_string(longer->number) + " under the playhead");
        if (!need(inside, "selected shot after the split")) return;
        // A point 0.05 s after the selected shot's start is too close to its edge, so this split
        // must leave the count unchanged.
        e->seek(inside->start + 0.05);
        shotCount_ = e->shots().size();
        e->splitAtPlayhead();
        check(e->shots().size() == shotCount_, "…but not 0.05s from its edge");
    });
    steps_->then([this] {  // 10 to 12
        EditorModel* e = editor();
        if (!e) return;
        // Wraps the second shot in an optional only so that need() can end the run when there is
        // none.
        if (!need(e->shots().size() > 1 ? std::optional<Shot>(e->shots()[1]) : std::nullopt, "second shot")) return;
        Toaster& toaster = *shell_.toaster;
        // Clears any earlier toast so that current() afterwards is the one the cut raised.
        toaster.dismiss();
        e->cutShot(e->shots()[1]);
        const auto& toast = toaster.current();
        check(e->settings().cuts.size() == 1 && toast && toast->actionTitle == QStringLiteral("Undo"),
              "cutting shot 2 offers Undo");

        // The toast's button, as a click on it runs it.
        if (toast && toast->hasAction()) toaster.triggerAction(toast->id);
        check(e->settings().cuts.empty(), "Undo brings it back");

        e->redo();
        check(e->settings().cuts.size() == 1, "Redo cuts it again");
        // The final undo leaves the reel uncut again, so later steps see the shots as they were.
        e->undo();
    });
    steps_->then([this] {  // 13, first half
        EditorModel* e = editor();
        if (!e) return;
        const auto dusk = Look::named("Dusk");
        // A missing Dusk look isn't applied, and the check after the save then fails.
        if (dusk) e->applyLook(*dusk);
        e->edit([](ProjectSettings& settings) { settings.aspect = AspectRatio::tall; });
        e->saveNow();
    });
    steps_->waitUntil(seconds(5), [this] { return editor_ && editor_->reel().isClean(); });
    steps_->then([this] {
        if (!editor()) return;
        const auto loaded = reloaded(nook_->folder());
        const auto dusk = Look::named("Dusk");
        check(loaded && dusk && dusk->matches(loaded->info().settings) &&
                  loaded->info().settings.aspect == AspectRatio::tall,
              "the Dusk look and the 9:16 canvas are saved");
    });
    // Counts the looks whose thumbnail image is non-null. The wait passes once every look has one.
    const auto lookThumbCount = [this] {
        if (!editor_) return std::size_t{0};
        const auto& thumbs = editor_->lookThumbs();
        return static_cast<std::size_t>(std::count_if(thumbs.begin(), thumbs.end(),
                                                      [](const auto& entry) { return !entry.second.isNull(); }));
    };
    steps_->waitUntil(seconds(6), [lookThumbCount] { return lookThumbCount() >= Look::all().size(); });
    steps_->then([this, lookThumbCount] {  // 14
        const std::size_t have = lookThumbCount();
        check(have >= Look::all().size(), "every Look shows a live thumbnail of the frame (" + std::to_string(have) +
                                              "/" + std::to_string(Look::all().size()) + ")");
    });
    // A thumbnail taller than it is wide means Paper was redrawn for the tall canvas set in step
    // 13.
    const auto paperPortrait = [this] {
        if (!editor_) return false;
        const auto paper = editor_->lookThumbs().find("Paper");
        return paper != editor_->lookThumbs().end() && !paper->second.isNull() &&
               paper->second.height() > paper->second.width();
    };
    steps_->waitUntil(seconds(6), paperPortrait);
    steps_->then([this, paperPortrait] { check(paperPortrait(), "Look thumbnails redraw for the 9:16 canvas"); });  // 15
    steps_->then([this] {
        // Restores the wide canvas before the storyboard and framing checks.
        if (EditorModel* e = editor()) e->edit([](ProjectSettings& settings) { settings.aspect = AspectRatio::wide; });
    });
    const auto everyCardHasAFrame = [this] {
        // Looks up each card's thumbnail at its shot's midpoint; a null image means that frame
        // isn't ready.
        return editor_ && std::all_of(editor_->shots().begin(), editor_->shots().end(),
                                      [this](const Shot& shot) { return !editor_->thumb(shot.mid()).isNull(); });
    };
    steps_->waitUntil(seconds(6), everyCardHasAFrame);
    steps_->then([this, everyCardHasAFrame] {  // 16 to 20
        check(everyCardHasAFrame(), "every storyboard card has a frame");
        EditorModel* e = editor();
        if (!e) return;

        const auto zoom = firstShotWhere(e->shots(), [](const Shot& shot) { return shot.kind == Shot::Kind::zoom; });
        const auto framing = zoom ? e->framing(*zoom) : std::nullopt;
        // The framing is in fractions of the frame. A width below 1 means a real zoom, and each
        // edge may stray 0.001 outside 0…1 for rounding.
        const bool inside = framing && framing->width() < 1.0 && framing->left() >= -0.001 &&
                            framing->top() >= -0.001 && framing->right() <= 1.001 && framing->bottom() <= 1.001;
        const std::string size =
            framing ? fixedDecimal(framing->width(), 2) + "×" + fixedDecimal(framing->height(), 2) : std::string("-");
        check(inside, "a zoom card's framing rectangle sits inside the frame (" + size + ")");

        const auto wide = firstShotWhere(e->shots(), [](const Shot& shot) { return shot.kind == Shot::Kind::wide; });
        if (!need(wide, "wide shot")) return;
        check(!e->framing(*wide), "a wide card has no framing rectangle");

        if (!need(e->shots().size() > 1 ? std::optional<Shot>(e->shots()[1]) : std::nullopt, "second shot")) return;
        // The drag of the storyboard's edge handle: one gesture, one step of the history.
        edge_ = e->shots()[1].start;
        e->beginGesture(QStringLiteral("Move Edge"));
        // moveEdge returns where the edge ended up, which the check expects to be 0.4 s later.
        movedTo_ = e->moveEdge(edge_, edge_ + 0.4);
        e->commit();
        check(near(movedTo_, edge_ + 0.4, 0.001) && e->shots().size() > 1 && near(e->shots()[1].start, movedTo_, 0.001),
              "dragging a shot edge moves it");
        e->undo();
        check(e->shots().size() > 1 && near(e->shots()[1].start, edge_, 0.001), "and Undo puts it back");
    });
}

void UiSelfTest::renderChecks() {
    steps_->then([this] {  // 21, first half
        EditorModel* e = editor();
        if (!e) return;
        // The trim goes only into a copy handed to the render; the reel's own settings stay as
        // they are.
        ProjectSettings trimmed = e->settings();
        trimmed.trimStart = 3.0;
        trimmed.trimEnd = 6.0;
        // Made here, not at the start: a run that ends before its renders leaves no empty folder.
        std::error_code ignored;
        fs::create_directories(firstFile_.parent_path(), ignored);
        firstRender_ = RenderJob::create(*shell_.runs);
        // The open editor remembers the movie, as it does for the Render sheet's renders.
        firstRender_->run(RenderJob::Request{e->project(), trimmed, uiTestRenderOptions(720, 30, std::nullopt),
                                             firstFile_, std::nullopt,
                                             [model = QPointer<EditorModel>(e)](const RenderedMovie& movie) {
                                                 return model && model->rememberMovie(movie);
                                             }});
    });
    // Both done and failed end the wait, so a failed render is reported by the check instead of
    // waiting out the 60 s.
    const auto ended = [](const std::shared_ptr<RenderJob>& job) {
        return job && (job->state().kind == RenderState::Kind::done || job->state().kind == RenderState::Kind::failed);
    };
    steps_->waitUntil(seconds(60), [this, ended] { return ended(firstRender_); });
    steps_->then([this] {  // 21 to 23
        if (!firstRender_) return;
        const RenderState& state = firstRender_->state();
        check(state == RenderState::done(firstFile_), "…and finishes: " + stateText(state));
        // Trimming from 3.0 to 6.0 s leaves 3 s, and 3 s at 30 fps is 90 frames.
        check(!firstRender_->frame().isNull() && firstRender_->frameTotal() == 90,
              "the progress view had live frames (" + std::to_string(firstRender_->frameIndex()) + "/" +
                  std::to_string(firstRender_->frameTotal()) + ")");
        const auto probe = probeMovie(firstFile_);
        const double length = probe ? probe->durationSeconds : 0.0;
        // Measured from the written file; a failed probe reads as 0 s and fails the check.
        check(near(length, 3.0, 0.05), "the MP4 is 3.0s (" + fixedDecimal(length, 2) + ")");
    });
    steps_->then([this] {  // 24, first half
        EditorModel* e = editor();
        if (!e) return;
        secondRender_ = RenderJob::create(*shell_.runs);
        secondRender_->run(RenderJob::Request{e->project(), e->settings(),
                                              uiTestRenderOptions(1080, 60, AspectRatio::wide), secondFile_,
                                              std::nullopt});
    });
    // Waiting for more than 15% progress makes the stop land mid-render.
    steps_->waitUntil(seconds(30), [this] { return secondRender_ && secondRender_->progress() > 0.15; });
    // Stop, as the Render sheet's button does.
    steps_->then([this] {
        if (secondRender_) secondRender_->stop();
    });
    // Needs both the state back at setup and no work still running.
    const auto backToSetup = [this] {
        return secondRender_ && secondRender_->state().kind == RenderState::Kind::setup && !secondRender_->isRendering();
    };
    steps_->waitUntil(seconds(10), backToSetup);
    steps_->then([this, backToSetup] {
        std::error_code ignored;
        // No file at the target shows that the stopped run left nothing behind.
        check(backToSetup() && !fs::exists(secondFile_, ignored),
              "Stop mid-render goes back to the setup and leaves no file");
    });
}

void UiSelfTest::importChecks() {
    steps_->then([this] {  // 25, first half
        std::error_code ignored;
        // Copies the nook's raw recording to a file carrying the import name. overwrite_existing
        // lets a rerun in the same folder work. A failed copy is not checked here; it shows up as
        // a failed import.
        fs::copy_file(nook_->rawURL(), importFixture_, fs::copy_options::overwrite_existing, ignored);
        // Closing the open reel first lets the import's own opening be seen, because the wait
        // below needs openProject() to be set.
        shell_.setOpenProject(std::nullopt);
    });
    steps_->pause(seconds(1));
    steps_->then([this] {
        reelCount_ = listed().size();
        actions_->importFile(importFixture_);
    });
    // Needs exactly one more reel and an open project. reelCount_ is taken just before the import.
    const auto imported = [this] { return listed().size() == reelCount_ + 1 && shell_.openProject().has_value(); };
    steps_->waitUntil(seconds(10), imported);
    steps_->then([this] {  // 25 and 26
        const auto open = shell_.openProject();
        check(open && open->info().name == kImportName,
              std::string("importing “") + kImportName + ".mov” makes a reel and opens it");
        if (!open) return;
        const ProjectSettings& settings = open->info().settings;
        // The shots are recomputed from the saved settings. With no zooms, a single shot is
        // expected.
        check(settings.zooms.empty() && Storyboard::shots(settings, open->info().duration).size() == 1,
              "an imported video (no clicks) is one wide shot");
    });
    steps_->then([this] {  // 27, first half
        shell_.setOpenProject(std::nullopt);
        {
            // Writes four bytes of text under a .mov name. The scope closes the stream so the file
            // is complete before importFile reads it.
            std::ofstream out(notAVideo_, std::ios::binary | std::ios::trunc);
            out << "nope";
        }
        reelCount_ = listed().size();
        actions_->importFile(notAVideo_);
    });
    steps_->pause(seconds(2));
    // Rescans the library after the failed import, so a reel left on disk would be listed before
    // the count is compared.
    steps_->then([this] { shell_.library->scans().reload(); });
    steps_->pause(seconds(1));
    steps_->then([this] {  // 27, and the rename 28 looks at
        check(listed().size() == reelCount_, "importing a file that isn't a video leaves no empty reel behind");

        const auto reels = listed();
        // Without a reel to rename, records a failure and skips the rename.
        if (reels.empty()) {
            check(false, "the library has no reel left to rename");
            return;
        }
        // The file is written on the library's threads; the answer comes back here.
        shell_.library->saves().rename(reels.front(), QString::fromUtf8(kRenamedTo),
                               [self = QPointer<UiSelfTest>(this), folder = reels.front().folder()](
                                   const Result<std::optional<Project>>&) {
                                   // Only the folder is recorded, whatever the result. The guard
                                   // drops the answer if the test object is gone, and the next
                                   // check reloads the reel from that folder.
                                   if (self) self->renamed_ = folder;
                               });
    });
    steps_->waitUntil(seconds(5), [this] { return renamed_.has_value(); });
    steps_->then([this] {  // 28
        const auto loaded = renamed_ ? reloaded(*renamed_) : std::nullopt;
        check(loaded && loaded->info().name == "Renamed ✂️ reel", "rename trims spaces and keeps emoji");
    });
}

void UiSelfTest::finish() {
    // Runs only once: need(), editor() and the end of the queue can all call it.
    if (std::exchange(finished_, true)) return;
    steps_->stop();
    // The import fixtures served their imports; the folder keeps only what the test made.
    std::error_code ignored;
    // Removes only the two import fixtures; the renders and the report stay.
    fs::remove(importFixture_, ignored);
    fs::remove(notAVideo_, ignored);

    std::string text = report_.text();
    if (!text.empty()) text += '\n';
    text += summary(failures_);
    // The summary line comes last, even when no check ran and the report text is empty.
    const Status written = writeFileAtomically(folder_ / kReportName, text);
    HookReport::print("ui test done: " + std::to_string(failures_) + " failures");
    if (!written) {
        HookReport::print("✗ " + std::string(kReportName) + " couldn’t be written: " + written.error().message);
    }
    // Exit status is 0 only when no check failed and the report was written; otherwise it is 1.
    shell_.quit(failures_ == 0 && written ? 0 : 1);
}

}  // namespace lumivid

/*
 * Films a scripted walkthrough of the editor. setUp makes a temporary library holding a synthetic
 * project, opens it in the shell's main window, renders stills for a faked render and creates the
 * demo recorder over the window's inside. film runs five captioned steps, finish writes the reel,
 * and cleanUp removes the library and resets two settings. The steps change the editor through
 * EditorModel while the recorder logs virtual clicks at named anchors. Each step ends at a fixed
 * moment of the film, and blocking work runs on another thread while events are served.
 */
#include "app/demo/reel_demo.h"

#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <future>
#include <memory>
#include <system_error>
#include <vector>

#include "app/demo/engine_film_output.h"
#include "app/editor/editor_model.h"
#include "app/hooks/editor_registry.h"
#include "app/library_model/library.h"
#include "app/library_model/reel_list.h"
#include "app/polish/toaster.h"
#include "app/polish/with_motion.h"
#include "app/render_model/render_job.h"
#include "app/render_sheet/render_sheet.h"
#include "app/settings/settings_store.h"
#include "app/theme/ink.h"
#include "app/theme/window_requests.h"
#include "core/composition/still.h"
#include "core/looks/look.h"
#include "core/model/auto_zoom.h"
#include "core/synthetic/synthetic.h"
#include "pivora/demo_recorder.h"

namespace lumivid {

namespace {

namespace fs = std::filesystem;

// The film's frame rate, also used to count the frames the simulated render reports.
constexpr double kFps = 30;
constexpr double kGlide = 0.7;  // the pointer's glide to every control it clicks
const char* const kFixtureName = "Orbit onboarding walkthrough";

void sayDemo(const std::string& line) {
    // Prefixed and flushed at once, so the line reaches standard output even if the run ends right
    // after it.
    std::fputs(("demo: " + line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

// Runs `work` on a thread of its own and serves the event loop until it is done: the windows
// stay live while the reel encodes or a still draws.
template <typename Work>
auto awaitOffMainThread(Work work) {
    auto future = std::async(std::launch::async, std::move(work));
    // Polls every 0.02 s instead of blocking, so queued events and paints keep running; callers
    // hand the work copies of what it needs.
    while (future.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
        pivora::DemoRecorder::sleepServingEvents(0.02);
    }
    return future.get();
}

ProjectSettings fixtureSettings() {
    ProjectSettings settings;
    // The Bare look, when it exists, is applied first so the fields below override it. Pointer,
    // ripple and zooms are off, so the film starts from a plain recording that step 2 then
    // dresses.
    if (auto bare = Look::named("Bare")) bare->apply(settings);
    settings.gradientIndex = 5;
    settings.aspect = AspectRatio::original;
    settings.showCursor = false;
    settings.clickRipple = false;
    settings.cursorSize = 1.5;
    settings.zooms.clear();
    settings.showCamera = false;
    return settings;
}

// The script's state: the recorder, the open editor and the windows.
class Walkthrough {
public:
    Walkthrough(fs::path dir, ReelDemo::Shell shell, ReelDemo::Parts parts)
        : dir_(std::move(dir)), shell_(std::move(shell)), parts_(parts) {}

    int run();

private:
    int setUp();
    void film();
    void step1();
    void step2();
    void step3();
    void step4();
    void step5();
    void simulatedRender();
    void ease(const Look& look, double seconds);
    void cleanUp();

    // Waits toward an absolute moment of the film, not for a length: a step that ran long shortens
    // the next wait, and one already past its moment does not wait at all.
    void waitUntil(double t) {
        const double left = t - recorder_->elapsed();
        if (left > 0) recorder_->wait(left);
    }
    // A closed editor counts as not playing, so pauseIfPlaying then does nothing; playIfPaused
    // tests model_ itself.
    bool playing() const { return model_ && model_->clock().isPlaying(); }
    void pauseIfPlaying() {
        if (playing()) model_->togglePlay();
    }
    void playIfPaused() {
        if (model_ && !playing()) model_->togglePlay();
    }
    void click(const QString& anchor) { recorder_->click(anchor, kGlide); }
    std::optional<Shot> selectedShot() const { return model_->selectedShot(); }
    void selectAnimated(const Shot& shot) {
        withMotion([&] { model_->select(shot, true); });
    }
    // A click on the shot's card, its selection, and a click on a chip of its inspector.
    void pickShotThenChip(const Shot& shot, const QString& chip) {
        // The click only moves and logs the pointer; the selection is made directly afterwards.
        click(QStringLiteral("shot-%1").arg(shot.number));
        selectAnimated(shot);
        recorder_->wait(0.3);
        click(chip);
    }

    fs::path dir_;
    ReelDemo::Shell shell_;
    ReelDemo::Parts parts_;
    fs::path library_;
    fs::path fixture_;
    // These QPointers become null when the window or editor is destroyed, which is what film and
    // the steps test.
    QPointer<QWidget> window_;
    QPointer<EditorModel> model_;
    // Filled by setUp; stills that fail to render are skipped, so it can hold fewer than nine or
    // none.
    std::vector<QImage> stills_;
    std::unique_ptr<pivora::DemoRecorder> recorder_;
    QTimer keepInFront_;
};

int Walkthrough::setUp() {
    // Without the shell's temporary folder nothing is done, since that folder is the only one the
    // walkthrough deletes.
    if (!parts_.temporaryLibrary) {
        sayDemo("couldn't make the temporary library");
        return 1;
    }
    library_ = *parts_.temporaryLibrary;
    fixture_ = library_ / "orbit-walkthrough";

    auto& store = parts_.store;
    // Set before the project is made, so the panels and preset the film shows start in a known
    // state; cleanUp restores only the render preset and the fine-tune panel.
    store.setValue(SettingsStore::defaultZoom, 2.0);
    store.setValue(SettingsStore::panelLook, true);
    store.setValue(SettingsStore::panelPointer, false);
    store.setValue(SettingsStore::panelCamera, false);
    store.setValue(SettingsStore::panelSpeed, false);
    store.setValue(SettingsStore::panelFinetune, false);
    store.setValue(SettingsStore::renderPreset, QStringLiteral("master"));

    const ProjectSettings settings = fixtureSettings();
    // Folder and settings are captured by value for the worker thread.
    auto made = awaitOffMainThread([folder = fixture_, settings] {
        return Synthetic::makeProject(folder, kFixtureName, Synthetic::Camera::without,
                                      std::chrono::system_clock::now(), settings);
    });
    if (!made) {
        sayDemo("couldn't make the project");
        return 1;
    }
    parts_.library.scans().reload();

    window_ = shell_.main ? shell_.main() : nullptr;
    if (!window_) {
        sayDemo("no window");
        return 1;
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr && !QGuiApplication::screens().isEmpty()) screen = QGuiApplication::screens().first();
    // Centres a 1600 x 1000 window on the primary screen, else on the first screen; with no screen
    // the fallback centre puts the window's corner at the origin.
    const QPoint centre = screen ? screen->geometry().center() : QPoint(800, 500);
    window_->setGeometry(QRect(centre - QPoint(800, 500), QSize(1600, 1000)));
    window_->show();
    raiseWindow(*window_);
    window_->activateWindow();
    window_->repaint();

    std::optional<Project> reel;
    // Opens the library's own listing of the new project (the last match if there are several),
    // else the project just made.
    for (const auto& listed : parts_.library.reels().projects()) {
        if (listed.folder() == fixture_) reel = listed;
    }
    shell_.openReel(reel ? *reel : *made);
    pivora::DemoRecorder::sleepServingEvents(3.0);

    // openReel is expected to register the editor; it is looked up after three seconds of served
    // events.
    model_ = EditorRegistry::currentAs<EditorModel>();
    if (!model_) {
        sayDemo("no editor");
        return 1;
    }
    model_->seek(0);

    // The pictures the simulated render shows: the reel as the walkthrough will have made it.
    ProjectSettings stillSettings = settings;
    if (auto dusk = Look::named("Dusk")) dusk->apply(stillSettings);
    // The stills show the reel as steps 2 and 3 leave it: the Dusk look, automatic zooms at factor
    // 2 from the recorded clicks, pointer, ripple and the tall aspect.
    stillSettings.zooms = AutoZoom::segments(model_->events().clicks, model_->duration(), 2.0);
    stillSettings.clickRipple = true;
    stillSettings.aspect = AspectRatio::tall;
    stillSettings.showCursor = true;
    const Project project = model_->project();
    for (int i = 0; i < 9; ++i) {
        // Nine stills at 0.6, 2.2, 3.8 and so on up to 13.4 seconds, each 640 wide, rendered one
        // after another off the main thread.
        const double at = 0.6 + 1.6 * i;
        auto still = awaitOffMainThread([project, at, stillSettings] {
            return Still::render(project, at, 640, stillSettings, RenderOptions(FillMode::fill));
        });
        if (still) stills_.push_back(std::move(*still));
    }
    pivora::DemoRecorder::sleepServingEvents(1.5);

    // Filmed as the window draws itself: its inside, without the window manager's frame.
    const QRectF region(QPointF(window_->mapToGlobal(QPoint(0, 0))), QSizeF(window_->size()));
    auto recorder = pivora::DemoRecorder::create(dir_, region, static_cast<int>(kFps),
                                                 {QColor::fromRgbF(0.95f, 0.95f, 0.95f),
                                                  QColor::fromRgbF(0.88f, 0.88f, 0.88f)},
                                                 engineFilmOutput());
    if (!recorder) {
        sayDemo(recorder.error().describe().toStdString());
        return 1;
    }
    recorder_ = std::move(*recorder);
    return 0;
}

void Walkthrough::step1() {
    recorder_->caption(QStringLiteral("Start with a plain recording"));
    recorder_->wait(0.4);
    click(QStringLiteral("play"));
    model_->seek(0);
    playIfPaused();
    // Plays from the start up to the film's 3.6 second mark.
    waitUntil(3.6);
}

void Walkthrough::step2() {
    recorder_->caption(QStringLiteral("Every click becomes a shot"));
    pauseIfPlaying();
    click(QStringLiteral("autoShots"));
    // This call makes the shots; the click before it is only shown.
    model_->autoShots();
    withMotion([&] {
        model_->reel().writeWithoutStep([](ProjectSettings& s) { s.showCursor = true; });
        model_->reel().writeWithoutStep([](ProjectSettings& s) { s.clickRipple = true; });
    });
    parts_.toaster.show(QStringLiteral("%1 shots from %2 clicks")
                            .arg(model_->shots().size())
                            .arg(model_->events().clicks.size()),
                        QStringLiteral("wand.and.stars"), Ink::accent());
    recorder_->wait(0.9);
    click(QStringLiteral("shot-2"));
    std::optional<Shot> second;
    // Shot number 2 is looked up after autoShots; without it the editor stays paused, and the
    // pointer still glides to the preview.
    for (const auto& shot : model_->shots()) {
        if (shot.number == 2) second = shot;
    }
    if (second) {
        selectAnimated(*second);
        model_->seek(second->start);
        playIfPaused();
    }
    recorder_->moveToAnchor(QStringLiteral("preview"), 0.9);
    waitUntil(10.4);
}

// Tweens from the current settings toward a look in nine steps with cubic ease-out e = 1 − (1 −
// k/9)³, where k = 1 gives about 0.30. The backdrop fields switch at the first step, while
// padding, corner radius and shadow are interpolated. Only the ninth step applies the whole look.
void Walkthrough::ease(const Look& look, double seconds) {
    const ProjectSettings start = model_->settings();
    ProjectSettings target = start;
    look.apply(target);
    // Each step keeps its own moment: the editor's work on a change must not stretch the tween.
    const double begin = recorder_->elapsed();
    for (int k = 1; k <= 9; ++k) {
        const double e = 1 - std::pow(1 - k / 9.0, 3);
        ProjectSettings value = target;
        if (k < 9) {
            value = start;
            value.background = target.background;
            value.gradientIndex = target.gradientIndex;
            value.solidHex = target.solidHex;
            value.padding = start.padding + (target.padding - start.padding) * e;
            value.cornerRadius = start.cornerRadius + (target.cornerRadius - start.cornerRadius) * e;
            value.shadow = start.shadow + (target.shadow - start.shadow) * e;
        }
        // The editor can close during a wait, and the tween then stops at once.
        if (!model_) return;
        model_->reel().writeWithoutStep([&value](ProjectSettings& s) { s = value; });
        // With 0.6 seconds, each step lands about 0.067 s after the previous step's moment.
        waitUntil(begin + seconds * k / 9);
    }
}

void Walkthrough::step3() {
    recorder_->caption(QStringLiteral("Pick a Look, see it live"));
    pauseIfPlaying();
    model_->seek(3.6);
    click(QStringLiteral("look-Midnight"));
    if (auto midnight = Look::named("Midnight")) ease(*midnight, 0.6);
    recorder_->wait(0.9);
    click(QStringLiteral("look-Dusk"));
    if (auto dusk = Look::named("Dusk")) ease(*dusk, 0.4);
    waitUntil(15.6);
}

void Walkthrough::step4() {
    recorder_->caption(QStringLiteral("Tune any shot in one click"));
    std::optional<Shot> wide;
    for (const auto& shot : model_->shots()) {
        // Takes the first wide shot that starts after 5 seconds and lasts more than one; the zoom
        // loop below takes the last zoom shot instead.
        if (shot.kind == Shot::Kind::wide && shot.start > 5.0 && shot.end - shot.start > 1.0) {
            wide = shot;
            break;
        }
    }
    if (wide) {
        pickShotThenChip(*wide, QStringLiteral("speed-2.0"));
        // selectedShot is the shot selectAnimated just chose, so the speed goes to it and not to
        // the shot under the playhead.
        model_->setSpeed(2.0, selectedShot());
        recorder_->wait(0.5);
    } else {
        // Keeps the step's pacing when no shot qualifies.
        recorder_->wait(0.5);
    }
    std::optional<Shot> zoom;
    for (const auto& shot : model_->shots()) {
        if (shot.kind == Shot::Kind::zoom) zoom = shot;
    }
    if (zoom) {
        pickShotThenChip(*zoom, QStringLiteral("zoom-2.5"));
        model_->setZoom(2.5, selectedShot());
        model_->seek(zoom->start);
        playIfPaused();
    }
    waitUntil(21.4);
}

void Walkthrough::simulatedRender() {
    const fs::path output = library_ / (std::string(kFixtureName) + " (vertical).mp4");
    // The done face only reads the movie's size: a file of that length with nothing written into
    // it. Writing ten megabytes of zeros took the film's processors (and its disk) for up to a
    // second on a busy machine of two, which held up the script and the frames around it.
    awaitOffMainThread([output] {
        { std::ofstream file(output, std::ios::binary | std::ios::trunc); }
        std::error_code ignored;
        // Only the size matters; a failed resize is ignored and the fake render goes on.
        fs::resize_file(output, 9'800'000, ignored);
        return true;
    });
    auto job = RenderSheetView::demoJob().lock();
    // Without the render sheet's demo job the step only waits.
    if (!job) {
        recorder_->wait(0.8);
        return;
    }
    const auto started = RenderJob::Clock::now();
    // Frame count the sheet shows, taken from the composition's length at 30 frames a second.
    const int frameTotal = static_cast<int>(model_->map().compDuration() * kFps);
    job->showFigures(0.0, started, stills_.empty() ? QImage() : stills_.front(), 0, frameTotal);
    job->setState(RenderState::running());
    const int count = static_cast<int>(stills_.size());
    // Each tick keeps its own moment, so a busy frame does not stretch the whole render.
    const double begin = recorder_->elapsed();
    // 28 ticks 0.085 s apart, about 2.4 seconds of progress in all.
    for (int i = 1; i <= 28; ++i) {
        waitUntil(begin + 0.085 * i);
        const double progress = i / 28.0;
        // Tick i shows still i × count / 28, clamped to the last. With nine stills, tick 1 shows
        // still 0 and tick 28 gives 9, clamped to 8. With no stills, the job's current frame is
        // kept.
        const QImage frame = count > 0 ? stills_[static_cast<std::size_t>(std::min(i * count / 28, count - 1))]
                                       : job->frame();
        job->showFigures(progress, started, frame, static_cast<int>(progress * frameTotal), frameTotal);
    }
    recorder_->wait(0.25);
    job->setState(RenderState::done(output));
    recorder_->wait(0.8);
}

void Walkthrough::step5() {
    recorder_->caption(QStringLiteral("Render for every screen"));
    pauseIfPlaying();
    click(QStringLiteral("export"));
    model_->setShowExport(true);
    recorder_->wait(0.8);
    click(QStringLiteral("preset-vertical"));
    parts_.store.setValue(SettingsStore::renderPreset, QStringLiteral("vertical"));
    recorder_->wait(0.6);
    click(QStringLiteral("exportGo"));
    simulatedRender();
    // The render's length varies, so the done click is held back to the 28.2 second mark.
    waitUntil(28.2);
    click(QStringLiteral("exportDone"));
    // Tested because the editor may have closed during the render.
    if (model_) model_->setShowExport(false);
    recorder_->wait(0.6);
    waitUntil(29.6);
}

void Walkthrough::film() {
    recorder_->start();
    // The window stays the active one, unless a sheet of its own is in front of it.
    keepInFront_.setInterval(250);
    QObject::connect(&keepInFront_, &QTimer::timeout, [this] {
        if (!window_) return;
        const QWidget* modal = QApplication::activeModalWidget();
        if (!window_->isActiveWindow() && (modal == nullptr || modal == window_)) {
            raiseWindow(*window_);
            window_->activateWindow();
        }
    });
    keepInFront_.start();
    // The editor may go away under the script (a window closed by someone); each step then
    // does what it still can and the film ends early.
    for (auto step : {&Walkthrough::step1, &Walkthrough::step2, &Walkthrough::step3, &Walkthrough::step4,
                      &Walkthrough::step5}) {
        // Tested before each step; a step that loses the editor midway relies on its own tests.
        if (!model_) break;
        (this->*step)();
    }
    keepInFront_.stop();
}

void Walkthrough::cleanUp() {
    if (model_ && playing()) model_->togglePlay();
    // Only the folder made for this run: nothing at a path another user could have placed.
    std::error_code ignored;
    // An empty path means setUp stopped before the library was known, and then nothing is removed.
    if (!library_.empty()) fs::remove_all(library_, ignored);
    parts_.store.setValue(SettingsStore::renderPreset, QStringLiteral("master"));
    parts_.store.setValue(SettingsStore::panelFinetune, false);
}

int Walkthrough::run() {
    if (const int failed = setUp()) {
        // A set-up that stopped halfway leaves nothing behind either: its library and settings go
        // as after a whole run.
        cleanUp();
        return failed;
    }
    film();
    // Finished before cleanUp, so the reel is written before the temporary library goes.
    const auto finished = recorder_->finish(QStringLiteral("Lumivid demo"));
    cleanUp();
    if (!finished) {
        sayDemo(finished.error().describe().toStdString());
        return 1;
    }
    // A film that was written still counts as failed when the editor closed during it.
    if (!model_) {
        sayDemo("the editor closed before the walkthrough ended");
        return 1;
    }
    return 0;
}

}  // namespace

void ReelDemo::run(const std::string& dir, Shell shell, Parts parts) {
    std::error_code ignored;
    // A relative directory is made absolute against the current directory; an error there is
    // ignored.
    const fs::path folder = fs::absolute(fs::path(dir), ignored);
    // end is copied first because shell is moved into the walkthrough.
    auto end = shell.end;
    const int status = Walkthrough(folder, std::move(shell), parts).run();
    if (end) end(status);
}

}  // namespace lumivid

/*
 * Drives the application through a fixed sequence of states and saves each as a PNG picture in a
 * folder. run makes a tour owned by the application; start keeps the settings keys and palette it
 * will touch, buildSteps queues every step, and advance runs them one by one, each step calling
 * its continuation when it is done. Waits, background fixture making and window changes all go on
 * through the event loop in that order. The Windows callbacks open and find views, while Parts
 * gives the store, library, toaster and recorder. The last step puts keys and palette back; finish
 * drops what is left and reports a status.
 */
#include "app/snapshots/snapshot_tour.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QLayout>
#include <QSaveFile>
#include <QScreen>
#include <QStyle>
#include <QTimer>

#include <array>
#include <chrono>
#include <cstdlib>

#include "app/editor/editor_model.h"
#include "app/editor_window/editor_view.h"
#include "app/editor_window/fine_tune.h"
#include "app/editor_window/side_panel.h"
#include "app/hooks/editor_registry.h"
#include "app/hooks/hook_report.h"
#include "app/library/library_view.h"
#include "app/library/reel_card.h"
#include "app/library_model/library.h"
#include "app/library_model/reel_list.h"
#include "app/library_model/reel_pictures.h"
#include "app/log/app_log.h"
#include "app/polish/toaster.h"
#include "app/recorder_panels/area_picker.h"
#include "app/recorder_panels/countdown_overlay.h"
#include "app/recorder_panels/recording_bar.h"
#include "app/recorder/recording_controller.h"
#include "app/render_sheet/render_preset.h"
#include "app/render_sheet/render_sheet.h"
#include "app/settings/settings_store.h"
#include "app/theme/app_look.h"
#include "app/theme/ink.h"
#include "app/theme/sheet.h"
#include "core/common/thread_handover.h"
#include "core/looks/look.h"
#include "core/model/auto_zoom.h"
#include "core/synthetic/synthetic.h"

namespace lumivid {

namespace {

namespace fs = std::filesystem;

// The fixture reels: what a demo library holds, each a synthetic recording with a look of its
// own and an age that spreads them over the library's days.
struct FixtureReel {
    const char* name;
    const char* look;  // none: the defaults
    bool camera;
    // Subtracted from the present time to give the reel's creation time: 8640 seconds is a tenth
    // of a day, 259200 three days.
    double ageSeconds;
    // Runs after the look is applied, so its choices win over the look's.
    std::function<void(ProjectSettings&)> adjust;
};

// Built once on first call; a reel's place in this array also names its folder, demo-0 to demo-4.
const std::array<FixtureReel, 5>& fixtureReels() {
    static const std::array<FixtureReel, 5> reels{{
        {"Orbit onboarding walkthrough", nullptr, true, 0, {}},
        {"New task flow", "Dusk", true, 8640,
         [](ProjectSettings& s) {
             s.camCorner = CamCorner::bottomLeft;
             s.camShape = CamShape::rounded;
         }},
        {"Projects tab tour", "Mono", false, 95040, {}},
        {"Weekly report teaser", "Paper", false, 259200, [](ProjectSettings& s) { s.aspect = AspectRatio::square; }},
        {"Billing settings", "Midnight", false, 276480, {}},
    }};
    return reels;
}

// The automatic zooms of the synthetic script's clicks, as a recording of it would get them.
std::vector<ZoomSegment> scriptZooms() {
    std::vector<std::vector<double>> clicks;
    for (const Synthetic::Key& key : Synthetic::script()) {
        // A click row holds its time and its position as fractions of the synthetic frame's width
        // and height.
        if (key.click) clicks.push_back({key.t, key.x / Synthetic::W, key.y / Synthetic::H});
    }
    // Every fixture reel gets these same zooms.
    return AutoZoom::segments(EventRows(clicks), Synthetic::duration, 2.0);
}

// The display the recording-bar images show: a plain built-in panel, whatever the machine has.
CaptureSource shownDisplay() {
    return {CaptureSource::Kind::display(1), QStringLiteral("Built-in Display"), QStringLiteral("1920 × 1080")};
}

// The settings keys the tour writes, each put back as it was at the end.
// The welcome keys are among them though the tour never finishes the welcome tour: showing it
// must not count as having seen it.
constexpr std::array<const char*, 9> kTouchedKeys{
    SettingsStore::panelLook.name,     SettingsStore::panelPointer.name, SettingsStore::panelCamera.name,
    SettingsStore::panelSpeed.name,    SettingsStore::panelFinetune.name, SettingsStore::settingsTab.name,
    SettingsStore::renderPreset.name,  SettingsStore::welcomeDone.name,  SettingsStore::sawOnboarding.name};

std::optional<Shot> firstShot(const std::vector<Shot>& shots, const std::function<bool(const Shot&)>& wanted) {
    for (const Shot& shot : shots) {
        // The first match in order, as a copy, or nullopt when no shot matches.
        if (wanted(shot)) return shot;
    }
    return std::nullopt;
}

std::optional<Shot> lastShot(const std::vector<Shot>& shots, const std::function<bool(const Shot&)>& wanted) {
    for (auto it = shots.rbegin(); it != shots.rend(); ++it) {
        // Searches from the end, so this is the last matching shot.
        if (wanted(*it)) return *it;
    }
    return std::nullopt;
}

// Rounds to the nearest millisecond: 1.6 gives 1600.5, truncated to 1600.
int milliseconds(double seconds) { return static_cast<int>(seconds * 1000.0 + 0.5); }

}  // namespace

void SnapshotTour::run(const std::string& dir, Windows windows, Parts parts) {
    // The path as the hooks take theirs: relative to the working folder, bytes kept.
    const fs::path folder = fs::absolute(fs::path(dir));
    // Only the variable's presence counts, whatever its value: with it the last step skips finish
    // and the application stays open.
    const bool stay = std::getenv("LUMIVID_SNAPSHOT_STAY") != nullptr;
    // Parented to the application object, the tour lives until the application goes; run returns
    // at once, before any step has run.
    auto* tour = new SnapshotTour(folder, std::move(windows), parts, stay, qApp);
    tour->start();
}

SnapshotTour::SnapshotTour(fs::path dir, Windows windows, Parts parts, bool stay, QObject* parent)
    : QObject(parent), dir_(std::move(dir)), windows_(std::move(windows)), parts_(parts), stay_(stay) {
    // One worker thread, so fixture reels are made one after another.
    fixtures_.setMaxThreadCount(1);
}

// Waits out a fixture job still running before the tour's members are destroyed.
SnapshotTour::~SnapshotTour() { fixtures_.waitForDone(); }

void SnapshotTour::start() {
    // The values as stored before the tour changes anything; the closing step restores each one.
    for (const char* key : kTouchedKeys) keptKeys_[key] = parts_.store.stored(key);
    keptPalette_ = QApplication::palette();
    buildSteps();
    // Nothing runs until this first advance; buildSteps only queues.
    advance();
}

// --- The steps -----------------------------------------------------------------------------

void SnapshotTour::act(std::function<void()> action) {
    // The action cannot delay the tour: the next step is asked for as soon as it returns.
    steps_.push_back([action = std::move(action)](const Next& next) {
        action();
        next();
    });
}

void SnapshotTour::wait(double seconds) {
    // The timer is parented to the tour, so it never fires once the tour is destroyed.
    steps_.push_back([this, seconds](Next next) { QTimer::singleShot(milliseconds(seconds), this, std::move(next)); });
}

// The step must call next itself, at any later time; if it never does, the tour stops there.
void SnapshotTour::later(Step step) { steps_.push_back(std::move(step)); }

void SnapshotTour::advance() {
    // After finish, or when the queue runs dry, further calls do nothing.
    if (ended_ || steps_.empty()) return;
    Step step = std::move(steps_.front());
    steps_.pop_front();
    // Each step goes on from the event loop, so a long tour never deepens the stack.
    step([self = QPointer<SnapshotTour>(this)] {
        // The guarded pointer lets a continuation that arrives after the tour is gone do nothing.
        if (self) QTimer::singleShot(0, self, [self] { self->advance(); });
    });
}

void SnapshotTour::finish(int status) {
    if (ended_) return;
    // A second finish is ignored, so end is called once at most.
    ended_ = true;
    // Clearing the queue makes any continuation still pending find nothing left to run.
    steps_.clear();
    if (windows_.end) windows_.end(status);
}

void SnapshotTour::buildSteps() {
    // The library, filled with the fixture reels when it is empty.
    later([this](Next next) { makeFixtures(std::move(next)); });
    // Gives the library time to show the new reels before the first picture.
    wait(4.0);

    // Preparation: the main window at the catalogue's size, the light look, no reel open.
    act([this] {
        if (QWidget* window = main()) {
            // A window opened on a small screen is maximized; the catalogue has its own size.
            window->setWindowState(window->windowState() & ~Qt::WindowMaximized);
            // The fixed size every picture of the main window is taken at.
            window->resize(1440, 900);
            if (const QScreen* screen = window->screen()) {
                QRect frame = window->frameGeometry();
                frame.moveCenter(screen->availableGeometry().center());
                // Centred on the screen's usable area, measured by the frame including
                // decorations.
                window->move(frame.topLeft());
            }
        }
        setLight(true);
        // No reel open: the main window shows the library.
        if (windows_.openReel) windows_.openReel(std::nullopt);
    });
    wait(2.0);
    act([this] { shot(QStringLiteral("library"), main()); });

    // A card skimmed to three tenths, then a hair further, so the card draws the new frame.
    act([this] {
        const auto& reels = parts_.library.reels().projects();
        if (reels.empty()) return;
        // Pins the first card's scrub position at 0.3 of its length.
        ReelCard::debugScrub() = ReelCard::DebugScrub{reels.front().folder(), 0.3};
        // The scrub frames are loaded now, so the card has one to draw after the wait.
        parts_.library.pictures().loadScrubFrames(reels.front());
    });
    wait(2.0);
    act([this] {
        // Moving the pinned position makes the card draw the frame that has loaded by now.
        if (auto& pinned = ReelCard::debugScrub()) pinned->second = 0.32;
        if (QWidget* window = main()) window->update();
    });
    wait(0.8);
    act([this] {
        shot(QStringLiteral("library-scrub"), main());
        // Cards return to their ordinary drawing.
        ReelCard::debugScrub().reset();
        if (QWidget* window = main()) window->update();
    });

    // The welcome tour, page by page.
    for (int page = 0; page < 5; ++page) {
        act([this, page] {
            if (windows_.showWelcome) windows_.showWelcome(page);
        });
        // The first page gets longer, as the welcome sheet is opening.
        wait(page == 0 ? 1.6 : 1.1);
        // Pictures are numbered from one: welcome-1 to welcome-5.
        act([this, page] { shot(QStringLiteral("welcome-%1").arg(page + 1), sheetWindow()); });
    }
    act([this] {
        // Nullopt closes the welcome tour.
        if (windows_.showWelcome) windows_.showWelcome(std::nullopt);
    });
    wait(1.0);

    // A search that finds nothing, then no reels at all.
    const auto search = [this](const QString& text) {
        LibraryView* view = windows_.library ? windows_.library() : nullptr;
        // Through the view's field when a library view exists, so the field shows the text;
        // otherwise on the reel list alone.
        if (view != nullptr) {
            view->searchField()->setText(text);
        } else {
            parts_.library.reels().setQuery(text);
        }
    };
    act([search] { search(QStringLiteral("zzz")); });
    wait(1.0);
    act([this, search] {
        shot(QStringLiteral("library-nomatch"), main());
        search(QString());
        // A copy of the reels, so the empty list below can be undone.
        keptReels_ = parts_.library.reels().projects();
        parts_.library.reels().show({});
    });
    wait(1.5);
    act([this] {
        shot(QStringLiteral("library-empty"), main());
        // The kept reels come back before the toast.
        parts_.library.reels().show(keptReels_);
        // A toast as a reel moved to the Trash raises it; nothing is moved.
        parts_.toaster.show(QStringLiteral("Moved “Projects tab tour” to the Trash"), QStringLiteral("trash"),
                            Ink::text2(), QStringLiteral("Undo"), [] {});
    });
    wait(1.0);
    act([this] {
        shot(QStringLiteral("library-toast"), main());
        parts_.toaster.dismiss();
        if (windows_.showPermission) windows_.showPermission(true);
    });
    wait(1.5);
    act([this] {
        shot(QStringLiteral("permission"), sheetWindow());
        if (windows_.showPermission) windows_.showPermission(false);
    });
    wait(1.0);

    // The editor on the newest reel.
    act([this] {
        // Each listed panel is set open or closed; panels not listed keep their state.
        setPanels({{SettingsStore::panelLook.name, true},
                   {SettingsStore::panelPointer.name, true},
                   {SettingsStore::panelCamera.name, false},
                   {SettingsStore::panelSpeed.name, false},
                   {SettingsStore::panelFinetune.name, false}});
        const auto& reels = parts_.library.reels().projects();
        if (!reels.empty()) {
            // Kept for the check below and for the path shown in the finished render.
            openedReel_ = reels.front();
            if (windows_.openReel) windows_.openReel(openedReel_);
        }
    });
    wait(3.5);
    act([this] {
        // The editor must be the one of the reel just opened, not whatever one lives on.
        auto* model = EditorRegistry::currentAs<EditorModel>();
        if (model == nullptr || !openedReel_ || model->project().folder() != openedReel_->folder()) {
            HookReport::print("no editor");
            qCWarning(lcApp) << "snapshot tour: no editor opened for the first reel";
            // The tour ends with status 1; the steps that follow, the closing restore among them,
            // are dropped.
            finish(1);
            return;
        }
        // Later steps reach the model through editor, which gives null once it is gone; they then
        // skip their changes.
        editor_ = model;
        model->seek(1.2);
    });
    wait(2.5);
    act([this] {
        shot(QStringLiteral("editor"), main());
        EditorModel* model = editor();
        if (!model) return;
        // The first zoom shot is selected and the playhead put 1.6 seconds into it.
        if (auto zoom = firstShot(model->shots(), [](const Shot& s) { return s.kind == Shot::Kind::zoom; })) {
            model->select(zoom, true);
            model->seek(zoom->start + 1.6);
        }
    });
    wait(2.5);
    act([this] {
        shot(QStringLiteral("editor-shot-zoom"), main());
        EditorModel* model = editor();
        if (!model) return;
        // A quicker wide shot, the last shot cut, the last zoom split with its later half
        // zoomed closer, and the last shot chosen: a storyboard with every kind of card.
        if (auto wide = firstShot(model->shots(), [](const Shot& s) {
                // Only a wide shot longer than 0.9 seconds of source qualifies.
                return s.kind == Shot::Kind::wide && s.sourceDuration() > 0.9;
            })) {
            model->setSpeed(2.0, wide);
        }
        if (!model->shots().empty()) {
            // The shot list is read again after each edit, since each one changes it.
            model->cutShot(model->shots().back());
            // Any toast up at this point is dismissed so it is not in the picture.
            parts_.toaster.dismiss();
        }
        if (auto zoom = lastShot(model->shots(), [](const Shot& s) { return s.kind == Shot::Kind::zoom; })) {
            model->seek(zoom->mid());
            model->splitAtPlayhead();
            // The shot selected after the split is zoomed to 2.6.
            if (auto selected = model->reel().selectedShot()) model->setZoom(2.6, selected);
        }
        if (!model->shots().empty()) model->select(model->shots().back(), false);
    });
    wait(2.5);
    act([this] {
        shot(QStringLiteral("editor-shot-cut"), main());
        EditorModel* model = editor();
        if (!model) return;
        model->select(std::nullopt, false);
        setPanels({{SettingsStore::panelFinetune.name, true}, {SettingsStore::panelPointer.name, false}});
        // A look that is not found leaves the editor's look as it was.
        if (auto dusk = Look::named("Dusk")) model->applyLook(*dusk);
        model->seek(10.4);
    });
    wait(3.0);
    act([this] {
        // The whole box in view, from its heading down: the picture is named for it.
        showFineTune();
        shot(QStringLiteral("editor-finetune"), main());
        EditorModel* model = editor();
        if (!model) return;
        setPanels({{SettingsStore::panelLook.name, false},
                   {SettingsStore::panelFinetune.name, false},
                   {SettingsStore::panelPointer.name, true},
                   {SettingsStore::panelCamera.name, true}});
        // The tall aspect, so the picture shows the editor in portrait framing.
        model->setAspect(AspectRatio::tall);
    });
    wait(2.5);
    act([this] {
        shot(QStringLiteral("editor-pointer-camera"), main());
        EditorModel* model = editor();
        if (!model) return;
        setPanels({{SettingsStore::panelPointer.name, false},
                   {SettingsStore::panelCamera.name, false},
                   {SettingsStore::panelSpeed.name, true}});
        model->setAspect(AspectRatio::wide);
        if (auto aurora = Look::named("Aurora")) model->applyLook(*aurora);
    });
    wait(2.5);
    act([this] {
        shot(QStringLiteral("editor-speed"), main());
        setPanels({{SettingsStore::panelLook.name, true}, {SettingsStore::panelSpeed.name, false}});
    });

    // The editor at the main window's smallest size.
    later([this](Next next) {
        // Without a main window the step goes straight on.
        QWidget* window = main();
        if (!window) {
            next();
            return;
        }
        // The window's geometry is kept so it can be put back after the picture.
        keptFrame_ = window->geometry();
        window->resize(1100, 700);
        QTimer::singleShot(milliseconds(1.5), this, [this, next = std::move(next)] {
            QWidget* shown = main();
            shot(QStringLiteral("editor-min"), shown);
            if (shown) {
                // The kept geometry restores the size set at the start of the tour.
                shown->setGeometry(keptFrame_);
                shown->update();
            }
            next();
        });
    });

    // The Render sheet: three presets, then three states of a render.
    const auto openRenderSheet = [this] {
        // Only an editor view can open the sheet; otherwise nothing opens and the picture reports
        // no window.
        if (auto* view = qobject_cast<EditorView*>(windows_.editor ? windows_.editor() : nullptr)) {
            view->openRenderSheet();
        }
    };
    const auto closeRenderSheet = [this] {
        if (QWidget* window = main()) {
            // The topmost sheet on the main window is rejected, closing it.
            if (Sheet* sheet = Sheet::topSheet(window)) sheet->reject();
        }
    };
    for (const auto& shown : {std::pair{"export", RenderPreset::master},
                              std::pair{"export-vertical", RenderPreset::vertical},
                              std::pair{"export-gif", RenderPreset::gif}}) {
        const char* name = shown.first;
        const RenderPreset preset = shown.second;
        act([openRenderSheet, preset] {
            // Forces the sheet to open on this preset.
            RenderSheetView::debugPreset() = preset;
            openRenderSheet();
        });
        wait(1.5);
        act([this, closeRenderSheet, name] {
            shot(QString::fromLatin1(name), sheetWindow());
            closeRenderSheet();
        });
        wait(1.0);
    }
    // The three state pictures are all taken on the master preset.
    act([] { RenderSheetView::debugPreset() = RenderPreset::master; });
    for (const char* name : {"export-running", "export-done", "export-failed"}) {
        act([this, openRenderSheet, name = QString::fromLatin1(name)] {
            RenderState state = RenderState::running();
            // Chosen by name: running by default, done with the opened reel's raw path (empty
            // without a reel), or failed with a message.
            if (name == QLatin1String("export-done")) {
                state = RenderState::done(openedReel_ ? openedReel_->rawURL() : fs::path());
            } else if (name == QLatin1String("export-failed")) {
                state = RenderState::failed(QStringLiteral("The disk is full."), true);
            }
            RenderSheetView::debugState() = RenderSheetView::DebugState{state, 0.42};
            openRenderSheet();
        });
        wait(2.0);
        act([this, closeRenderSheet, name = QString::fromLatin1(name)] {
            shot(name, sheetWindow());
            closeRenderSheet();
        });
        wait(1.0);
    }

    // The recorder's panels, staged: nothing is captured.
    const auto bar = [this]() -> QWidget* {
        if (!parts_.recorder) return nullptr;
        auto* shown = dynamic_cast<RecordingBar*>(parts_.recorder->services().bar.get());
        return shown ? shown->panel() : nullptr;
    };
    // Reads the recorder's staging, changes it and stages it back; nothing is captured.
    const auto stage = [this](const std::function<void(RecordingStaging&)>& change) {
        if (!parts_.recorder) return;
        RecordingStaging staging = RecordingStaging::of(*parts_.recorder);
        change(staging);
        parts_.recorder->stage(staging);
    };
    act([this, stage] {
        // The render sheet's forced state and preset are cleared so later sheets open normally.
        RenderSheetView::debugState().reset();
        RenderSheetView::debugPreset().reset();
        stage([](RecordingStaging& s) {
            s.displays = {shownDisplay()};
            s.selection = shownDisplay().kind;
            s.phase = RecordingController::Phase::choosing();
        });
        if (parts_.recorder && parts_.recorder->services().bar) parts_.recorder->services().bar->show();
    });
    wait(1.0);
    act([this, bar, stage] {
        shot(QStringLiteral("recording-bar"), bar());
        stage([](RecordingStaging& s) {
            s.mode = RecordingController::Mode::area;
            // An area of 1280 by 720 at 200, 120.
            s.area = QRectF(200, 120, 1280, 720);
        });
    });
    wait(0.8);
    const auto countdown = [this]() -> QWidget* {
        if (!parts_.recorder) return nullptr;
        auto* shown = dynamic_cast<CountdownOverlay*>(parts_.recorder->services().countdown.get());
        return shown ? shown->panel() : nullptr;
    };
    act([this, bar, stage] {
        shot(QStringLiteral("recording-bar-area"), bar());
        stage([](RecordingStaging& s) {
            s.mode = RecordingController::Mode::display;
            s.area.reset();
            // Counting at two, matching the overlay shown just after.
            s.phase = RecordingController::Phase::countdown(2);
        });
        if (parts_.recorder && parts_.recorder->services().countdown) {
            parts_.recorder->services().countdown->show(2, std::nullopt);
        }
    });
    wait(1.2);
    act([this, countdown, stage] {
        shot(QStringLiteral("countdown"), countdown());
        if (parts_.recorder && parts_.recorder->services().countdown) parts_.recorder->services().countdown->hide();
        stage([](RecordingStaging& s) {
            // Recording, with 42.6 seconds elapsed.
            s.phase = RecordingController::Phase::recording();
            s.elapsed = 42.6;
        });
    });
    wait(1.0);
    act([this, bar, stage] {
        shot(QStringLiteral("recording-bar-live"), bar());
        stage([](RecordingStaging& s) { s.paused = true; });
    });
    wait(0.8);
    const auto picker = [this]() -> QWidget* {
        if (!parts_.recorder) return nullptr;
        auto* shown = dynamic_cast<AreaPicker*>(parts_.recorder->services().picker.get());
        return shown ? shown->panel() : nullptr;
    };
    act([this, bar, stage] {
        shot(QStringLiteral("recording-bar-paused"), bar());
        stage([](RecordingStaging& s) {
            s.paused = false;
            s.phase = RecordingController::Phase::idle();
        });
        if (parts_.recorder && parts_.recorder->services().bar) parts_.recorder->services().bar->hide();
        const QScreen* screen = QGuiApplication::primaryScreen();
        // Without a screen, a recorder or a picker, the picker step is skipped.
        if (!screen || !parts_.recorder || !parts_.recorder->services().picker) return;
        // The picker takes its display in pixels, as the desktop lists them.
        const QRect points = screen->geometry();
        const double scale = screen->devicePixelRatio();
        DisplayInfo display;
        display.id = 1;
        // The screen's frame turned from points to pixels: a 1440 by 900 screen at ratio 2 becomes
        // 2880 by 1800.
        display.frame = QRectF(QPointF(points.topLeft()) * scale, QSizeF(points.size()) * scale).toRect();
        display.scale = scale;
        // The first area starts at 20% of the width and 18% of the height, e.g. 288, 162 on a 1440
        // by 900 screen, and is 1280 by 720.
        const QRectF initial(0.2 * points.width(), 0.18 * points.height(), 1280, 720);
        // The picked area is ignored.
        parts_.recorder->services().picker->pick(display, initial, [](std::optional<QRectF>) {});
    });
    wait(1.0);
    act([this, picker] {
        if (QGuiApplication::primaryScreen()) shot(QStringLiteral("region-picker"), picker());
        if (QWidget* panel = picker()) {
            // Esc, as the user gives up the picking.
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            // Sent straight to the picker's panel, so the picking ends as if the user pressed Esc.
            QCoreApplication::sendEvent(panel, &escape);
        }
        // Closes the reel, leaving the library.
        if (windows_.openReel) windows_.openReel(std::nullopt);
    });
    wait(1.0);

    // Settings, each tab light and then dark.
    for (const char* tab : {"general", "storage", "about"}) {
        for (const bool light : {true, false}) {
            act([this, tab, light] {
                // The tab is stored before the window opens, so it opens on that tab.
                parts_.store.setValue(SettingsStore::settingsTab, QString::fromLatin1(tab));
                setLight(light);
                if (windows_.openSettings) windows_.openSettings();
            });
            wait(1.2);
            act([this, tab, light] {
                QWidget* settings = windows_.settings ? windows_.settings() : nullptr;
                // A settings window that is not visible counts as none.
                if (settings && !settings->isVisible()) settings = nullptr;
                shot(QStringLiteral("settings-%1%2").arg(QLatin1String(tab), light ? QString() : QStringLiteral("-dark")),
                     settings);
            });
        }
    }

    // The end: every key as it was, the application's own look again.
    act([this] {
        parts_.store.setValue(SettingsStore::settingsTab, QStringLiteral("general"));
        // Restoring after the line above means settingsTab ends with its kept value.
        for (const auto& [key, value] : keptKeys_) parts_.store.restore(key.c_str(), value);
        QApplication::setPalette(keptPalette_);
        HookReport::print("snapshots done");
        // With stay set, the tour ends here without finish and the application keeps running.
        if (!stay_) finish(0);
    });
}

// --- Helpers -------------------------------------------------------------------------------

void SnapshotTour::makeFixtures(Next next) {
    // A library that already holds reels is used as it is.
    if (!parts_.library.reels().projects().empty()) {
        next();
        return;
    }
    makeFixture(0, std::move(next));
}

void SnapshotTour::makeFixture(std::size_t index, Next next) {
    if (index >= fixtureReels().size()) {
        // After the last fixture the library is read again in the background, and next runs once
        // that is done.
        parts_.library.scans().reloadInBackground(LibraryScans::ListMotion::none, std::move(next));
        return;
    }
    const FixtureReel& row = fixtureReels()[index];
    ProjectSettings settings;
    if (row.look != nullptr) {
        // A look name that is not found leaves the settings at their defaults.
        if (auto look = Look::named(row.look)) look->apply(settings);
    }
    if (row.adjust) row.adjust(settings);
    settings.zooms = scriptZooms();
    const auto created = std::chrono::system_clock::now() -
                         std::chrono::duration_cast<std::chrono::system_clock::duration>(
                             std::chrono::duration<double>(row.ageSeconds));
    // Each fixture gets its own folder under the library root, e.g. demo-2 for the third.
    const fs::path folder = LibraryFolders::root() / ("demo-" + std::to_string(index));
    const auto camera = row.camera ? Synthetic::Camera::with : Synthetic::Camera::without;
    // One reel at a time, off the main thread; one that can't be made is left out (and said in
    // the log), and the tour goes on.
    startOnPool(fixtures_, [self = QPointer<SnapshotTour>(this), index, folder, name = std::string(row.name), camera,
                            created, settings, next = std::move(next)] {
        const Result<Project> reel = Synthetic::makeProject(folder, name, camera, created, settings);
        const std::string failure = reel ? std::string() : reel.error().cause;
        // The result is handed back to the main thread; a tour gone by then stops the chain.
        callOnMainThread([self, index, folder, failure, next] {
            if (!self) return;
            if (!failure.empty()) {
                qCWarning(lcApp).noquote() << "snapshot tour: the fixture reel" << QString::fromStdString(folder.string())
                                           << "was not made:" << QString::fromStdString(failure);
            }
            // The next fixture is started only after this one is done, made or not.
            self->makeFixture(index + 1, next);
        });
    });
}

void SnapshotTour::shot(const QString& name, QWidget* window) {
    const QString file = name + QStringLiteral(".png");
    // A missing window is reported, not written.
    if (window == nullptr) {
        HookReport::print("no window for " + name.toStdString());
        return;
    }
    // The window as drawn, at its own pixel ratio.
    const QPixmap picture = window->grab();
    // An empty grab is reported the same way as a missing window.
    if (picture.isNull()) {
        HookReport::print("no window for " + name.toStdString());
        return;
    }
    // The file is the name plus ".png" in the tour's folder, replacing any file of that name.
    const fs::path path = dir_ / file.toStdString();
    // Written beside and renamed over: a failed write leaves neither a half image nor a stray
    // temporary file, and an older image of that name stays whole.
    QSaveFile out(QString::fromStdString(path.string()));
    // Each step runs only if the one before succeeded.
    const bool written = out.open(QIODevice::WriteOnly) && picture.toImage().save(&out, "PNG") && out.commit();
    if (!written) {
        // The error is read before cancelWriting, which could change it.
        const QString why = out.errorString();
        out.cancelWriting();
        qCWarning(lcApp).noquote() << "snapshot tour: could not write" << QString::fromStdString(path.string()) << ":"
                                   << why;
        HookReport::print("✗ could not write " + HookReport::shownPath(path.string()) + ": " + why.toStdString());
    }
}

QWidget* SnapshotTour::sheetWindow() const {
    QWidget* window = main();
    // The picture of a sheet is the whole main window, given only while a sheet is on it.
    return window != nullptr && Sheet::topSheet(window) != nullptr ? window : nullptr;
}

EditorModel* SnapshotTour::editor() const { return qobject_cast<EditorModel*>(editor_.data()); }

void SnapshotTour::setPanels(std::initializer_list<std::pair<const char*, bool>> panels) {
    for (const auto& [key, open] : panels) {
        // Written as a bool through restore, so the store holds it as a kept value would be put
        // back.
        parts_.store.restore(key, QVariant(open));
    }
}

void SnapshotTour::showFineTune() {
    QWidget* view = windows_.editor ? windows_.editor() : nullptr;
    // Without a side panel or a fine-tune box the scroll position stays as it is.
    auto* side = view ? view->findChild<SidePanel*>() : nullptr;
    auto* fine = side ? side->findChild<FineTune*>() : nullptr;
    if (!fine) return;
    QScrollArea* area = side->scrollArea();
    // Laying out the column now makes the box's position current before it is measured.
    if (QLayout* column = area->widget()->layout()) column->activate();
    // From the "Fine-tune" heading, just above the box, to its end.
    constexpr int kHeadingRoom = 44;
    // Scrolls so the box's top sits 44 pixels below the top of the view, leaving room for its
    // heading.
    area->verticalScrollBar()->setValue(fine->mapTo(area->widget(), QPoint(0, 0)).y() - kHeadingRoom);
}

void SnapshotTour::setLight(bool light) {
    // The application's look as a light or a dark desktop gives it; the main window and its
    // sheets are dark either way.
    const QPalette desktop = QApplication::style()->standardPalette();
    // The light or dark look is derived from the style's standard palette.
    QApplication::setPalette(light ? AppLook::paletteFor(desktop) : AppLook::darkPalette(desktop));
}

}  // namespace lumivid

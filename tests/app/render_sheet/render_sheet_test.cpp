/*
 * Drives the Render sheet through its set-up, running, done and failed faces inside a window of
 * the fixture's own, and checks titles, keys, fades, files written and how the desktop services
 * answer. Each open() builds the sheet's services from the fixture's fields at that moment: a fake
 * file manager, an opener that records paths and answers through the event loop, a fake folder
 * chooser, the desktop handlers, a free-bytes probe, and the shared runs, settings store and
 * toaster. Tests set openFailure, withoutDesktop, handlers or freeBytes before open(), and
 * settle() waits out fades and resizing before pictures are taken. Several tests drive animations
 * from a ManualClock and flip the reduced-motion environment variable, putting it back at the end.
 * The forced preset and state on RenderSheetView are static, so TearDown clears them for the next
 * test.
 */
#include <QApplication>
#include <QClipboard>
#include <QColor>
#include <QDir>
#include <QFileDialog>
#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "focus_walk.h"
#include "qt_printing.h"

#include "app/polish/clock.h"
#include "app/polish/manual_clock.h"
#include "app/polish/toaster.h"
#include "app/render_model/render_runs.h"
#include "app/render_sheet/done_face.h"
#include "app/render_model/export_folder_check.h"
#include "app/render_sheet/folder_button.h"
#include "app/render_sheet/preset_card.h"
#include "app/render_sheet/render_preset.h"
#include "app/render_sheet/render_sheet.h"
#include "app/render_sheet/running_face.h"
#include "app/render_sheet/setup_face.h"
#include "app/settings/settings_store.h"
#include "app/shell/navigation.h"
#include "app/theme/dark_button.h"
#include "app/theme/ink.h"
#include "app/theme/scale_fade_effect.h"
#include "app/theme/tally_light.h"
#include "app/theme/toast_host.h"
#include "core/media/movie_writer.h"
#include "platform/desktop/fake_file_chooser.h"
#include "platform/desktop/desktop_handlers.h"
#include "platform/desktop/desktop_opener.h"
#include "platform/desktop/fake_file_manager.h"
#include "render_fixtures.h"
#include "support/media_tools.h"

namespace lumivid {
namespace {

namespace fs = std::filesystem;

// The Render sheet over a window of its own, with the desktop's services faked and renders
// going into a folder of the test's. The window binds Esc, Return, Enter and Space across
// itself, as the editor's window does.
class RenderSheetTest : public testing::Test {
protected:
    void SetUp() override {
        (void)test::demoReel();
        // Points the stored render choices at this test's temporary folder, which is why
        // destinations are compared against paths built from `exports`.
        test::resetRenderChoices(store, exports.path());
        // Each of the four keys bumps windowKeys when the window, not the sheet, takes it; tests
        // expect the count to stay 0, showing the sheet handled the key first.
        for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
            auto* shortcut = new QShortcut(QKeySequence(key), &window);
            // WindowShortcut fires whichever child of the window has focus, so a key the sheet
            // lets through reaches the counter.
            shortcut->setContext(Qt::WindowShortcut);
            QObject::connect(shortcut, &QShortcut::activated, [this] { ++windowKeys; });
        }
        // A window that is shown and active gives the sheet room to lay out and lets key clicks
        // and qWaitForWindowActive reach it.
        window.resize(1100, 760);
        window.show();
        QApplication::setActiveWindow(&window);
        // A new fake per test, so paths recorded as shown and any failure set on it do not carry
        // over between tests.
        files = std::make_shared<FakeFileManager>();
    }

    void TearDown() override {
        // The forced preset and state live beyond one test; without clearing them, the next test
        // would open on a forced face.
        RenderSheetView::debugPreset().reset();
        RenderSheetView::debugState().reset();
        // Ends any render a test left going, so no run outlives the fixture's sheet and folder.
        runs.stopNow();
        // Copy and paste tests write the clipboard; clearing it keeps their contents out of the
        // next test.
        QApplication::clipboard()->clear();
    }

    // Turns project settings into a render source with test::sourceWith, then opens as below.
    RenderSheet* open(const ProjectSettings& settings) { return open(test::sourceWith(settings)); }

    // Services are built from the fixture's fields at call time, so a field changed between two
    // open() calls applies only to the later sheet.
    RenderSheet* open(RenderSource source) {
        RenderSheetServices services;
        // With withoutDesktop set, neither a file manager nor an opener is given, which the done
        // face shows as its buttons turned off with a reason.
        if (!withoutDesktop) {
            services.fileManager = files;
            // Answers through the event loop, as the desktop's opener does.
            services.openFile = [this](const fs::path& file, std::function<void(Status)> done) {
                // Every path asked for is recorded, whether the open then succeeds or fails.
                opened.push_back(file);
                // openFailure is read at the moment of the request, so a test can change it
                // between sheets.
                Status outcome = openFailure ? Status(*openFailure) : success();
                // Queued on the window, so `done` runs only after the click that asked has
                // returned and events are processed.
                QMetaObject::invokeMethod(
                    &window, [done = std::move(done), outcome = std::move(outcome)] { done(outcome); },
                    Qt::QueuedConnection);
            };
        }
        services.handlers = handlers;
        services.fileChooser = chooser;
        services.freeBytes = freeBytes;
        services.runs = &runs;
        services.settings = &store;
        services.toaster = &toaster;
        // `sheet` is a QPointer, so it becomes null once the sheet is deleted; settle() and the
        // tests rely on that.
        sheet = RenderSheet::present(std::move(source), std::move(services), &window);
        // Waiting here means the first assertions after open() see the set-up face at rest.
        settle();
        return sheet;
    }

    // Dereferences without a check; valid only while the sheet exists.
    RenderSheetView& view() const { return *sheet->view(); }
    RenderJob& job() const { return view().job(); }

    // Lets a new face finish fading in and the sheet come to its height, so pictures show it whole.
    void settle() const {
        // Done when the face has finished fading in and the sheet is not resizing, or when the
        // sheet is gone.
        ASSERT_TRUE(
            test::waitUntil([this] { return sheet == nullptr || (!view().isSettling() && !sheet->isResizing()); }));
    }

    void press(Qt::Key key) const {
        // Keys go where the user's would, to the focused widget; the sheet takes them only when
        // nothing has focus.
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus != nullptr ? focus : static_cast<QWidget*>(sheet.data()), key);
    }

    void photograph(const char* name) {
        settle();
        snap(name);
    }

    // The window as it is now, mid-way through whatever moves.
    void snap(const char* name) {
        // mkpath succeeds when the folder already exists, so every picture can call it.
        QDir().mkpath(QStringLiteral(LUMIVID_SHOTS_DIR));
        // The whole window is grabbed, so whatever lies behind the sheet is in the picture too.
        EXPECT_TRUE(window.grab().save(QStringLiteral(LUMIVID_SHOTS_DIR "/") + QLatin1String(name)));
    }

    FolderButton* folderButton() const { return view().setupFace()->folderButton(); }

    // The user ends the chooser that "Change…" put up.
    void answerChooser(FileChooserAnswer answer) const {
        // After answering, waits until the button stops choosing, since the picked folder is tried
        // before the choice ends.
        chooser->answer(std::move(answer));
        ASSERT_TRUE(test::waitUntil([this] { return !folderButton()->isChoosing(); }));
    }

    QString noteText() const {
        // Looked up by object name on the current face; a face without such a label reads as an
        // empty note.
        auto* note = view().face()->findChild<QLabel*>(QStringLiteral("noteText"));
        return note != nullptr ? note->text() : QString();
    }

    // The sheet's preferences and toaster, as the editor hands it the application's.
    SettingsStore store;
    // The same toaster is handed to each sheet, so a toast one sheet raises is read here through
    // toaster.current().
    Toaster toaster;
    test::TempDir exports;
    RenderRuns runs;
    QWidget window;
    // QPointer, so a deleted sheet reads as null instead of dangling.
    QPointer<RenderSheet> sheet;
    // What the desktop has programs for; none offers Show in Files and Open everywhere.
    std::shared_ptr<DesktopHandlers> handlers;
    std::shared_ptr<FakeFileManager> files;
    std::vector<fs::path> opened;
    int windowKeys = 0;
    // When set, the opener answers every request with this error.
    std::optional<Error> openFailure;
    bool withoutDesktop = false;  // no file manager and no opener at all
    // Shared with each sheet; tests read what was asked of it and answer for the user.
    std::shared_ptr<FakeFileChooser> chooser = std::make_shared<FakeFileChooser>();
    // The room on the export folder's disk; the file system's answer when empty.
    ExportFolderCheck::FreeBytes freeBytes;
};

// Each case stores a preset name, opens, and checks the name, size, rate and button it opens on;
// an unknown name opens as 1920×1080 at 60 fps with an MP4 button.
TEST_F(RenderSheetTest, OpensOnTheStoredPresetWithItsNameAndSummary) {
    const struct {
        const char* stored;
        const char* fileName;
        const char* size;
        const char* rate;
        const char* button;
    } cases[] = {
        {"vertical", "Demo (vertical)", "1080×1920", " 30 fps", "Render MP4"},
        {"gif", "Demo", "640×360", " 12 fps", "Render GIF"},
        {"no such preset", "Demo", "1920×1080", " 60 fps", "Render MP4"},
    };
    for (const auto& c : cases) {
        // Written before open() because the sheet reads the stored preset as it is presented.
        store.setValue(SettingsStore::renderPreset, QString::fromUtf8(c.stored));
        open(test::demoReel().info().settings);
        EXPECT_EQ(view().title(), QStringLiteral("Render"));
        ASSERT_NE(view().setupFace(), nullptr);
        EXPECT_EQ(view().setupFace()->fileName(), QString::fromUtf8(c.fileName));
        // The size only has to appear somewhere in the summary, and the rate has to end it, so
        // other parts of the summary may change freely.
        EXPECT_TRUE(view().summary().contains(QString::fromUtf8(c.size))) << view().summary().toStdString();
        EXPECT_TRUE(view().summary().endsWith(QString::fromUtf8(c.rate))) << view().summary().toStdString();
        EXPECT_EQ(view().setupFace()->renderButton()->text(), QString::fromUtf8(c.button));
        // The sheet's width is fixed at sheetWidth whatever the preset.
        EXPECT_EQ(view().width(), RenderSheetView::sheetWidth);
        if (std::string_view(c.stored) == "vertical") photograph("render-sheet-setup.png");
        // Rejecting and processing events lets the close run before the store is read and the next
        // case opens.
        sheet->reject();
        QApplication::processEvents();
        // Showing the sheet never rewrites what was stored.
        EXPECT_EQ(store.value(SettingsStore::renderPreset), QString::fromUtf8(c.stored));
    }
}

// Tab goes round the set-up face's controls (the name, the presets, the folder, Cancel, Render)
// and each shows it has the keyboard before Space or Return acts on it.
TEST_F(RenderSheetTest, EveryTabStopShowsWhereTheKeyboardIs) {
    // Tabs through up to 16 stops and checks that each stop shows its focus.
    open(test::demoReel().info().settings);
    // Without an active window, focus and key clicks would not reach the sheet's controls.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const std::vector<test::TabStop> stops = test::walkTabs(window, 16);
    test::expectEveryStopShows(stops);
    EXPECT_GE(stops.size(), 3u) << "the name, the folder and the buttons";
    snap("render-sheet-keyboard.png");
    // windowKeys counts only Esc, Return, Enter and Space, so any count means the walk sent one of
    // those to the window.
    EXPECT_EQ(windowKeys, 0) << "Tab and nothing else";
    sheet->reject();
}

// A stored vertical preset is overridden by the forced GIF preset; the sheet writes the forced one
// into the store on opening.
TEST_F(RenderSheetTest, AForcedPresetIsStoredAsTheChoiceAndStaysSo) {
    store.setValue(SettingsStore::renderPreset, QStringLiteral("vertical"));
    RenderSheetView::debugPreset() = RenderPreset::gif;
    open(test::demoReel().info().settings);
    EXPECT_EQ(store.value(SettingsStore::renderPreset), QStringLiteral("gif"));
    ASSERT_NE(view().setupFace(), nullptr);
    EXPECT_EQ(view().setupFace()->fileName(), QStringLiteral("Demo"));
    EXPECT_TRUE(view().summary().endsWith(QStringLiteral(" 12 fps"))) << view().summary().toStdString();
    // The weak demo job handle points at this sheet's job once a preset is forced.
    EXPECT_EQ(RenderSheetView::demoJob().lock().get(), &job());
    sheet->reject();
    QApplication::processEvents();
    // Closing the sheet does not restore the earlier stored choice.
    EXPECT_EQ(store.value(SettingsStore::renderPreset), QStringLiteral("gif"));
}

// Forces each later face at 42 % progress without starting a render and checks the job's frame
// counts and start time.
TEST_F(RenderSheetTest, AForcedStateShowsARenderThatFarAlongWithoutRendering) {
    const ProjectSettings settings = test::demoReel().info().settings;
    // The expected total is the cut duration at 60 fps; a 10 s cut would give 600 frames, and 0.42
    // of it frame 252 after int truncation.
    const int frames = static_cast<int>(test::sourceWith(settings).map.compDuration() * 60.0);
    ASSERT_GT(frames, 0);
    const struct {
        RenderState state;
        const char* title;
    } cases[] = {
        {RenderState::running(), "Rendering"},
        {RenderState::done(test::demoReel().rawURL()), "Developed"},
        {RenderState::failed(QStringLiteral("The disk is full.")), "Render stopped"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // DebugState holds the state to show and the progress to show it at.
        RenderSheetView::debugState() = RenderSheetView::DebugState{c.state, 0.42};
        // Clock readings on both sides of open() bound the start time: it must fall between before
        // − 6 s and after − 6 s.
        const auto before = RenderJob::Clock::now();
        open(settings);
        const auto after = RenderJob::Clock::now();
        EXPECT_EQ(job().state(), c.state);
        EXPECT_EQ(view().title(), QString::fromUtf8(c.title));
        EXPECT_DOUBLE_EQ(job().progress(), 0.42);
        EXPECT_EQ(job().frameTotal(), frames);
        EXPECT_EQ(job().frameIndex(), static_cast<int>(0.42 * frames));
        // Started 6 s before the sheet was made.
        EXPECT_GE(job().started(), before - std::chrono::seconds(6));
        EXPECT_LE(job().started(), after - std::chrono::seconds(6));
        // The forced state shows a render that far along; nothing is actually rendering.
        EXPECT_FALSE(job().isRendering());
        // The reel's still at that point, drawn 640 pixels on its long side.
        ASSERT_TRUE(test::waitUntil([this] { return !job().frame().isNull(); }));
        EXPECT_EQ(std::max(job().frame().width(), job().frame().height()), 640);
        EXPECT_EQ(RenderSheetView::demoJob().lock().get(), &job());
        sheet->reject();
        QApplication::processEvents();
    }
}

// Clicking the GIF card stores the choice and changes selection, button, note, summary and the
// file's extension together.
TEST_F(RenderSheetTest, ClickingTheGifCardMakesAGifRender) {
    open(test::demoReel().info().settings);
    // The default preset shows no note, so the GIF note below comes from the click.
    EXPECT_EQ(noteText(), QString());
    QTest::mouseClick(view().setupFace()->card(RenderPreset::gif), Qt::LeftButton);
    EXPECT_EQ(store.value(SettingsStore::renderPreset), QStringLiteral("gif"));
    EXPECT_TRUE(view().setupFace()->card(RenderPreset::gif)->isSelected());
    EXPECT_FALSE(view().setupFace()->card(RenderPreset::master)->isSelected());
    EXPECT_EQ(view().setupFace()->renderButton()->text(), QStringLiteral("Render GIF"));
    EXPECT_EQ(noteText(), QStringLiteral("GIFs play at 12 fps without sound — right for READMEs and chat."));
    EXPECT_TRUE(view().summary().endsWith(QStringLiteral("640×360 · 12 fps")));
    EXPECT_EQ(view().destination(), exports / "Demo.gif");
}

// The name follows each preset switch while the field is untouched; a typed name survives a
// switch, and clearing it hands the name back to the preset.
TEST_F(RenderSheetTest, TheFileNameFollowsThePresetUntilTheUserTypesOne) {
    open(test::demoReel().info().settings);
    SetupFace& setup = *view().setupFace();
    auto* field = setup.findChild<QLineEdit*>(QStringLiteral("fileNameField"));
    const struct {
        const char* typed;  // null: nothing typed before the switch
        const char* preset;
        const char* shown;
    } steps[] = {
        {nullptr, "vertical", "Demo (vertical)"},
        {nullptr, "master", "Demo"},
        {"Launch", "square", "Launch"},
        {"", "youtube", "Demo (YouTube)"},
    };
    for (const auto& step : steps) {
        if (step.typed != nullptr) {
            // Select-all then Backspace empties the field; the "" step types nothing, leaving it
            // empty.
            field->selectAll();
            QTest::keyClick(field, Qt::Key_Backspace);
            QTest::keyClicks(field, QString::fromUtf8(step.typed));
        }
        // Switching presets through the store, not the cards, shows the sheet follows stored
        // changes while open.
        store.setValue(SettingsStore::renderPreset, QString::fromUtf8(step.preset));
        EXPECT_EQ(setup.fileName(), QString::fromUtf8(step.shown)) << step.preset;
        EXPECT_EQ(view().fileName(), QString::fromUtf8(step.shown)) << step.preset;
    }
}

// What the user types or pastes into the name field is what the file is named after, made safe.
TEST_F(RenderSheetTest, ANamePastedWithLineBreaksAndTabsNamesTheFileWithDashes) {
    // Each pasted name is checked against the file it yields: a line feed or tab becomes "-", a
    // trailing line break goes, an escape character becomes "-" with the rest kept.
    open(test::demoReel().info().settings);
    auto* field = view().setupFace()->findChild<QLineEdit*>(QStringLiteral("fileNameField"));
    ASSERT_NE(field, nullptr);
    const struct {
        const char* what;
        QString pasted;
        const char* file;
    } cases[] = {
        {"a line feed and a tab", QStringLiteral("Launch\nday\ttwo"), "Launch-day-two.mp4"},
        {"a line break at the end", QStringLiteral("Launch: day two\r\n"), "Launch- day two.mp4"},
        {"a terminal escape", QStringLiteral("red\x1b[0m"), "red-[0m.mp4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Focus first, so Ctrl+V reaches the field and replaces the selected text.
        field->setFocus();
        field->selectAll();
        QApplication::clipboard()->setText(c.pasted);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(view().destination(), exports / c.file) << view().fileName().toStdString();
    }
}

// A character the file name does not keep is said where it is typed, as it is typed: which, and
// the name the file gets; a name kept as typed says nothing.
TEST_F(RenderSheetTest, ACharacterTheFileNameDoesNotKeepIsSaidUnderTheField) {
    // Cases alternate plain and changed names, so the note is seen to appear and to go again.
    open(test::demoReel().info().settings);
    auto* field = view().setupFace()->findChild<QLineEdit*>(QStringLiteral("fileNameField"));
    ASSERT_NE(field, nullptr);
    const struct {
        const char* typed;
        const char* note;
        const char* file;
        const char* shot;
    } cases[] = {
        {"Launch day", "", "Launch day.mp4", nullptr},
        {"Launch: day two", "“:” is written as “-” in file names, so this one is “Launch- day two”.",
         "Launch- day two.mp4", "render-sheet-name-note.png"},
        {"10:30 a/b", "“:” and “/” are written as “-” in file names, so this one is “10-30 a-b”.", "10-30 a-b.mp4",
         nullptr},
        {"Plain again", "", "Plain again.mp4", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, QString::fromUtf8(c.typed));
        // Lets anything the typing queued land before the note and its visibility are read.
        QApplication::processEvents();
        EXPECT_EQ(view().setupFace()->fileNameNote(), QString::fromUtf8(c.note));
        auto* note = view().setupFace()->findChild<QWidget*>(QStringLiteral("fileNameNote"));
        ASSERT_NE(note, nullptr);
        // The note label is visible exactly when its text is not empty.
        EXPECT_EQ(note->isVisible(), std::string_view(c.note) != "");
        EXPECT_EQ(view().destination(), exports / c.file);
        if (c.shot) photograph(c.shot);
    }
}

// A single cut spanning the reel's whole duration leaves nothing to render.
TEST_F(RenderSheetTest, AReelWithNothingLeftCannotBeRendered) {
    ProjectSettings cutAway = test::demoReel().info().settings;
    cutAway.cuts = {CutSegment{Uuid::random(), 0.0, test::demoReel().info().duration}};
    open(cutAway);
    EXPECT_FALSE(view().setupFace()->renderButton()->isEnabled());
    photograph("render-sheet-nothing-left.png");
    // Return, which would otherwise render, leaves the job on set-up with nothing rendering.
    press(Qt::Key_Return);
    EXPECT_EQ(job().state(), RenderState::setup());
    EXPECT_FALSE(job().isRendering());
    // The spy is made before Esc so the finished signal it sends is counted.
    QSignalSpy closed(sheet.data(), &Sheet::finished);
    press(Qt::Key_Escape);
    EXPECT_EQ(closed.count(), 1);
}

// Each face answers Esc and Return as its buttons say, with the keys sent where the focus is
// and the window behind binding both keys for itself.
TEST_F(RenderSheetTest, EscAndReturnDoWhatTheFaceShownOffers) {
    // Each case shows one face, presses one key, and checks whether the sheet closes, starts
    // rendering, stops, or stays as it was.
    enum class Face { setup, running, done, failed };
    enum class Outcome { closes, renders, stops, stays };
    const struct {
        const char* what;
        Face face;
        Qt::Key key;
        Outcome outcome;
    } cases[] = {
        {"Esc before a render is Cancel", Face::setup, Qt::Key_Escape, Outcome::closes},
        {"Return before a render is Render", Face::setup, Qt::Key_Return, Outcome::renders},
        {"Enter before a render is Render", Face::setup, Qt::Key_Enter, Outcome::renders},
        {"Esc while rendering is Stop", Face::running, Qt::Key_Escape, Outcome::stops},
        {"Return while rendering does nothing", Face::running, Qt::Key_Return, Outcome::stays},
        {"Esc after a render closes", Face::done, Qt::Key_Escape, Outcome::closes},
        {"Return after a render is Done", Face::done, Qt::Key_Return, Outcome::closes},
        {"Esc after a failure is Close", Face::failed, Qt::Key_Escape, Outcome::closes},
        {"Return after a failure does nothing", Face::failed, Qt::Key_Return, Outcome::stays},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the running case uses the full demo reel, long enough to still be rendering when
        // the key arrives; the others take a 1 s cut.
        open(c.face == Face::running ? test::demoReel().info().settings : test::firstSeconds(1.0));
        switch (c.face) {
            case Face::setup: break;
            case Face::running:
                QTest::mouseClick(view().setupFace()->renderButton(), Qt::LeftButton);
                ASSERT_NE(view().runningFace(), nullptr);
                break;
            // Done and failed faces are reached by setting the state directly, without a render.
            case Face::done: job().setState(RenderState::done(exports / "Demo.mp4")); break;
            case Face::failed: job().setState(RenderState::failed(QStringLiteral("The disk is full."))); break;
        }
        settle();
        // Kept so the staying cases can show the key changed nothing.
        const RenderState::Kind before = job().state().kind;
        QSignalSpy closed(sheet.data(), &Sheet::finished);
        press(c.key);
        switch (c.outcome) {
            case Outcome::closes:
                EXPECT_EQ(closed.count(), 1);
                EXPECT_FALSE(job().isRendering());
                break;
            case Outcome::renders:
                EXPECT_EQ(closed.count(), 0);
                EXPECT_NE(view().runningFace(), nullptr);
                EXPECT_TRUE(job().isRendering());
                break;
            case Outcome::stops:
                EXPECT_EQ(closed.count(), 0);
                // Esc while rendering raises the job's cancel flag; the test then waits for the
                // run to end and for the set-up face.
                EXPECT_TRUE(job().cancel().isCancelled());
                ASSERT_TRUE(test::waitForEnd(job()));
                EXPECT_NE(view().setupFace(), nullptr);
                break;
            case Outcome::stays:
                EXPECT_EQ(closed.count(), 0);
                EXPECT_EQ(job().state().kind, before);
                EXPECT_FALSE(job().cancel().isCancelled());
                break;
        }
        // A sheet still open is cleaned up with any render stopped, so the next case starts with
        // nothing running.
        if (sheet) {
            job().stop();
            ASSERT_TRUE(test::waitForEnd(job()));
            sheet->reject();
        }
        QApplication::processEvents();
    }
    // Checked once after every case: no key meant for a face reached the window.
    EXPECT_EQ(windowKeys, 0) << "the window behind took a key meant for the sheet";
}

// A face enters by growing from 0.98 of its size as it fades in; with less motion asked for it
// only fades. Once in, it is drawn plainly again.
TEST_F(RenderSheetTest, AFaceEntersGrowingAsItFadesInOrOnlyFadesWithLessMotion) {
    // Kept so the variable is set back after both runs.
    const QByteArray before = qgetenv("LUMIVID_REDUCED_MOTION");
    // With motion allowed the face starts at 0.98 scale; with reduced motion at 1.0, fading only;
    // both start fully transparent.
    for (const auto& [reduced, scale] : {std::pair{"0", 0.98}, std::pair{"1", 1.0}}) {
        SCOPED_TRACE(reduced);
        qputenv("LUMIVID_REDUCED_MOTION", reduced);
        open(test::firstSeconds(1.0));
        press(Qt::Key_Return);
        ASSERT_NE(view().runningFace(), nullptr);
        auto* effect = qobject_cast<ScaleFadeEffect*>(view().runningFace()->graphicsEffect());
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(effect->scale(), scale);
        EXPECT_EQ(effect->opacity(), 0.0);
        settle();
        // Once settled the effect is removed, so the face draws without one.
        EXPECT_EQ(view().face()->graphicsEffect(), nullptr);
        // Stopped and waited on so the second run starts with no render under way.
        job().stop();
        ASSERT_TRUE(test::waitUntil([this] { return !job().isRendering(); }));
    }
    qputenv("LUMIVID_REDUCED_MOTION", before);
}

// As the face changes, the one that leaves fades out where it stood while the new one fades in,
// and the sheet keeps its top edge, growing or shrinking to the new face's height: on a spring,
// or at once with less motion asked for (the faces then only cross-fade).
TEST_F(RenderSheetTest, TheFaceThatLeavesFadesOutAsTheSheetTakesTheNewHeight) {
    // Steps from set-up to another face and back, with and without motion, watching the leaving
    // face's fade and the panel's height.
    const struct {
        const char* what;
        bool reduced;
        RenderState to;
    } cases[] = {
        {"set-up to done", false, RenderState::done("/tmp/Demo.mp4")},
        {"done back to set-up", false, RenderState::setup()},
        {"set-up to failed, less motion", true, RenderState::failed(QStringLiteral("The disk is full."))},
        {"failed back to set-up, less motion", true, RenderState::setup()},
    };
    const QByteArray before = qgetenv("LUMIVID_REDUCED_MOTION");
    // Animations advance only when the manual clock does, so the test can look at the sheet
    // mid-change.
    ManualClock clock;
    ScopedAnimationClock scope(clock);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        qputenv("LUMIVID_REDUCED_MOTION", c.reduced ? "1" : "0");
        // Opened only once: each back-to-set-up case starts from the face the case before left.
        if (!sheet) {
            open(test::firstSeconds(1.0));
            QApplication::processEvents();
        }
        const QRect from = sheet->panelGeometry();
        job().setState(c.to);
        QApplication::processEvents();
        // Reads the leaving face's opacity, or -1 when there is no leaving face or it has no fade
        // effect.
        const auto leavingOpacity = [this] {
            QWidget* leaving = view().leavingFace();
            auto* effect = leaving != nullptr ? qobject_cast<ScaleFadeEffect*>(leaving->graphicsEffect()) : nullptr;
            return effect != nullptr ? effect->opacity() : -1.0;
        };
        // Right after the state changes the leaving face is still fully opaque.
        EXPECT_EQ(leavingOpacity(), 1.0);
        // 80 ms in, the leaving face is partly faded.
        clock.advance(80);
        EXPECT_GT(leavingOpacity(), 0.0);
        EXPECT_LT(leavingOpacity(), 1.0);
        const int target = view().sizeHint().height();
        // With equal heights the midway checks below would prove nothing.
        ASSERT_NE(target, from.height()) << "the faces differ in height";
        EXPECT_EQ(sheet->panelGeometry().top(), from.top());
        const int midway = sheet->panelGeometry().height();
        // Reduced motion jumps straight to the new height; the spring is strictly between the old
        // and new heights.
        if (c.reduced) {
            EXPECT_EQ(midway, target);
        } else {
            EXPECT_GT(midway, std::min(from.height(), target));
            EXPECT_LT(midway, std::max(from.height(), target));
            if (std::string_view(c.what) == "set-up to done") snap("render-sheet-changing-face.png");
        }
        // 2000 ms ends every animation: the leaving face is gone and the panel keeps its top-left
        // and width at the new height.
        clock.advance(2000);
        QApplication::processEvents();
        EXPECT_EQ(view().leavingFace(), nullptr);
        EXPECT_EQ(sheet->panelGeometry(), QRect(from.topLeft(), QSize(from.width(), target)));
    }
    qputenv("LUMIVID_REDUCED_MOTION", before);
}

// The title changes with the faces: while the new face has not begun to come in, the old title
// stands; from the first frame the face shows, the new title shows, at the face's opacity. Frame
// by frame on the animation clock, with the spring and with less motion.
TEST_F(RenderSheetTest, TheTitleChangesAsTheFacesBeginToMove) {
    // Steps a changing face 16 ms at a time and checks the shown title against the face's opacity
    // on every frame.
    const QByteArray before = qgetenv("LUMIVID_REDUCED_MOTION");
    const struct {
        const char* motion;
        const char* reduced;
        RenderState to;
        const char* from;
        const char* title;
    } cases[] = {
        {"spring", "0", RenderState::running(), "Render", "Rendering"},
        {"spring", "0", RenderState::done("/tmp/Demo.mp4"), "Render", "Developed"},
        {"less motion", "1", RenderState::running(), "Render", "Rendering"},
        {"less motion", "1", RenderState::failed(QStringLiteral("The disk is full.")), "Render", "Render stopped"},
    };
    // Opacity 1.0 when there is no effect or it is off; otherwise read from a scale-fade or plain
    // opacity effect.
    const auto opacityOf = [](const QWidget* widget) {
        const QGraphicsEffect* effect = widget != nullptr ? widget->graphicsEffect() : nullptr;
        if (effect == nullptr || !effect->isEnabled()) return 1.0;
        if (const auto* fade = qobject_cast<const ScaleFadeEffect*>(effect)) return fade->opacity();
        if (const auto* fade = qobject_cast<const QGraphicsOpacityEffect*>(effect)) return fade->opacity();
        return 1.0;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.motion) + ", " + c.title);
        qputenv("LUMIVID_REDUCED_MOTION", c.reduced);
        // A new clock per case; the sheet is deleted before the clock at the end of the body.
        ManualClock clock;
        ScopedAnimationClock scope(clock);
        open(test::firstSeconds(1.0));
        // 3000 ms finishes the opening, so the old title is shown at rest.
        clock.advance(3000);
        QApplication::processEvents();
        ASSERT_EQ(view().shownTitle(), QString::fromUtf8(c.from));
        job().setState(c.to);
        QApplication::processEvents();
        const QWidget* title = view().findChild<QLabel*>(QStringLiteral("sheetTitle"));
        ASSERT_NE(title, nullptr);
        // title() is already the new face's while the shown title may still be the old one.
        EXPECT_EQ(view().title(), QString::fromUtf8(c.title)) << "the face's title, coming";
        int framesBeforeTheFace = 0;
        bool snapped = false;
        // 120 frames of 16 ms cover 1.92 s. While the face is at zero the old title stands; from
        // its first visible frame the new title shows at the face's opacity within 1e-6.
        for (int frame = 0; frame < 120; ++frame) {
            const double face = opacityOf(view().face());
            if (face <= 0.0) {
                ++framesBeforeTheFace;
                EXPECT_EQ(view().shownTitle(), QString::fromUtf8(c.from)) << "frame " << frame;
            } else {
                EXPECT_EQ(view().shownTitle(), QString::fromUtf8(c.title)) << "frame " << frame;
                EXPECT_NEAR(opacityOf(title), face, 1e-6) << "frame " << frame;
                // One picture per spring case, taken once the face is between 0.3 and 0.7 opacity.
                if (!snapped && face > 0.3 && face < 0.7 && std::string_view(c.reduced) == "0") {
                    snap(("render-sheet-title-coming-" + std::string(c.title) + ".png").c_str());
                    snapped = true;
                }
            }
            clock.advance(16);
            QApplication::processEvents();
        }
        EXPECT_EQ(view().shownTitle(), QString::fromUtf8(c.title));
        EXPECT_DOUBLE_EQ(opacityOf(title), 1.0);
        EXPECT_DOUBLE_EQ(opacityOf(view().face()), 1.0);
        // At least one frame with the face at zero shows the fade starts from nothing.
        EXPECT_GE(framesBeforeTheFace, 1) << "the fade starts from nothing";
        // Gone before its clock goes.
        delete sheet.data();
        QApplication::processEvents();
    }
    qputenv("LUMIVID_REDUCED_MOTION", before);
}

// The running face's light, glow and all, comes in and goes out with its face: none of it over
// the set-up face before the running face fades in, all of it in the picture of the running face
// as that fades out. Measured as the tally red around the light, against the face at rest.
TEST_F(RenderSheetTest, TheRunningFacesLightFadesWithItsFace) {
    // Measures the running face's lamp and glow as red in the window picture, before, during and
    // after fades.
    const QByteArray before = qgetenv("LUMIVID_REDUCED_MOTION");
    // The faces only cross-fade and the light holds still, so every picture has it in one place.
    qputenv("LUMIVID_REDUCED_MOTION", "1");
    // Animations step only when the test advances this clock.
    ManualClock clock;
    ScopedAnimationClock scope(clock);
    open(test::firstSeconds(1.0));
    QApplication::processEvents();
    QRect around;
    // The tally red inside `around`: red above the other two channels, added up.
    const auto redAround = [&] {
        // For each pixel in `around`, red above the larger of green and blue is added; (200, 40,
        // 30) adds 160, while a grey pixel adds nothing.
        const QImage image = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
        double sum = 0;
        for (int y = around.top(); y <= around.bottom(); ++y) {
            for (int x = around.left(); x <= around.right(); ++x) {
                const QRgb p = image.pixel(x, y);
                sum += std::max(0, qRed(p) - std::max(qGreen(p), qBlue(p)));
            }
        }
        return sum;
    };
    // Opacity 1.0 when the face has no scale-fade effect.
    const auto opacityOf = [](QWidget* face) {
        auto* effect = face != nullptr ? qobject_cast<ScaleFadeEffect*>(face->graphicsEffect()) : nullptr;
        return effect != nullptr ? effect->opacity() : 1.0;
    };

    // Set directly, so the running face appears with no render behind it.
    job().setState(RenderState::running());
    QApplication::processEvents();
    QWidget* running = view().runningFace();
    ASSERT_NE(running, nullptr);
    auto* light = running->findChild<TallyLight*>();
    ASSERT_NE(light, nullptr);
    // The light's rectangle in window coordinates, grown by its glow margin on every side so the
    // glow is counted.
    const int margin = int(light->glowMargin());
    around = QRect(light->mapTo(&window, QPoint(0, 0)), light->size()).adjusted(-margin, -margin, margin, margin);
    // Taken before the clock moves, while the running face is still fully transparent.
    const double coming = redAround();
    snap("render-sheet-running-face-coming.png");
    clock.advance(3000);
    QApplication::processEvents();
    const double atRest = redAround();
    snap("render-sheet-running-face-at-rest.png");
    // Without a clear reading at rest, the comparisons below would mean nothing.
    ASSERT_GT(atRest, 500.0) << "the lit light and its glow";
    EXPECT_LT(coming, 0.02 * atRest) << "nothing of the light before its face fades in";

    const struct {
        const char* what;
        RenderState to;
    } ways[] = {{"coming in", RenderState::setup()}, {"going out", RenderState::done("/tmp/Demo.mp4")}};
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        // Going back to set-up and letting it settle makes a fresh running face fade in.
        if (std::string_view(way.what) == "coming in") {
            // Back to set-up and into a running face again, seen midway through its fade.
            job().setState(way.to);
            clock.advance(3000);
            QApplication::processEvents();
            job().setState(RenderState::running());
        } else {
            job().setState(way.to);
        }
        QApplication::processEvents();
        QWidget* face = std::string_view(way.what) == "coming in" ? view().runningFace() : view().leavingFace();
        ASSERT_NE(face, nullptr);
        // Right after the change the leaving face is still whole, so the red stays within 10 % of
        // rest.
        if (std::string_view(way.what) == "going out") {
            EXPECT_NEAR(redAround(), atRest, 0.1 * atRest) << "the leaving face keeps its glow";
        }
        // 60 ms in, the face is between 0.1 and 0.9 opacity; red must be that fraction of rest
        // within 10 %: opacity 0.5 with 2000 at rest expects 1000 ± 200.
        clock.advance(60);
        QApplication::processEvents();
        const double opacity = opacityOf(face);
        ASSERT_GT(opacity, 0.1);
        ASSERT_LT(opacity, 0.9);
        EXPECT_NEAR(redAround(), opacity * atRest, 0.1 * atRest) << "at the face's opacity " << opacity;
        snap(std::string_view(way.what) == "coming in" ? "render-sheet-running-face-fading-in.png"
                                                       : "render-sheet-running-face-fading-out.png");
        clock.advance(3000);
        QApplication::processEvents();
    }
    qputenv("LUMIVID_REDUCED_MOTION", before);
}

TEST_F(RenderSheetTest, ARenderFromTheSheetEndsOnTheDoneFaceWithTheFile) {
    // A short side of 720 at 30 fps; the probe below expects 1280 × 720 and a one-second file.
    store.setValue(SettingsStore::exportShortSide, 720);
    store.setValue(SettingsStore::exportFPS, 30);
    open(test::firstSeconds(1.0));
    // Return on the set-up face starts the render, and the title turns to Rendering at once.
    press(Qt::Key_Return);
    EXPECT_EQ(view().title(), QStringLiteral("Rendering"));
    ASSERT_NE(view().runningFace(), nullptr);
    ASSERT_TRUE(test::waitUntil([this] { return view().doneFace() != nullptr; }));
    EXPECT_EQ(view().title(), QStringLiteral("Developed"));

    const fs::path file = exports / "Demo.mp4";
    ASSERT_TRUE(fs::is_regular_file(file));
    const auto video = test::probeStream(file, "v:0");
    EXPECT_EQ(video.at("width"), "1280");
    EXPECT_EQ(video.at("height"), "720");
    EXPECT_EQ(video.at("r_frame_rate"), "30/1");
    EXPECT_NEAR(std::stod(video.at("duration")), 1.0, 0.05);
    photograph("render-sheet-done.png");

    // Copy: the one file on the clipboard, and "Copied" for a moment.
    DoneFace& done = *view().doneFace();
    // Other text is put there first, so the check below shows Copy replaced it.
    QApplication::clipboard()->setText(QStringLiteral("something else"));
    QTest::mouseClick(done.copyButton(), Qt::LeftButton);
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    // The clipboard holds exactly one URL, the rendered file's.
    EXPECT_EQ(copied->urls(), QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(file.string()))});
    EXPECT_NE(copied->text(), QStringLiteral("something else"));
    EXPECT_EQ(done.copyButton()->text(), QStringLiteral("Copied"));
    // The label reads Copied, then goes back to Copy on its own.
    ASSERT_TRUE(test::waitUntil([&] { return done.copyButton()->text() == QStringLiteral("Copy"); }));

    QTest::mouseClick(done.findChild<DarkButton*>(QStringLiteral("showInFilesButton")), Qt::LeftButton);
    // The fake file manager records each path it was asked to show.
    EXPECT_EQ(files->shown, std::vector<fs::path>{file});
    QTest::mouseClick(done.findChild<DarkButton*>(QStringLiteral("openButton")), Qt::LeftButton);
    EXPECT_EQ(opened, std::vector<fs::path>{file});

    // Render Another goes back to the set-up face with the same name; Return on done closes.
    QTest::mouseClick(done.findChild<DarkButton*>(QStringLiteral("renderAnotherButton")), Qt::LeftButton);
    // Render Another returns to set-up keeping the name; done is then set directly so Return can
    // be seen to close.
    ASSERT_NE(view().setupFace(), nullptr);
    EXPECT_EQ(view().setupFace()->fileName(), QStringLiteral("Demo"));
    job().setState(RenderState::done(file));
    QSignalSpy closed(sheet.data(), &Sheet::finished);
    press(Qt::Key_Return);
    EXPECT_EQ(closed.count(), 1);
}

// A reel whose sound track holds no sound (a microphone that gave nothing leaves one) renders
// from the sheet: the MP4 without sound, its done face saying so once; the GIF, which has no
// sound of its own, with nothing to say.
TEST_F(RenderSheetTest, AReelWithAnEmptySoundTrackRendersAndTheDoneFaceSaysSo) {
    // Builds a one-second reel whose sound track is AAC but holds no sound, registers it as having
    // audio, and renders it as MP4 and as GIF.
    test::TempDir reels;
    const fs::path folder = reels / "Quiet";
    fs::create_directories(folder);
    {
        MovieWriterSettings settings;
        settings.width = 640;
        settings.height = 360;
        settings.fps = 30;
        settings.encoderPreset = "ultrafast";
        settings.sound = SoundTrack::aac;
        settings.index = MovieIndex::fragmented;
        auto writer = MovieWriter::create(folder / "raw.mov", settings);
        ASSERT_TRUE(writer.ok());
        QImage picture(640, 360, QImage::Format_RGB32);
        picture.fill(QColor(230, 230, 230));
        // 30 light grey frames at n/30 s make one second at 30 fps; nothing is written to the
        // sound track.
        for (int n = 0; n < 30; ++n) ASSERT_TRUE(writer->writeVideo(picture, n / 30.0).ok());
        ASSERT_TRUE(writer->finish().ok());
    }
    Project::Registration registration;
    registration.name = "Quiet";
    // Registered as having audio although its track holds nothing.
    registration.hasAudio = true;
    const auto reel = Project::registerReel(folder, registration);
    ASSERT_TRUE(reel.ok()) << reel.error().describe();
    store.setValue(SettingsStore::exportShortSide, 720);
    store.setValue(SettingsStore::exportFPS, 30);

    const struct {
        RenderPreset preset;
        const char* file;
        QString note;
        const char* picture;
    } cases[] = {
        {RenderPreset::master, "Quiet.mp4",
         QStringLiteral("The recording’s sound track holds no sound, so the movie has none."),
         "render-sheet-done-without-sound.png"},
        {RenderPreset::gif, "Quiet.gif", QString(), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        store.setValue(SettingsStore::renderPreset, QString::fromUtf8(rawValue(c.preset)));
        // The source is built by hand from the registered reel, not through test::sourceWith.
        open(RenderSource{*reel, reel->info().settings, std::nullopt,
                          TimeMap(reel->info().settings, reel->info().duration), test::takenByTheEditor});
        press(Qt::Key_Return);
        ASSERT_TRUE(test::waitUntil([this] { return view().doneFace() != nullptr; }));
        // The MP4 carries the no-sound note in its state; the GIF carries none.
        EXPECT_EQ(job().state().note, c.note);
        EXPECT_TRUE(fs::is_regular_file(exports / c.file));
        // Collects every label's text on the done face to see whether the note is shown.
        const QStringList shown = [&] {
            QStringList texts;
            for (const QLabel* label : view().doneFace()->findChildren<QLabel*>()) texts << label->text();
            return texts;
        }();
        EXPECT_EQ(shown.contains(QStringLiteral("The recording’s sound track holds no sound, so the movie has none.")),
                  !c.note.isEmpty());
        if (c.picture) photograph(c.picture);
        sheet->reject();
        QApplication::processEvents();
    }
}

// Show in Files and Open say in plain words, over the sheet, when nothing could do it; a file
// moved away since the render is named as gone. Done, they say nothing.
TEST_F(RenderSheetTest, ShowInFilesAndOpenSayWhenNothingCouldDoIt) {
    // Each case pairs a button with a file present or gone and a desktop that answers, fails or is
    // absent, then checks the button's state, its reason and any toast.
    enum class Desktop { answers, fails, absent };
    const fs::path file = exports / "Demo.mp4";
    // Where the desktop has nothing for a button at all, the button is off and says why under
    // the buttons; where it fails when pressed, a toast says so.
    const struct {
        const char* what;
        const char* button;
        bool fileThere;
        Desktop desktop;
        const char* toast;  // null: none
        const char* why;    // what is said of a button that is off; null: it is on
    } cases[] = {
        {"shown", "showInFilesButton", true, Desktop::answers, nullptr, nullptr},
        {"no file manager answers", "showInFilesButton", true, Desktop::fails, "No file manager could show “Demo.mp4”",
         nullptr},
        {"no file manager at all", "showInFilesButton", true, Desktop::absent, nullptr,
         "No program on this desktop shows folders."},
        {"shown after the file went", "showInFilesButton", false, Desktop::answers,
         "“Demo.mp4” is no longer in its folder", nullptr},
        {"opened", "openButton", true, Desktop::answers, nullptr, nullptr},
        {"no application opens it", "openButton", true, Desktop::fails, "No application could open “Demo.mp4”",
         nullptr},
        {"no opener at all", "openButton", true, Desktop::absent, nullptr,
         "No program on this desktop plays MP4 movies."},
        {"opened after the file went", "openButton", false, Desktop::answers, "“Demo.mp4” is no longer in its folder",
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ignored;
        // The error_code overload lets a missing file pass without throwing.
        fs::remove(file, ignored);
        if (c.fileThere) test::writeFile(file, "a rendered movie");
        const Error failure{ErrorDomain::platform, "Nothing answered."};
        // The same error is set on the fake file manager and, through openFailure, on the opener,
        // so a failing desktop fails for both buttons.
        files->failure = c.desktop == Desktop::fails ? std::optional<Error>(failure) : std::nullopt;
        openFailure = files->failure;
        // Absent means open() gives neither a file manager nor an opener.
        withoutDesktop = c.desktop == Desktop::absent;
        open(test::firstSeconds(1.0));
        job().setState(RenderState::done(file));
        settle();
        auto* button = view().doneFace()->findChild<DarkButton*>(QString::fromLatin1(c.button));
        ASSERT_NE(button, nullptr);
        // A button is on exactly when the case gives no reason for it to be off.
        EXPECT_EQ(button->isEnabled(), c.why == nullptr);
        // With no reason, the check looks for an empty string, which QString::contains always
        // finds, so it binds only buttons that are off.
        EXPECT_TRUE(view().doneFace()->unavailableText().contains(QString::fromUtf8(c.why ? c.why : "")));
        if (c.why != nullptr && std::string_view(c.button) == "openButton") {
            photograph("render-sheet-nothing-opens-the-file.png");
        }
        // A click on a disabled button does nothing, so those cases expect no toast.
        QTest::mouseClick(button, Qt::LeftButton);
        // The file manager answers through the event loop.
        QApplication::processEvents();
        QApplication::processEvents();
        // Read through the sheet's view, after events let the queued answer arrive.
        const auto& toast = view().toaster().current();
        ASSERT_EQ(toast.has_value(), c.toast != nullptr);
        if (c.toast != nullptr) {
            EXPECT_EQ(toast->text, QString::fromUtf8(c.toast));
            // The toast host is a child of the sheet, so the toast shows over the sheet.
            EXPECT_EQ(sheet->toastHost()->parentWidget(), sheet.data()) << "told over the sheet, not under it";
            if (c.desktop == Desktop::fails && std::string_view(c.button) == "openButton") {
                QTest::qWait(600);  // lets the pill arrive for the picture
                snap("render-sheet-no-application-opened-the-file.png");
            }
        }
        sheet->reject();
        QApplication::processEvents();
    }
}

// The desktop's handlers tell before a press whether anything opens the file: a kind with no
// program has its button off, saying why; a failure found by a press ("no program") turns the
// button off for the next finished sheet too.
TEST_F(RenderSheetTest, ShowInFilesAndOpenAreOffWhereTheDesktopHasNoProgram) {
    // Fakes the desktop probe so each case has a file manager, a movie player, both or neither,
    // and checks the done face's buttons before any press.
    const fs::path file = exports / "Demo.mp4";
    test::writeFile(file, "a rendered movie");
    const struct {
        const char* what;
        bool folders;
        bool movies;
    } cases[] = {
        {"both there", true, true},
        {"no file manager", false, true},
        {"no movie player", true, false},
        {"neither", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DesktopHandlers::Probe probe;
        // Only xdg-open is found on the path.
        probe.findProgram = [](const QString& program) {
            return program == QStringLiteral("xdg-open") ? QStringLiteral("/usr/bin/xdg-open") : QString();
        };
        // An empty default for a type means no program handles it; folders are asked about as
        // inode/directory, everything else as the movie type.
        probe.defaultFor = [&c](const QString& type) -> std::optional<QString> {
            if (type == QStringLiteral("inode/directory")) return c.folders ? "files.desktop" : "";
            return c.movies ? "player.desktop" : "";
        };
        probe.fileManagerOnBus = [] { return false; };
        probe.variable = [](const char*) { return QString(); };
        handlers = std::make_shared<DesktopHandlers>(probe);
        open(test::firstSeconds(1.0));
        job().setState(RenderState::done(file));
        settle();
        DoneFace& done = *view().doneFace();
        // The handlers' answers arrive after the face, so the test waits until both kinds are
        // known.
        ASSERT_TRUE(test::waitUntil([&] {
            return handlers->known(DesktopHandlers::Kind::folder) && handlers->known(DesktopHandlers::Kind::mp4);
        }));
        QApplication::processEvents();
        EXPECT_EQ(done.button(DoneFace::Opener::showInFiles)->isEnabled(), c.folders);
        EXPECT_EQ(done.button(DoneFace::Opener::open)->isEnabled(), c.movies);
        EXPECT_EQ(done.unavailableText().contains(QStringLiteral("shows folders")), !c.folders);
        EXPECT_EQ(done.unavailableText().contains(QStringLiteral("plays MP4 movies")), !c.movies);
        if (!c.folders && !c.movies) photograph("render-sheet-no-programs.png");
        sheet->reject();
        QApplication::processEvents();
    }

    // A press that finds no program: off from then on.
    handlers = std::make_shared<DesktopHandlers>(DesktopHandlers::Probe{
        [](const QString&) { return QStringLiteral("/usr/bin/xdg-open"); },
        [](const QString&) -> std::optional<QString> { return QStringLiteral("player.desktop"); }, [] { return true; },
        [](const char*) { return QString(); }});
    // Every program is found, so Open starts on; the opener then fails with the no-program code,
    // which the handlers take as no MP4 player.
    openFailure = Error::fromLibrary(ErrorDomain::platform, DesktopOpener::kNoProgram,
                                     "No program to open this is installed.");
    open(test::firstSeconds(1.0));
    job().setState(RenderState::done(file));
    settle();
    ASSERT_TRUE(test::waitUntil([&] { return handlers->known(DesktopHandlers::Kind::mp4).has_value(); }));
    QApplication::processEvents();
    DarkButton* openButton = view().doneFace()->button(DoneFace::Opener::open);
    ASSERT_TRUE(openButton->isEnabled());
    QTest::mouseClick(openButton, Qt::LeftButton);
    // The failure turns the button off without the sheet reopening.
    ASSERT_TRUE(test::waitUntil([&] { return !openButton->isEnabled(); }));
    EXPECT_TRUE(view().doneFace()->unavailableText().contains(QStringLiteral("plays MP4 movies")));
    // The handlers now hold a definite false for MP4, which the next finished sheet reads.
    EXPECT_EQ(handlers->known(DesktopHandlers::Kind::mp4), std::optional<bool>(false));
    sheet->reject();
    QApplication::processEvents();
    // Cleared so later tests do not inherit the failing opener or these handlers.
    openFailure.reset();
    handlers.reset();
}

// Stops a render midway with Esc and checks the sheet returns to set-up with nothing left in the
// folder.
TEST_F(RenderSheetTest, StopFromTheRunningFaceLeavesNoFile) {
    open(test::demoReel().info().settings);
    QTest::mouseClick(view().setupFace()->renderButton(), Qt::LeftButton);
    // Waits until a frame shows and 5 % is done, or until the render has ended, so the picture
    // shows a running face.
    ASSERT_TRUE(test::waitUntil(
        [this] { return (!job().frame().isNull() && job().progress() >= 0.05) || !job().isRendering(); }));
    ASSERT_NE(view().runningFace(), nullptr);
    EXPECT_TRUE(view().runningFace()->frameCounterText().startsWith(QStringLiteral("FRAME ")));
    photograph("render-sheet-running.png");
    press(Qt::Key_Escape);
    EXPECT_TRUE(job().cancel().isCancelled());
    ASSERT_TRUE(test::waitForEnd(job()));
    EXPECT_EQ(view().title(), QStringLiteral("Render"));
    EXPECT_NE(view().setupFace(), nullptr);
    // No file at all in the export folder: the partial output is gone too.
    EXPECT_TRUE(test::namesIn(exports.path()).empty());
    // Stop keeps the sheet open.
    EXPECT_FALSE(sheet.isNull());
}

TEST_F(RenderSheetTest, AFolderThatCannotBeWrittenEndsOnTheFailedFaceNamingIt) {
    // A folder under /proc cannot be made, so the render ends on the failed face.
    store.setValue(SettingsStore::exportFolder, QStringLiteral("/proc/lumivid-exports"));
    open(test::firstSeconds(1.0));
    press(Qt::Key_Return);
    ASSERT_TRUE(test::waitUntil([this] { return view().failedFace() != nullptr; }));
    EXPECT_EQ(view().title(), QStringLiteral("Render stopped"));
    const auto* message = view().face()->findChild<QLabel*>(QStringLiteral("failureMessage"));
    ASSERT_NE(message, nullptr);
    // The message names the folder in curly quotes.
    EXPECT_TRUE(message->text().contains(QStringLiteral("“/proc/lumivid-exports”"))) << message->text().toStdString();
    photograph("render-sheet-failed.png");
    // Try Again goes back to set-up keeping the name.
    QTest::mouseClick(view().face()->findChild<DarkButton*>(QStringLiteral("tryAgainButton")), Qt::LeftButton);
    ASSERT_NE(view().setupFace(), nullptr);
    EXPECT_EQ(view().setupFace()->fileName(), QStringLiteral("Demo"));
}

// A render that stopped for a cause other than its folder says that cause on the failed face,
// never "can't write into the export folder … Choose another folder": FFmpeg's reading of the
// recording's sound gives the code a refused write gives, and only the folder itself decides.
// A folder that takes no file, or a full disk, is still said so, whatever the failure's code; only
// a lack of room has the face suggest freeing space.
TEST_F(RenderSheetTest, AFailureTheFolderDidNotCauseSaysItsOwnCause) {
    // FFmpeg's AVERROR(EPERM) is the negated system code.
    const Error soundUnread = Error::fromLibrary(ErrorDomain::ffmpeg, -EPERM,
                                                 "Could not seek in the sound of \"raw.mov\"",
                                                 "Operation not permitted");
    // A sound-reading failure whose code matches a refused write is explained against each folder;
    // only the folder's own state changes the message, and only a full disk adds a hint.
    const struct {
        const char* what;
        fs::path folder;
        const char* says;
        const char* never;
        bool full;
        bool hint;
        const char* picture;
    } cases[] = {
        {"a folder that takes files", exports.path(), "Could not seek in the sound of \"raw.mov\"", "can’t write",
         false, false, "render-sheet-failed-not-the-folder.png"},
        {"a folder that takes no file", "/proc", "Lumivid can’t write into the export folder “/proc”", "sound", false,
         false, "render-sheet-failed-the-folder.png"},
        {"a folder on a full disk", exports.path(), " is full", "sound", true, true,
         "render-sheet-failed-full-disk.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A probe that always reports zero bytes free, used only for the full-disk case.
        const ExportFolderCheck::FreeBytes noRoom = [](const fs::path&) { return std::optional<std::uintmax_t>(0); };
        // The failure is worded from the error, the folder and the room on its disk, then shown
        // through a forced failed state.
        const Error told =
            ExportFolderCheck::explain(soundUnread, c.folder, c.full ? noRoom : ExportFolderCheck::diskFreeBytes);
        RenderSheetView::debugState() =
            RenderSheetView::DebugState{RenderState::failedBy(told), 0.42};
        open(test::demoReel().info().settings);
        EXPECT_EQ(view().title(), QStringLiteral("Render stopped"));
        const auto* message = view().face()->findChild<QLabel*>(QStringLiteral("failureMessage"));
        ASSERT_NE(message, nullptr);
        EXPECT_TRUE(message->text().contains(QString::fromUtf8(c.says))) << message->text().toStdString();
        EXPECT_FALSE(message->text().contains(QString::fromUtf8(c.never))) << message->text().toStdString();
        // The hint label exists only when the disk is full.
        EXPECT_EQ(view().face()->findChild<QLabel*>(QStringLiteral("failureHint")) != nullptr, c.hint);
        photograph(c.picture);
        sheet->reject();
        QApplication::processEvents();
        // Cleared each round, so no forced state is left after the loop.
        RenderSheetView::debugState().reset();
    }
}

// Each case sets HOME and a stored folder and checks the tooltip and shown name: the home is
// written as "~" only when it starts the path at a folder boundary.
TEST_F(RenderSheetTest, SaveToWritesTheHomeFolderAsATildeOnlyAtTheStart) {
    const struct {
        const char* home;
        const char* folder;
        const char* tip;
        const char* name;
    } cases[] = {
        {"/home/ann", "/home/ann/Videos/Exports", "~/Videos/Exports", "Exports"},
        {"/home/ann/", "/home/ann", "~", "ann"},
        {"/home/ann", "/home/ann2/Exports", "/home/ann2/Exports", "Exports"},
        {"/home/ann", "/data/home/ann/Exports", "/data/home/ann/Exports", "Exports"},
    };
    for (const auto& c : cases) {
        // HOME is set for this case only and put back when `home` goes out of scope.
        const test::ScopedEnv home("HOME", c.home);
        store.setValue(SettingsStore::exportFolder, QString::fromUtf8(c.folder));
        open(test::demoReel().info().settings);
        const FolderButton* folder = view().setupFace()->folderButton();
        EXPECT_EQ(folder->toolTip(), QString::fromUtf8(c.tip)) << c.folder;
        EXPECT_EQ(folder->folderName(), QString::fromUtf8(c.name)) << c.folder;
        sheet->reject();
        QApplication::processEvents();
    }
}

// Each case clicks Change, checks what was asked of the chooser, answers it, and checks whether
// the folder was taken or refused with a warning toast.
TEST_F(RenderSheetTest, ChangeAsksTheDesktopForAFolderAndTakesOnlyOneRendersCanWriteInto) {
    using Outcome = FileChooserAnswer::Outcome;
    const struct Case {
        const char* what;
        Outcome outcome;
        fs::path folder;
        // The room on the chosen folder's disk; the file system's answer when none.
        std::optional<std::uintmax_t> freeBytes;
        // What the refusal says, beside the folder's name; nothing for a folder taken.
        const char* refusal;
    } cases[] = {
        {"a folder chosen", Outcome::chosen, exports / "Chosen", std::nullopt, nullptr},
        {"a folder chosen with a space and an accent", Outcome::chosen, exports / "Démos 2024", std::nullopt, nullptr},
        {"cancelled", Outcome::cancelled, {}, std::nullopt, nullptr},
        {"a folder nobody can write into", Outcome::chosen, "/proc", std::nullopt, "can’t write into"},
        {"a folder on a full disk", Outcome::chosen, exports / "Full", 0, "is full"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts every case from the temporary folder, so taken and refused folders are compared
        // against it.
        store.setValue(SettingsStore::exportFolder, QString::fromStdString(exports.path().string()));
        toaster.dismiss();
        // Only folders under the temporary folder are created; /proc is left as it is.
        if (c.folder.string().starts_with(exports.path().string())) fs::create_directories(c.folder);
        // Emptied so cases without a room figure use the file system's answer.
        freeBytes = {};
        // The free byte count is copied into the lambda, so it stays valid after the case ends.
        if (c.freeBytes) freeBytes = [free = *c.freeBytes](const fs::path&) { return std::optional(free); };
        open(test::demoReel().info().settings);
        const std::size_t asked = chooser->asked.size();

        QTest::mouseClick(folderButton(), Qt::LeftButton);
        // Exactly one request per click.
        ASSERT_EQ(chooser->asked.size(), asked + 1);
        const FileChooserRequest& request = chooser->asked.back();
        EXPECT_EQ(request.kind, FileChooserRequest::Kind::folder);
        EXPECT_EQ(request.acceptLabel, QStringLiteral("Use Folder"));
        EXPECT_EQ(request.startFolder, QString::fromStdString(exports.path().string()));
        EXPECT_TRUE(folderButton()->isChoosing());
        answerChooser({c.outcome, c.folder, {}});

        // A folder taken shows at once, and stays for the next sheet; anything else changes nothing.
        const bool taken = c.outcome == Outcome::chosen && c.refusal == nullptr;
        // A chosen folder with no refusal is stored; cancels and refusals leave the first folder.
        const fs::path stored = taken ? c.folder : exports.path();
        EXPECT_EQ(store.value(SettingsStore::exportFolder), QString::fromStdString(stored.string()));
        EXPECT_EQ(folderButton()->folderName(), QString::fromStdString(stored.filename().string()));
        EXPECT_EQ(folderButton()->toolTip(), ExportFolderCheck::shownFolder(stored));
        EXPECT_EQ(view().destination(), stored / "Demo.mp4");
        const std::optional<Toaster::Toast>& toast = toaster.current();
        if (c.refusal == nullptr) {
            // The streamed text is read only when the check fails, which is when a toast exists.
            EXPECT_FALSE(toast.has_value()) << toast->text.toStdString();
        } else {
            ASSERT_TRUE(toast.has_value());
            EXPECT_TRUE(toast->text.contains(QString::fromUtf8(c.refusal))) << toast->text.toStdString();
            EXPECT_TRUE(toast->text.contains(ExportFolderCheck::shownFolder(c.folder))) << toast->text.toStdString();
            // Refusals are tinted with the warning ink.
            EXPECT_EQ(toast->tint, Ink::warn());
        }
        sheet->reject();
        QApplication::processEvents();
    }
    toaster.dismiss();
}

// Trying a folder writes into it, which a slow disk holds up: the interface's thread goes on
// meanwhile, the button stays choosing (a click asks nothing) and the folder is taken once the
// try answers.
TEST_F(RenderSheetTest, ChangeTriesThePickedFolderOffTheInterfaceThread) {
    // The probe blocks on a condition variable until the test answers, so the test can look at the
    // sheet while a folder is being tried.
    std::mutex lock;
    std::condition_variable changed;
    bool asked = false;
    bool answer = false;
    std::thread::id triedOn;
    freeBytes = [&](const fs::path&) -> std::optional<std::uintmax_t> {
        std::unique_lock guard(lock);
        asked = true;
        triedOn = std::this_thread::get_id();
        changed.notify_all();
        // Bounded, so a failing test ends rather than holding a pool thread.
        changed.wait_for(guard, std::chrono::seconds(30), [&] { return answer; });
        // 1 << 40 bytes is 1,099,511,627,776 free, so the room check passes.
        return std::uintmax_t{1} << 40;
    };
    const fs::path picked = exports / "Slow disk";
    fs::create_directories(picked);
    open(test::demoReel().info().settings);
    QTest::mouseClick(folderButton(), Qt::LeftButton);
    chooser->answer({FileChooserAnswer::Outcome::chosen, picked, {}});
    ASSERT_TRUE(test::waitUntil([&] {
        std::lock_guard guard(lock);
        return asked;
    }));

    // The probe ran on a thread other than the test's, which is the interface's.
    EXPECT_NE(triedOn, std::this_thread::get_id());
    EXPECT_TRUE(folderButton()->isChoosing());
    // A click during the try asks the chooser nothing more.
    QTest::mouseClick(folderButton(), Qt::LeftButton);
    EXPECT_EQ(chooser->asked.size(), 1u);
    const QString before = QString::fromStdString(exports.path().string());
    // The store keeps the old folder until the try answers.
    EXPECT_EQ(store.value(SettingsStore::exportFolder), before) << "taken before it was tried";

    {
        // Releasing the blocked probe under the lock, so it sees the answer when it wakes.
        std::lock_guard guard(lock);
        answer = true;
        changed.notify_all();
    }
    ASSERT_TRUE(test::waitUntil([&] { return !folderButton()->isChoosing(); }));
    // Once the try answers the folder is taken and shown.
    EXPECT_EQ(store.value(SettingsStore::exportFolder), QString::fromStdString(picked.string()));
    EXPECT_EQ(folderButton()->folderName(), QStringLiteral("Slow disk"));
}

TEST_F(RenderSheetTest, ChangeKeepsOneChooserUpWhileTheSheetGoesOnAnsweringAndTakesItAwayWithTheSheet) {
    // Keeps one chooser up through repeated clicks, shows the sheet still answers, then closes the
    // sheet with it open.
    open(test::demoReel().info().settings);
    QTest::mouseClick(folderButton(), Qt::LeftButton);
    // Back at once with the chooser up: the sheet still answers, and a second click asks nothing.
    EXPECT_TRUE(chooser->isOpen());
    // A second click while the chooser is up asks nothing.
    QTest::mouseClick(folderButton(), Qt::LeftButton);
    EXPECT_EQ(chooser->asked.size(), 1u);
    // The preset cards still answer with the chooser up.
    QTest::mouseClick(view().setupFace()->card(RenderPreset::gif), Qt::LeftButton);
    EXPECT_EQ(store.value(SettingsStore::renderPreset), QStringLiteral("gif"));

    // Once it has closed, the next click asks again.
    answerChooser({FileChooserAnswer::Outcome::cancelled, {}, {}});
    // After a cancelled answer, the next click asks again, making two requests.
    QTest::mouseClick(folderButton(), Qt::LeftButton);
    EXPECT_EQ(chooser->asked.size(), 2u);
    EXPECT_TRUE(chooser->isOpen());

    // The sheet going takes the chooser it opened off the screen.
    sheet->reject();
    // Runs the deferred deletion now, so the sheet is gone before the chooser is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(sheet, nullptr);
    EXPECT_FALSE(chooser->isOpen());
    // The chooser was closed once without an answer.
    EXPECT_EQ(chooser->closedUnanswered(), 1);
}

TEST_F(RenderSheetTest, ChangeOnADesktopWithoutAChooserShowsOursForAFolderInTheSheetsLook) {
    // An unavailable answer from the desktop's chooser makes the sheet put up its own folder
    // dialog.
    open(test::demoReel().info().settings);
    QTest::mouseClick(folderButton(), Qt::LeftButton);
    chooser->answer({FileChooserAnswer::Outcome::unavailable, {}, "no portal"});
    QPointer<QFileDialog> ours;
    // The dialog appears later, as a child of the window; QPointer turns null once it is deleted.
    ASSERT_TRUE(test::waitUntil([&] {
        const QList<QFileDialog*> shown = window.findChildren<QFileDialog*>();
        if (!shown.isEmpty()) ours = shown.front();
        return ours != nullptr;
    }));
    EXPECT_TRUE(ours->isVisible());
    // Window-modal over the sheet's window, choosing folders, labelled Use Folder and starting in
    // the current export folder.
    EXPECT_EQ(ours->windowModality(), Qt::WindowModal);
    EXPECT_EQ(ours->fileMode(), QFileDialog::Directory);
    EXPECT_EQ(ours->labelText(QFileDialog::Accept), QStringLiteral("Use Folder"));
    EXPECT_EQ(ours->directory().absolutePath(), QString::fromStdString(exports.path().string()));
    // Its palette uses the canvas and panel inks.
    EXPECT_EQ(ours->palette().color(QPalette::Window), Ink::canvas()) << "a white chooser over the dark sheet";
    EXPECT_EQ(ours->palette().color(QPalette::Base), Ink::panel());
    QDir().mkpath(QStringLiteral(LUMIVID_SHOTS_DIR));
    EXPECT_TRUE(ours->grab().save(QStringLiteral(LUMIVID_SHOTS_DIR "/render-sheet-folder-chooser.png")));

    // Still one chooser for a second click.
    folderButton()->click();
    // A second click neither adds a dialog nor asks the desktop again.
    EXPECT_EQ(window.findChildren<QFileDialog*>().size(), 1);
    EXPECT_EQ(chooser->asked.size(), 1u);

    // A folder chosen there is taken as the desktop's pick is.
    const fs::path picked = exports / "Ours";
    // The picked folder must exist before the dialog is sent into it.
    fs::create_directories(picked);
    ours->setDirectory(QString::fromStdString(picked.string()));
    QPushButton* use = nullptr;
    // The accept button is found by its label; the last match is kept.
    for (QPushButton* button : ours->findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("Use Folder")) use = button;
    }
    ASSERT_NE(use, nullptr) << "no Use Folder button";
    use->click();
    // Done once the button stops choosing and the dialog has been deleted.
    ASSERT_TRUE(test::waitUntil([&] { return !folderButton()->isChoosing() && ours == nullptr; }));
    EXPECT_EQ(store.value(SettingsStore::exportFolder), QString::fromStdString(picked.string()));
    EXPECT_EQ(folderButton()->folderName(), QStringLiteral("Ours"));
}

}  // namespace
}  // namespace lumivid

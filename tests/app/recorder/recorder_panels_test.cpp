// The recorder's floating panels drawn offscreen: the bar's two faces, the countdown badge and
// the area picker, each driven through its controls and keys, with pictures of their states.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include <QAction>
#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QSettings>
#include <QTest>

#include "app/library_model/recorder_key.h"
#include "app/polish/manual_clock.h"
#include "app/recorder_panels/area_picker.h"
#include "app/recorder_panels/bar_controls.h"
#include "app/recorder_panels/countdown_overlay.h"
#include "app/library_model/recorder_key.h"
#include "app/recorder_panels/recording_bar.h"
#include "app/theme/app_style.h"
#include "app/theme/chip_row.h"
#include "app/theme/control_ink.h"
#include "app/theme/fading_text.h"
#include "app/theme/hover_button.h"
#include "app/theme/ink.h"
#include "app/theme/key_cap.h"
#include "app/theme/numeric_text.h"
#include "app/theme/tally_light.h"
#include "app/theme/typo.h"
#include "popup_menu.h"
#include "recorder_harness.h"
#include "widget_support.h"

namespace lumivid {
namespace {

// The grey that translucent panels are drawn over in saved pictures; corner checks compare against
// it to show the desktop coming through.
const QColor kDesktopGrey(0x5A, 0x6A, 0x7A);

// Panels are translucent: pictures are taken over a mid-grey desktop so their edges show. The
// picture saved is handed back for checking.
QImage savePicture(QWidget& panel, const QString& name) {
    // A premultiplied image filled with grey, so the panel's grab, alpha included, is blended over
    // the grey by drawPixmap.
    QImage picture(panel.size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(kDesktopGrey);
    QPainter painter(&picture);
    painter.drawPixmap(0, 0, panel.grab());
    painter.end();
    // A failed save fails the test but does not stop it, and the picture is still returned for
    // pixel checks.
    EXPECT_TRUE(picture.save(QStringLiteral(LUMIVID_RECORDER_PNG_DIR "/") + name + ".png"));
    return picture;
}

// Each test gets its own harness with a 1280 × 720 built-in display set before the controller is
// first made.
class RecordingBarFaces : public ::testing::Test, public test::RecorderHarness {
protected:
    RecordingBarFaces() {
        provider->shareable.displays = {test::display(7, {0, 0, 1280, 720}, "Built-in")};
        screen->sourceSize = {1280, 720};
    }
    // The panel is made on first use and calls controller(), so a test can change the fake
    // provider first; resetting panel_ and the controller gives the next case a new pair.
    RecordingBarPanel& panel() {
        if (!panel_) panel_ = std::make_unique<RecordingBarPanel>(controller());
        return *panel_;
    }
    std::unique_ptr<RecordingBarPanel> panel_;
};

TEST_F(RecordingBarFaces, ChoosingFaceFollowsTheController) {
    controller().openBar();
    RecordingBarPanel& bar = panel();
    // The choosing face: a 760 × 76 panel with a 50-pixel pill, the first display chosen by
    // default, microphone off and countdown on.
    EXPECT_EQ(bar.size(), QSize(760, 76));
    EXPECT_EQ(bar.pillRect().height(), 50);
    EXPECT_FALSE(bar.showsRecordingFace());
    EXPECT_EQ(bar.modeChips()->label(0), QStringLiteral("SCREEN"));
    EXPECT_EQ(bar.modeChips()->label(2), QStringLiteral("AREA"));
    EXPECT_EQ(bar.modeChips()->selectedIndex(), 0);
    EXPECT_EQ(bar.sourceTitle(), QStringLiteral("Built-in"));
    EXPECT_EQ(bar.sourceSymbol(), QStringLiteral("display"));
    EXPECT_TRUE(bar.recordButton()->isEnabled());
    EXPECT_EQ(bar.recordButton()->toolTip(), QStringLiteral("Start recording (Return)"));
    EXPECT_EQ(bar.micToggle()->shownSymbol(), QStringLiteral("mic.slash"));
    EXPECT_EQ(bar.micToggle()->toolTip(), QStringLiteral("Microphone: off"));
    EXPECT_EQ(bar.countdownToggle()->toolTip(), QStringLiteral("3-2-1 countdown: on"));
    EXPECT_EQ(bar.closeButton()->toolTip(), QStringLiteral("Close (Esc)"));
    savePicture(bar, QStringLiteral("recording_bar_choosing"));

    // Clicks go through the bar's own toggles, so both the controller's state and the toggle's
    // symbol, fill and tip follow from the click.
    QTest::mouseClick(bar.micToggle(), Qt::LeftButton);
    EXPECT_TRUE(controller().micOn());
    EXPECT_EQ(bar.micToggle()->shownSymbol(), QStringLiteral("mic.fill"));
    EXPECT_TRUE(bar.micToggle()->isFilled());
    EXPECT_EQ(bar.micToggle()->toolTip(), QStringLiteral("Microphone: on"));
    QTest::mouseClick(bar.countdownToggle(), Qt::LeftButton);
    EXPECT_FALSE(controller().countdownOn());
    EXPECT_EQ(bar.countdownToggle()->shownSymbol(), QStringLiteral("timer"));
}

TEST_F(RecordingBarFaces, SourceLabelAndMenuByMode) {
    provider->shareable.windows = {test::window(31, {10, 10, 600, 400}, "Notes"),
                                   test::window(32, {40, 40, 600, 400}, "Mail")};
    controller().openBar();
    RecordingBarPanel& bar = panel();
    controller().setMode(RecordingMode::window);
    EXPECT_EQ(bar.sourceSymbol(), QStringLiteral("macwindow"));
    QTest::mouseClick(bar.sourceButton(), Qt::LeftButton);
    // Each window is listed as its program and title joined by a dash, which tells apart two
    // windows of the same program.
    EXPECT_EQ(test::openMenuTexts(), (QStringList{QStringLiteral("Editor — Notes"), QStringLiteral("Editor — Mail")}));
    test::chooseInOpenMenu(QStringLiteral("Editor — Mail"));
    EXPECT_EQ(controller().selection(), CaptureSource::Kind::window(32));
    // Two windows of one program: the label says which, and the list marks it.
    EXPECT_EQ(bar.sourceTitle(), QStringLiteral("Editor — Mail"));
    QTest::mouseClick(bar.sourceButton(), Qt::LeftButton);
    ASSERT_NE(test::openMenu(), nullptr);
    QStringList checked;
    for (const QAction* item : test::openMenu()->actions())
        if (item->isChecked()) checked << item->text();
    EXPECT_EQ(checked, QStringList{QStringLiteral("Editor — Mail")});
    test::dismissOpenMenu();

    // The first switch to area opens the picker, and cancelling it leaves no area chosen; the mode
    // is set again so the bar ends up in area mode without an area, whatever the cancel did.
    controller().setMode(RecordingMode::area);
    picker->finish(std::nullopt);
    controller().setMode(RecordingMode::area);
    EXPECT_EQ(bar.sourceTitle(), QStringLiteral("Choose area"));
    EXPECT_FALSE(bar.recordButton()->isEnabled());
    EXPECT_EQ(bar.recordButton()->toolTip(), QStringLiteral("Choose an area first"));
    // The picker count before the menu item, so the item is shown to open exactly one more pick.
    const int picks = picker->picks;
    QTest::mouseClick(bar.sourceButton(), Qt::LeftButton);
    // The first entry is skipped; after it come a separator with empty text and the item that
    // picks an area again.
    EXPECT_EQ(test::openMenuTexts().mid(1), (QStringList{QString(), QStringLiteral("Choose Area…")}));
    test::chooseInOpenMenu(QStringLiteral("Choose Area…"));
    EXPECT_EQ(picker->picks, picks + 1);
    // The label drops the fractions of the drawn size: 1440.6 × 900.2 reads 1440 × 900.
    picker->finish(QRectF(10, 10, 1440.6, 900.2));
    EXPECT_EQ(bar.sourceTitle(), QStringLiteral("1440 × 900"));

    // With no displays left and the sources reloaded, screen mode has nothing to choose: the title
    // asks for a screen and the menu holds one disabled line.
    provider->shareable.displays.clear();
    controller().setMode(RecordingMode::display);
    controller().loadSources();
    EXPECT_EQ(bar.sourceTitle(), QStringLiteral("Choose screen"));
    QTest::mouseClick(bar.sourceButton(), Qt::LeftButton);
    EXPECT_EQ(test::openMenuTexts(), QStringList{QStringLiteral("Looking for sources…")});
    ASSERT_NE(test::openMenu(), nullptr);
    EXPECT_FALSE(test::openMenu()->actions().front()->isEnabled());
    test::dismissOpenMenu();
}

// The source menu, open over the bar: the application's dark menu in its own face, whatever the
// mode, with the plate under the item the pointer is on. Its corners let the desktop through.
TEST_F(RecordingBarFaces, SourceMenuWearsTheApplicationsMenuLook) {
    // Two displays and two windows, so each mode's menu has more than one item and its first and
    // last items differ.
    provider->shareable.displays = {test::display(7, {0, 0, 1280, 720}, "Built-in"),
                                    test::display(9, {1280, 0, 1920, 1080}, "DELL U2720Q")};
    provider->shareable.windows = {test::window(31, {10, 10, 600, 400}, "Notes"),
                                   test::window(32, {40, 40, 600, 400}, "Mail")};
    const struct {
        const char* name;
        RecordingMode mode;
    } cases[] = {{"screen", RecordingMode::display}, {"window", RecordingMode::window}, {"area", RecordingMode::area}};
    controller().openBar();
    RecordingBarPanel& bar = panel();
    bar.show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        controller().setMode(c.mode);
        // Area mode needs an area before its menu has entries to sample.
        if (c.mode == RecordingMode::area) picker->finish(QRectF(10, 10, 800, 500));
        QTest::mouseClick(bar.sourceButton(), Qt::LeftButton);
        QMenu* menu = test::openMenu();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->font().family(), Typo::body().family());
        // QFontInfo reports the font actually resolved, so this checks the body family is loaded
        // and in use, not only named.
        EXPECT_EQ(QFontInfo(menu->font()).family(), Typo::body().family()) << "the face is there, not a stand-in";
        QAction* first = menu->actions().front();
        // The pointer over the first item makes the menu draw its highlight plate there before the
        // picture is taken.
        QTest::mouseMove(menu, menu->actionGeometry(first).center());
        QApplication::processEvents();
        const QImage picture = savePicture(*menu, QStringLiteral("recording_bar_source_menu_") + c.name);

        const QRect item = menu->actionGeometry(first);
        // Sampled 4 pixels inside the plate's inset from the item's left edge, where the highlight
        // is blended over the dark panel.
        EXPECT_COLOR_NEAR(picture.pixelColor(item.left() + AppStyle::menuPlateInset + 4, item.center().y()),
                          test::over(PopupInk::highlight(), PopupInk::panel()), 3)
            << "the plate under the pointer";
        QAction* last = menu->actions().back();
        const QRect rest = menu->actionGeometry(last);
        // The last item is not under the pointer, so 3 pixels in from its left edge is plain panel
        // colour.
        EXPECT_COLOR_NEAR(picture.pixelColor(rest.left() + 3, rest.center().y()), PopupInk::panel(), 2)
            << "the dark panel";
        // Pixel (0, 0) lies outside the rounded corner, so the grey drawn under the picture shows
        // there.
        EXPECT_COLOR_NEAR(picture.pixelColor(0, 0), kDesktopGrey, 2) << "a rounded corner";
        // The titles are drawn in the menu's light text.
        int light = 0;
        // Counts pixels brighter than grey 150 along the middle row of the last item; more than 3
        // means its title is drawn in light ink on the dark panel.
        for (int x = rest.left(); x <= rest.right(); ++x) light += qGray(picture.pixel(x, rest.center().y())) > 150;
        EXPECT_GT(light, 3) << last->text().toStdString();
        test::dismissOpenMenu();
    }
}

// An empty source menu says what it knows: still looking, or no windows at all to record.
TEST_F(RecordingBarFaces, EmptySourceMenuSaysWhetherItIsStillLooking) {
    const struct {
        const char* what;
        RecordingMode mode;
        bool answered;
        const char* line;
    } cases[] = {
        {"window mode, the desktop has no windows", RecordingMode::window, true, "No windows to record"},
        {"window mode, the desktop has not answered", RecordingMode::window, false, "Looking for sources…"},
        {"screen mode, no displays", RecordingMode::display, true, "Looking for sources…"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A separate harness for each case, so the provider's windows, displays or failure are in
        // place before that controller first asks for sources.
        RecorderHarness fresh;
        fresh.provider->shareable.windows.clear();
        // A provider failure stands for a desktop that has not answered; otherwise it answered,
        // with no windows, and in screen mode with no displays either.
        if (!c.answered)
            fresh.provider->failure = Error{ErrorDomain::platform, "busy", "no answer yet"};
        else if (c.mode == RecordingMode::display)
            fresh.provider->shareable.displays.clear();
        fresh.controller().openBar();
        fresh.controller().setMode(c.mode);
        // The sources are empty in every case, so the menu's line depends only on whether the
        // desktop answered and on the mode; screen mode says it is still looking even when it
        // answered.
        ASSERT_TRUE(fresh.controller().sources().empty());
        RecordingBarPanel bar(fresh.controller());
        QTest::mouseClick(bar.sourceButton(), Qt::LeftButton);
        EXPECT_EQ(test::openMenuTexts(), QStringList{QString::fromUtf8(c.line)});
        ASSERT_NE(test::openMenu(), nullptr);
        EXPECT_FALSE(test::openMenu()->actions().front()->isEnabled());
        test::dismissOpenMenu();
    }
}

TEST_F(RecordingBarFaces, KeysFollowThePhase) {
    controller().openBar();
    RecordingBarPanel& bar = panel();
    // The countdown is on by default, so Return starts it at 3 once the disk check, run off this
    // thread, has answered.
    QTest::keyClick(&bar, Qt::Key_Return);
    waitForTheDisk();
    ASSERT_EQ(controller().phase(), RecordingPhase::countdown(3));
    EXPECT_TRUE(bar.countdownDigit()->isVisibleTo(&bar));
    EXPECT_FALSE(bar.recordButton()->isVisibleTo(&bar));
    EXPECT_EQ(bar.countdownDigit()->text(), QStringLiteral("3"));
    EXPECT_EQ(bar.countdownDigit()->toolTip(), QStringLiteral("Starting… press Esc to cancel"));
    // The first Esc only cancels the countdown, back to choosing; the second closes the bar.
    QTest::keyClick(&bar, Qt::Key_Escape);
    EXPECT_EQ(controller().phase(), RecordingPhase::choosing());
    EXPECT_TRUE(bar.recordButton()->isVisibleTo(&bar));
    QTest::keyClick(&bar, Qt::Key_Escape);
    EXPECT_EQ(controller().phase(), RecordingPhase::idle());
    // this->bar is the harness's FakeBar that the controller shows and hides, not the local panel
    // of the same name.
    EXPECT_FALSE(this->bar->visible);
}

TEST_F(RecordingBarFaces, CloseDuringTheCountdownCancelsAndHides) {
    controller().openBar();
    RecordingBarPanel& bar = panel();
    bar.show();
    QTest::keyClick(&bar, Qt::Key_Return);
    waitForTheDisk();
    ASSERT_TRUE(controller().phase().is(RecordingPhase::Kind::countdown));
    QTest::mouseClick(bar.closeButton(), Qt::LeftButton);
    EXPECT_EQ(controller().phase(), RecordingPhase::idle());
    EXPECT_FALSE(this->bar->visible);
    // 5 s is past all three digits; the phase staying idle shows the cancelled countdown fires no
    // start.
    clock.advance(5000);
    EXPECT_EQ(controller().phase(), RecordingPhase::idle());
    // The devices open during the countdown, on the start's worker, which may have begun the
    // capture before the close came: once the worker has let them go, none runs and no reel
    // folder is left.
    settlePreparation();
    EXPECT_FALSE(screen->running);
    EXPECT_TRUE(reelFolders().empty());
}

TEST_F(RecordingBarFaces, ReturnWithoutASourceStartsNothing) {
    provider->shareable.displays.clear();
    controller().openBar();
    RecordingBarPanel& bar = panel();
    // With no display there is no source, so Record is disabled and Return leaves the phase at
    // choosing.
    EXPECT_FALSE(bar.recordButton()->isEnabled());
    QTest::keyClick(&bar, Qt::Key_Return);
    EXPECT_EQ(controller().phase(), RecordingPhase::choosing());
}

TEST_F(RecordingBarFaces, RecordingFaceShowsStateTimeAndKeys) {
    libraryHarness.library().recorderKey().setBinding({HotKeyBinding::State::bound, "Ctrl+Alt+R", {}});
    record();
    RecordingBarPanel& bar = panel();
    // 7.43 s gives int(7.43 × 30 + 0.5) = 223 frames at 33 ms each, 7359 ms on the clock, so the
    // time reads 00:07.
    frames(7.43);
    ASSERT_TRUE(bar.showsRecordingFace());
    EXPECT_EQ(bar.stateWord()->text(), QStringLiteral("REC"));
    EXPECT_TRUE(bar.recordingTally()->isOn());
    EXPECT_TRUE(bar.timeLabel()->text().startsWith(QStringLiteral("00:07.")));
    EXPECT_EQ(bar.hotKeyHint()->text(), QStringLiteral("Ctrl+Alt+R"));
    EXPECT_EQ(bar.hotKeyHint()->palette().color(QPalette::WindowText), Ink::text3()) << "a dim hint";
    EXPECT_EQ(bar.stopButton()->toolTip(), QStringLiteral("Stop and open the editor (Ctrl+Alt+R)"));
    EXPECT_EQ(bar.pauseButton()->shownSymbol(), QStringLiteral("pause.fill"));
    savePicture(bar, QStringLiteral("recording_bar_recording"));

    // Pause changes the word, the tally, the symbol and the tip; the second click below resumes
    // before the stop.
    QTest::mouseClick(bar.pauseButton(), Qt::LeftButton);
    EXPECT_EQ(bar.stateWord()->text(), QStringLiteral("PAUSED"));
    EXPECT_FALSE(bar.recordingTally()->isOn());
    EXPECT_EQ(bar.pauseButton()->shownSymbol(), QStringLiteral("play.fill"));
    EXPECT_EQ(bar.pauseButton()->toolTip(), QStringLiteral("Resume"));
    EXPECT_EQ(bar.stateWord()->color(), Ink::warn());
    savePicture(bar, QStringLiteral("recording_bar_paused"));
    QTest::mouseClick(bar.pauseButton(), Qt::LeftButton);

    // By the time Esc returns, the save may already be done, so the saving face is checked only
    // while the phase is still finishing.
    QTest::keyClick(&bar, Qt::Key_Escape);  // stops
    if (controller().phase().is(RecordingPhase::Kind::finishing)) {
        EXPECT_EQ(bar.stateWord()->text(), QStringLiteral("SAVING"));
        EXPECT_EQ(bar.stopButton()->mark(), MarkedButton::Mark::spinner);
        EXPECT_FALSE(bar.stopButton()->isEnabled());
        EXPECT_FALSE(bar.pauseButton()->isEnabled());
    }
    EXPECT_TRUE(test::waitUntil([&] { return controller().phase() == RecordingPhase::idle(); }));
}

// The bar names a key only where the desktop bound one, and the one it bound: a hint of a key
// that does nothing would send the user looking for the bar again.
TEST_F(RecordingBarFaces, TheBarNamesTheKeyTheDesktopBound) {
    const struct {
        const char* what;
        HotKeyBinding binding;
        const char* hint;  // empty: no hint
        const char* stopTip;
    } cases[] = {
        {"bound as asked", {HotKeyBinding::State::bound, "Ctrl+Alt+R", {}}, "Ctrl+Alt+R",
         "Stop and open the editor (Ctrl+Alt+R)"},
        {"bound to another key by the desktop", {HotKeyBinding::State::bound, "Super+Shift+R", {}}, "Super+Shift+R",
         "Stop and open the editor (Super+Shift+R)"},
        {"refused", {HotKeyBinding::State::refused, {}, "taken"}, "", "Stop and open the editor"},
        {"not asked yet", {}, "", "Stop and open the editor"},
        {"bound without saying which key", {HotKeyBinding::State::bound, {}, {}}, "", "Stop and open the editor"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        libraryHarness.library().recorderKey().setBinding(c.binding);
        // The same controller records once per case, and each case ends with a full hand-over, so
        // the next record() starts from idle with the new binding.
        record();
        RecordingBarPanel& bar = panel();
        bar.show();
        frames(0.5);
        QApplication::processEvents();
        EXPECT_EQ(bar.hotKeyHint()->text(), QString::fromUtf8(c.hint));
        // The hint is shown exactly when the expected hint text is non-empty; *c.hint != 0 tests
        // for an empty C string.
        EXPECT_EQ(!bar.hotKeyHint()->isHidden(), *c.hint != 0);
        EXPECT_EQ(bar.stopButton()->toolTip(), QString::fromUtf8(c.stopTip));
        stopAndHandOver();
    }
}

// Before the first recording the bar steps aside for (a desktop whose frames show our windows),
// a note above the pill says how to stop without it; the pill keeps its place on the screen, the
// panel growing upwards by the note, and the note goes once the recording begins.
TEST_F(RecordingBarFaces, SaysHowToStopAboveThePillBeforeARecordingItStepsAsideFor) {
    struct Case {
        const char* what;
        bool showsOurWindows;
        bool microphoneMissing;  // its note shares the card, above the stop note
        bool noted;
    };
    const Case cases[] = {
        {"a desktop that shows our windows in its frames", true, false, true},
        {"the same, with the microphone on and none there", true, true, true},
        {"a desktop that keeps them out", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Settings cleared and a new controller and panel for each case, so every case starts as
        // before any recording.
        libraryHarness.store().open()->clear();
        resetController();
        panel_.reset();
        screen->ownWindowsShown = c.showsOurWindows;
        libraryHarness.library().recorderKey().setBinding({HotKeyBinding::State::bound, "Ctrl+Alt+R", {}});
        microphone->device = c.microphoneMissing ? std::nullopt : std::optional<std::string>("Fake microphone");
        controller().setCountdownOn(false);
        controller().openBar();
        if (c.microphoneMissing) controller().setMicOn(true);
        RecordingBarPanel& bar = panel();
        // The panel's bottom and the pill's place on the screen are taken before refresh(), so a
        // note that grows the panel can be checked to grow it upwards only.
        bar.move(100, 500);
        const int bottom = bar.geometry().bottom();
        const QRect pillOnScreen(bar.mapToGlobal(bar.pillRect().topLeft()), bar.pillRect().size());
        bar.refresh();
        EXPECT_EQ(bar.stopNote()->isVisibleTo(&bar), c.noted);
        EXPECT_EQ(bar.noteRect().has_value(), c.noted);
        EXPECT_EQ(bar.geometry().bottom(), bottom);
        EXPECT_EQ(QRect(bar.mapToGlobal(bar.pillRect().topLeft()), bar.pillRect().size()), pillOnScreen);
        if (c.noted) {
            // The card reads the device note first, empty when the microphone is there, then the
            // stop note naming the bound key.
            EXPECT_TRUE(bar.stopNote()->text().endsWith(controller().stopNote()));
            EXPECT_EQ(!controller().deviceNote().isEmpty(), c.microphoneMissing);
            EXPECT_TRUE(bar.stopNote()->text().startsWith(controller().deviceNote()));
            EXPECT_TRUE(bar.stopNote()->text().contains(QStringLiteral("Ctrl+Alt+R")));
            EXPECT_GT(bar.height(), RecordingBarPanel::panelSize.height());
            EXPECT_LE(bar.noteRect()->bottom(), bar.pillRect().top()) << "the note over the pill";
            EXPECT_TRUE(bar.noteRect()->contains(bar.stopNote()->geometry()));
            if (!c.microphoneMissing) savePicture(bar, QStringLiteral("recording_bar_stop_note"));
            // A picture of it is not the note on the screen; drawn into the bar's window, it is,
            // beside a device's note too.
            EXPECT_FALSE(bar.drewNote(controller().stopNote())) << "counted as on the screen before it was";
            bar.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
            // Events are processed on each poll until the window's own paint has drawn the note.
            EXPECT_TRUE(test::waitUntil([&] {
                QApplication::processEvents();
                return bar.drewNote(controller().stopNote());
            })) << bar.noteDrawn().toStdString();
        } else {
            EXPECT_EQ(bar.size(), RecordingBarPanel::panelSize);
        }

        // Once recording begins, the note goes and the panel returns to its plain size with the
        // same bottom edge.
        controller().start();
        ASSERT_TRUE(test::waitUntil([&] { return controller().phase() == RecordingPhase::recording(); }));
        EXPECT_FALSE(bar.stopNote()->isVisibleTo(&bar));
        EXPECT_EQ(bar.size(), RecordingBarPanel::panelSize);
        EXPECT_EQ(bar.geometry().bottom(), bottom);
        // finishNow() ends this case's recording before the next case replaces the controller.
        controller().finishNow();
    }
    screen->ownWindowsShown = false;
}

// A microphone that stopped part-way: the face keeps its state and its time, and a note in the
// warning colour says what stopped, whole inside the pill and clear of the controls; its tip
// says where and what the movie lacks.
TEST_F(RecordingBarFaces, RecordingFaceShowsAStoppedMicrophone) {
    microphone->device = "Fake microphone";
    controller().setMicOn(true);
    record();
    RecordingBarPanel& bar = panel();
    bar.show();
    // 60 steps of 33 ms take the clock 1980 ms into the recording, with sound and screen frames
    // each step, so the loss is stamped at 0:01.
    for (int i = 0; i < 60; ++i) {
        microphone->deliver(hostNow(), 1600, 0.1f);
        screen->deliver(hostNow());
        clock.advance(33);
    }
    microphone->fail(Error{ErrorDomain::platform, "The device stopped delivering.", "Input/output error"});
    // Half a second more of frames, after the failure, for the loss to reach the bar's face.
    frames(0.5);
    DeviceLossNote* note = bar.deviceLossNote();
    ASSERT_TRUE(test::waitUntil([&] { return note->isVisibleTo(&bar); }));
    QApplication::processEvents();
    EXPECT_EQ(note->text(), QStringLiteral("Microphone stopped"));
    EXPECT_EQ(note->symbol(), QStringLiteral("mic.slash"));
    EXPECT_EQ(note->toolTip(), QStringLiteral("The microphone stopped at 0:01: the recording has no sound from there.\n"
                                              "The screen is still being recorded."));
    EXPECT_EQ(bar.stateWord()->text(), QStringLiteral("REC"));
    EXPECT_TRUE(bar.recordingTally()->isOn());

    // Adds the parent's position to the widget's geometry, which places a child of a direct child
    // of the panel in the panel's coordinates.
    const auto inPanel = [](const QWidget* w) { return w->geometry().translated(w->parentWidget()->pos()); };
    const QRect noteRect = inPanel(note);
    EXPECT_TRUE(bar.pillRect().contains(noteRect));
    EXPECT_GE(noteRect.width(), note->sizeHint().width()) << "its words are whole";
    EXPECT_FALSE(noteRect.intersects(inPanel(bar.timeLabel())));
    EXPECT_FALSE(noteRect.intersects(inPanel(bar.pauseButton())));
    const QImage picture = savePicture(bar, QStringLiteral("recording_bar_microphone_stopped"));
    // Its symbol and words are drawn in the warning colour.
    int warm = 0;
    for (int y = noteRect.top(); y <= noteRect.bottom(); ++y) {
        for (int x = noteRect.left(); x <= noteRect.right(); ++x) {
            const QColor pixel = picture.pixelColor(x, y);
            warm += std::abs(pixel.red() - Ink::warn().red()) < 40 &&
                    std::abs(pixel.green() - Ink::warn().green()) < 40 &&
                    std::abs(pixel.blue() - Ink::warn().blue()) < 40;
        }
    }
    EXPECT_GT(warm, 40);
    stopAndHandOver();
}

// A switch turned on for a device that is not there says so at once, above the pill, in the
// user's words, and what the recording will lack; switched off, or with the device there, the
// note goes. The recording then starts without it, and the recording face says so.
TEST_F(RecordingBarFaces, SwitchingOnADeviceThatIsNotThereSaysSoBeforeAndAsTheRecordingStarts) {
    struct Case {
        const char* what;
        const char* picture;
        bool microphoneThere;
        bool cameraThere;
        bool micOn;
        bool cameraOn;
        const char* note;       // above the choosing face; empty: none
        const char* recording;  // the recording face's few words; empty: none
        const char* symbol;
    };
    const Case cases[] = {
        {"the microphone on, none there", "recording_bar_no_microphone", false, true, true, false,
         "No microphone was found. The recording will have no sound.", "No microphone", "mic.slash"},
        {"the camera on, none there", "recording_bar_no_camera", true, false, false, true,
         "No camera was found. The recording will have no camera bubble.", "No camera", "video.slash"},
        {"both on, neither there", "recording_bar_no_microphone_or_camera", false, false, true, true,
         "No microphone was found. The recording will have no sound.\nNo camera was found. The recording will have "
         "no camera bubble.",
         "No microphone or camera", "mic.slash"},
        {"both on and there", nullptr, true, true, true, true, "", "", ""},
        {"both off, neither there", nullptr, false, false, false, false, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Settings cleared and a new controller and panel for each case, so both switches start
        // off and the note starts hidden.
        libraryHarness.store().open()->clear();
        resetController();
        panel_.reset();
        microphone->device = c.microphoneThere ? std::optional<std::string>("Fake microphone") : std::nullopt;
        camera->device = c.cameraThere ? std::optional<std::string>("Fake camera") : std::nullopt;
        controller().setCountdownOn(false);
        controller().openBar();
        RecordingBarPanel& bar = panel();
        bar.move(100, 500);
        bar.show();
        EXPECT_FALSE(bar.stopNote()->isVisibleTo(&bar)) << "both switches start off";
        // Turned on with the bar's own switches.
        if (c.micOn) QTest::mouseClick(bar.micToggle(), Qt::LeftButton);
        if (c.cameraOn) QTest::mouseClick(bar.cameraToggle(), Qt::LeftButton);
        const QString note = QString::fromUtf8(c.note);
        // The controller's note is exactly the case's text; with both devices missing, the two
        // sentences are joined by a newline.
        EXPECT_EQ(controller().deviceNote(), note);
        EXPECT_EQ(bar.stopNote()->isVisibleTo(&bar), !note.isEmpty());
        if (!note.isEmpty()) {
            EXPECT_EQ(bar.stopNote()->text(), note);
            ASSERT_TRUE(bar.noteRect());
            EXPECT_LE(bar.noteRect()->bottom(), bar.pillRect().top()) << "the note over the pill";
            EXPECT_TRUE(bar.noteRect()->contains(bar.stopNote()->geometry()));
            EXPECT_GE(bar.stopNote()->height(), bar.stopNote()->heightForWidth(bar.stopNote()->width()))
                << "its lines are whole";
            // The switches pictured once their new look has arrived.
            ASSERT_TRUE(test::waitUntil(
                [&] { return !bar.micToggle()->isChangingLook() && !bar.cameraToggle()->isChangingLook(); }));
            EXPECT_EQ(bar.micToggle()->isFilled(), c.micOn);
            EXPECT_EQ(bar.cameraToggle()->isFilled(), c.cameraOn);
            savePicture(bar, QString::fromUtf8(c.picture) + QStringLiteral("_choosing"));
        } else {
            EXPECT_EQ(bar.size(), RecordingBarPanel::panelSize);
        }

        controller().start();
        ASSERT_TRUE(test::waitUntil([&] { return controller().phase() == RecordingPhase::recording(); }));
        frames(0.5);
        // Laid out once the faces have traded places.
        ASSERT_TRUE(test::waitUntil([&] { return !bar.isChangingFace(); }));
        QApplication::processEvents();
        const QString words = QString::fromUtf8(c.recording);
        DeviceLossNote* loss = bar.deviceLossNote();
        EXPECT_EQ(loss->isVisibleTo(&bar), !words.isEmpty());
        EXPECT_FALSE(bar.stopNote()->isVisibleTo(&bar)) << "the recording face says it in the pill";
        if (!words.isEmpty()) {
            EXPECT_EQ(loss->text(), words);
            EXPECT_EQ(loss->symbol(), QString::fromUtf8(c.symbol));
            // The tip opens with the first sentence of the choosing note: the first line up to its
            // first full stop, such as "No microphone was found".
            EXPECT_TRUE(loss->toolTip().startsWith(note.split(u'\n').front().section(u'.', 0, 0)))
                << loss->toolTip().toStdString();
            const QRect inPanel = loss->geometry().translated(loss->parentWidget()->pos());
            EXPECT_TRUE(bar.pillRect().contains(inPanel));
            EXPECT_GE(inPanel.width(), loss->sizeHint().width()) << "its words are whole";
            savePicture(bar, QString::fromUtf8(c.picture) + QStringLiteral("_recording"));
        }
        stopAndHandOver();
        // A missing device only leaves a note; the recording runs and no alert is raised.
        EXPECT_TRUE(notices->alerts.empty()) << "no device stops the recording";
    }
}

TEST_F(RecordingBarFaces, FacesTradePlacesWithAnimation) {
    // Animations follow the harness's manual clock, so the face change can be stopped part-way and
    // ended by advancing it.
    ScopedAnimationClock animations(clock);
    controller().openBar();
    RecordingBarPanel& bar = panel();
    bar.show();
    const int choosingWidth = bar.pillRect().width();
    record();
    ASSERT_TRUE(bar.isChangingFace());
    clock.advance(100);
    QApplication::processEvents();
    savePicture(bar, QStringLiteral("recording_bar_changing"));
    // 1500 ms more is past the face change; the recording pill is then narrower than the choosing
    // one.
    clock.advance(1500);
    QApplication::processEvents();
    EXPECT_FALSE(bar.isChangingFace());
    EXPECT_TRUE(bar.stateWord()->isVisible());
    EXPECT_LT(bar.pillRect().width(), choosingWidth);
    stopAndHandOver();
}

// The recording face comes in reading 00:00 from its first frame, whatever the last recording
// lasted: the face is pictured for its entrance with the new time already in it.
TEST_F(RecordingBarFaces, TheRecordingFaceComesInAtZero) {
    ScopedAnimationClock animations(clock);
    RecordingBarPanel& bar = panel();
    // A first recording of 7.4 s, stopped and settled, so the second one would show 00:07 if the
    // old time carried over.
    record();
    bar.show();
    frames(7.4);
    stopAndHandOver();
    clock.advance(1500);
    QApplication::processEvents();

    record();
    ASSERT_TRUE(bar.isChangingFace());
    QLabel* time = bar.timeLabel();
    EXPECT_TRUE(time->text().startsWith(QStringLiteral("00:00"))) << time->text().toStdString();
    // The time as the entering picture shows it, against the label drawn now.
    const qreal ratio = bar.enteringFace().devicePixelRatio();
    const QRect place = time->geometry();
    const QImage shown = bar.enteringFace()
                             .toImage()
                             .copy(QRect(place.topLeft() * ratio, place.size() * ratio))
                             .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The label rendered now into a pixmap of the same ratio; if the two images are equal, the
    // entrance was pictured with the reset time.
    QPixmap now(place.size() * ratio);
    now.setDevicePixelRatio(ratio);
    now.fill(Qt::transparent);
    time->render(&now, {}, {}, QWidget::DrawChildren);
    EXPECT_EQ(shown, now.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied))
        << "the entering face shows another time than 00:00";
    clock.advance(1500);
    stopAndHandOver();
}

// The digit in place of Record rolls down to the next one with its own spring, and rests
// exactly as the digit drawn still.
TEST_F(RecordingBarFaces, CountdownDigitRollsDown) {
    test::MotionSetting motion(false);
    ScopedAnimationClock animations(clock);
    controller().openBar();
    RecordingBarPanel& bar = panel();
    bar.show();
    NumericText* digit = bar.countdownDigit();
    // The digit rolls with its own spring, 0.3 and 0.825, unlike the toggles' 0.25 and 0.8.
    EXPECT_EQ(digit->animation(), Animation::spring(0.3, 0.825));
    QTest::keyClick(&bar, Qt::Key_Return);
    waitForTheDisk();
    ASSERT_EQ(controller().phase(), RecordingPhase::countdown(3));
    EXPECT_FALSE(digit->isChanging()) << "the first digit simply appears";
    QApplication::processEvents();
    const QImage three = digit->grab().toImage();

    // By 900 ms on the manual clock the countdown has moved from 3 to 2, and the digit starts to
    // roll.
    clock.advance(900);
    ASSERT_EQ(controller().phase(), RecordingPhase::countdown(2));
    EXPECT_TRUE(digit->isChanging());
    EXPECT_EQ(digit->text(), QStringLiteral("2"));
    // 70 ms into the roll the digit is part-way, so its image differs from both still digits.
    clock.advance(70);
    QApplication::processEvents();
    const QImage partWay = digit->grab().toImage();
    savePicture(bar, QStringLiteral("recording_bar_countdown_rolling"));
    clock.advance(700);
    QApplication::processEvents();
    EXPECT_FALSE(digit->isChanging());
    const QImage two = digit->grab().toImage();
    // showText() with the same digit draws it still; an equal image shows the roll ends exactly on
    // it.
    digit->showText(QStringLiteral("2"));
    EXPECT_EQ(digit->grab().toImage(), two) << "rests as the digit drawn still";
    EXPECT_NE(partWay, three);
    EXPECT_NE(partWay, two);
    // The countdown is cancelled so no start runs after the checks.
    controller().cancelCountdown();
}

// A flipped option gives its symbol way to the other one (the fill and rim following along),
// or with less motion cross-fades; part-way it shows neither state and it rests as the new
// state drawn still.
TEST(RoundSymbolButtonTest, NewLookReplacesTheOldOne) {
    const struct {
        const char* name;
        const char* fromSymbol;
        bool fromFilled;
        const char* toSymbol;
        bool toFilled;
    } cases[] = {
        {"microphone on", "mic.slash", false, "mic.fill", true},
        {"camera off", "video.fill", true, "video.slash", false},
        {"countdown on: colour and fill only", "timer", false, "timer", true},
        {"pause to resume", "pause.fill", true, "play.fill", true},
    };
    // Every case runs with full motion and again with less, which cross-fades instead.
    for (const bool reduced : {false, true}) {
        test::MotionSetting motion(reduced);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (reduced ? ", less motion" : ""));
            // A clock per case, so each button's change starts at a known time.
            ManualClock clock;
            ScopedAnimationClock animations(clock);
            // A button given one look only draws it without any change, which is the still picture
            // the changing button is compared with.
            const auto still = [](const char* symbol, bool filled) {
                RoundSymbolButton button;
                button.setLook(QString::fromLatin1(symbol), filled);
                return button.grab().toImage();
            };
            RoundSymbolButton button;
            button.setAnimation(Animation::spring(0.25, 0.8));
            button.setLook(QString::fromLatin1(c.fromSymbol), c.fromFilled);
            EXPECT_FALSE(button.isChangingLook()) << "the first look simply appears";
            EXPECT_EQ(button.grab().toImage(), still(c.fromSymbol, c.fromFilled));
            button.setLook(QString::fromLatin1(c.toSymbol), c.toFilled);
            EXPECT_TRUE(button.isChangingLook());
            EXPECT_EQ(button.shownSymbol(), QString::fromLatin1(c.toSymbol));
            // At 50 ms the change is part-way; 2000 ms more is well past the spring's end.
            clock.advance(50);
            const QImage partWay = button.grab().toImage();
            EXPECT_NE(partWay, still(c.fromSymbol, c.fromFilled));
            EXPECT_NE(partWay, still(c.toSymbol, c.toFilled));
            clock.advance(2000);
            EXPECT_FALSE(button.isChangingLook());
            EXPECT_EQ(button.grab().toImage(), still(c.toSymbol, c.toFilled));
        }
    }
}

TEST_F(RecordingBarFaces, FlippedTogglesChangeTheirLookWithTheirSpring) {
    test::MotionSetting motion(false);
    ScopedAnimationClock animations(clock);
    controller().openBar();
    RecordingBarPanel& bar = panel();
    bar.show();
    for (RoundSymbolButton* toggle : {bar.micToggle(), bar.cameraToggle(), bar.countdownToggle()}) {
        EXPECT_EQ(toggle->animation(), Animation::spring(0.25, 0.8));
        EXPECT_FALSE(toggle->isChangingLook());
    }
    // Set through the controller rather than clicked, the toggles still change their look with
    // their spring.
    controller().setMicOn(true);
    controller().setCameraOn(true);
    controller().setCountdownOn(false);
    for (RoundSymbolButton* toggle : {bar.micToggle(), bar.cameraToggle(), bar.countdownToggle()})
        EXPECT_TRUE(toggle->isChangingLook());
    clock.advance(50);
    QApplication::processEvents();
    savePicture(bar, QStringLiteral("recording_bar_toggles_flipping"));
    clock.advance(2000);
    for (RoundSymbolButton* toggle : {bar.micToggle(), bar.cameraToggle(), bar.countdownToggle()})
        EXPECT_FALSE(toggle->isChangingLook());
    EXPECT_EQ(bar.micToggle()->shownSymbol(), QStringLiteral("mic.fill"));
    EXPECT_EQ(bar.cameraToggle()->shownSymbol(), QStringLiteral("video.fill"));
}

TEST(CountdownPanelTest, DigitRestartsTheRingAndIsCentred) {
    CountdownPanel panel;
    EXPECT_EQ(panel.size(), QSize(260, 260));
    EXPECT_TRUE(panel.windowFlags() & Qt::WindowTransparentForInput);
    EXPECT_TRUE(panel.windowFlags() & Qt::WindowDoesNotAcceptFocus);
    // Setting the same digit again still counts as a new tick, so tick() reads 2 after two calls
    // with 3.
    panel.setDigit(3);
    panel.setDigit(3);
    EXPECT_EQ(panel.digit(), 3);
    EXPECT_EQ(panel.tick(), 2);
    // The 260-pixel panel is centred on the display: x = −1440 + 720 − 130 = −850, y = 450 − 130 =
    // 320.
    EXPECT_EQ(CountdownOverlay::originOn(QRect(-1440, 0, 1440, 900)), QPoint(-850, 320));
}

TEST(CountdownPanelTest, RingFillsOncePerDigitAndTheDigitCountsDown) {
    // Full motion is forced through the environment so the ring sweeps: half by 425 ms, full by
    // 850 ms.
    qputenv("LUMIVID_REDUCED_MOTION", "0");
    ManualClock clock(0);
    ScopedAnimationClock animations(clock);
    CountdownPanel panel;
    panel.setDigit(3);
    EXPECT_FALSE(panel.isChangingDigit());
    clock.advance(425);
    EXPECT_NEAR(panel.sweep(), 0.5, 0.01);
    clock.advance(425);
    EXPECT_DOUBLE_EQ(panel.sweep(), 1.0);
    panel.setDigit(2);
    EXPECT_TRUE(panel.isChangingDigit());
    // A new digit starts its ring again from an empty sweep.
    EXPECT_DOUBLE_EQ(panel.sweep(), 0.0);
    clock.advance(60);
    savePicture(panel, QStringLiteral("countdown_overlay_rolling"));
    clock.advance(900);
    QApplication::processEvents();
    EXPECT_FALSE(panel.isChangingDigit());

    // With less motion the ring is drawn full at once and does not move.
    qputenv("LUMIVID_REDUCED_MOTION", "1");
    panel.setDigit(1);
    EXPECT_DOUBLE_EQ(panel.sweep(), 1.0);  // a full ring that does not move
    qunsetenv("LUMIVID_REDUCED_MOTION");
}

// Three fifths into the first digit: the ring has swept clockwise from 12 o'clock past 6 o'clock
// but not yet to 9, the digit stands white in the middle of the dark disc, and the panel's
// corners outside the disc let the desktop through.
TEST(CountdownPanelTest, PictureAtThree) {
    qputenv("LUMIVID_REDUCED_MOTION", "0");
    ManualClock clock(0);
    ScopedAnimationClock animations(clock);
    CountdownPanel panel;
    panel.setDigit(3);
    // 510 ms of an 850 ms ring is a sweep of 0.6, which is 216 degrees, so 200 degrees is swept
    // and 250 is not.
    clock.advance(510);
    ASSERT_NEAR(panel.sweep(), 0.6, 0.01);
    const QImage picture = savePicture(panel, QStringLiteral("countdown_overlay_3"));
    qunsetenv("LUMIVID_REDUCED_MOTION");

    // The ring runs just inside the disc's inner circle, 97 pixels from the middle.
    const QPointF centre(CountdownPanel::side / 2.0, CountdownPanel::side / 2.0);
    // Converts an angle measured clockwise from twelve to a point 96.25 pixels from the centre; y
    // is negated because image rows grow downwards.
    const auto onRing = [&](double degreesClockwiseFromTwelve) {
        const double a = degreesClockwiseFromTwelve * std::numbers::pi / 180.0;
        return picture.pixelColor((centre + QPointF(96.25 * std::sin(a), -96.25 * std::cos(a))).toPoint());
    };
    const struct {
        double degrees;
        bool swept;
    } marks[] = {{20, true}, {90, true}, {180, true}, {200, true}, {250, false}, {290, false}, {340, false}};
    for (const auto& m : marks) {
        SCOPED_TRACE(m.degrees);
        const QColor seen = onRing(m.degrees);
        if (m.swept) {
            EXPECT_GT(seen.blue(), 180) << "the violet-to-blue ring, " << seen.name().toStdString();
            EXPECT_GT(seen.blue() - seen.green(), 60) << seen.name().toStdString();
        } else {
            EXPECT_LT(seen.blue(), 130) << "only the faint inner circle, " << seen.name().toStdString();
            EXPECT_LT(seen.blue() - seen.green(), 30) << seen.name().toStdString();
        }
    }

    int white = 0;
    // A 60 × 75 box around the centre, taller above it, where the digit is drawn; more than 300
    // near-white pixels mean the digit is there.
    for (int y = int(centre.y()) - 45; y < int(centre.y()) + 30; ++y) {
        for (int x = int(centre.x()) - 30; x < int(centre.x()) + 30; ++x) {
            white += qGray(picture.pixel(x, y)) > 220 ? 1 : 0;
        }
    }
    EXPECT_GT(white, 300) << "the digit in the middle";
    EXPECT_LT(qGray(picture.pixel(60, 100)), 60) << "the dark disc beside it";
    // The four corners of the 260-pixel panel lie outside the disc, so only the grey drawn under
    // the picture shows there.
    for (const QPoint corner : {QPoint(2, 2), QPoint(257, 2), QPoint(2, 257), QPoint(257, 257)}) {
        EXPECT_COLOR_NEAR(picture.pixelColor(corner), kDesktopGrey, 3) << "the desktop through the corner";
    }
}

struct RoundingCase {
    QRectF in;
    QRectF out;
};

TEST(AreaPickerRounding, EdgesGoOutwards) {
    // Left and top round down and right and bottom round up: 10.4 → 10, 20.6 → 20, right 110.6 →
    // 111, bottom 100.7 → 101, giving 101 × 81.
    const RoundingCase cases[] = {
        {{10.4, 20.6, 100.2, 80.1}, {10, 20, 101, 81}},
        {{300, 250, 200, 150}, {300, 250, 200, 150}},
        {{0.5, 0.5, 63.2, 63.2}, {0, 0, 64, 64}},
    };
    for (const RoundingCase& c : cases) EXPECT_EQ(AreaPicker::roundedOutwards(c.in), c.out);
}

TEST(AreaPickerToolbar, KeptOffTheEdges) {
    const QSizeF canvas(1280, 720);
    // The toolbar sits 10 pixels below the area at its left edge (250 + 10 = 260); near the bottom
    // it is pushed up to 676, and sideways it is kept between 8 and 980.
    EXPECT_EQ(AreaPickerPanel::toolbarOrigin({100, 100, 200, 150}, canvas), QPointF(100, 260));
    EXPECT_EQ(AreaPickerPanel::toolbarOrigin({100, 600, 200, 100}, canvas), QPointF(100, 676));
    EXPECT_EQ(AreaPickerPanel::toolbarOrigin({1200, 100, 80, 80}, canvas), QPointF(980, 190));
    EXPECT_EQ(AreaPickerPanel::toolbarOrigin({2, 100, 80, 80}, canvas), QPointF(8, 190));
}

// Where the windows have no real screen (offscreen), the picker shows the desktop as the user
// knows it beneath the area, never what an earlier window left in the offscreen "screen": the
// desktop picture filling the display, else the backdrop gradient.
TEST(AreaPickerBackground, StandsInForTheDesktopWhereThereIsNoScreenPicture) {
    // Offscreen windows have no real screen, so the picker has no screen picture of its own and
    // must draw a replacement.
    EXPECT_FALSE(AreaPicker::hasScreenPicture()) << "these tests run offscreen";
    // A loud window drawn and hidden: the offscreen screen keeps its pixels.
    QWidget loud;
    loud.setGeometry(0, 0, 640, 360);
    QPalette palette = loud.palette();
    palette.setColor(QPalette::Window, QColor(255, 0, 0));
    loud.setPalette(palette);
    loud.setAutoFillBackground(true);
    loud.show();
    QApplication::processEvents();
    loud.hide();

    QImage picture(64, 36, QImage::Format_RGB32);
    picture.fill(QColor(0, 160, 80));
    const struct {
        const char* what;
        QImage desktop;
    } cases[] = {{"with a desktop picture", picture}, {"without one", QImage()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The 64 × 36 picture fills the full 640 × 360 display, so its colour appears at both the
        // centre and the corner.
        const QImage shown = AreaPicker::standInDesktop({640, 360}, c.desktop);
        ASSERT_EQ(shown.size(), QSize(640, 360));
        int red = 0;
        // Every eighth pixel in each direction is sampled for pure red.
        for (int y = 0; y < shown.height(); y += 8)
            for (int x = 0; x < shown.width(); x += 8) red += shown.pixelColor(x, y) == QColor(255, 0, 0);
        EXPECT_EQ(red, 0);
        if (!c.desktop.isNull()) {
            EXPECT_EQ(shown.pixelColor(320, 180), QColor(0, 160, 80)) << "the picture fills the display";
            EXPECT_EQ(shown.pixelColor(2, 2), QColor(0, 160, 80));
        } else {
            // The backdrop gradient: violet at the top-leading corner to blue at the other.
            EXPECT_NE(shown.pixelColor(2, 2), shown.pixelColor(637, 357));
            EXPECT_GT(shown.pixelColor(637, 357).blue(), shown.pixelColor(637, 357).red());
        }
    }
}

TEST(AreaPickerPanelTest, DragLabelButtonsAndKeys) {
    // No initial area and an empty still, so the panel opens with only the hint showing.
    AreaPickerPanel panel(QRect(0, 0, 1280, 720), std::nullopt, {});
    std::optional<QRectF> confirmed;
    QObject::connect(&panel, &AreaPickerPanel::confirmed, [&](QRectF area) { confirmed = area; });
    savePicture(panel, QStringLiteral("area_picker_hint"));

    // A 1-pixel move after the press is below the drag threshold; dragging up and to the left
    // still gives an area with a positive size, (300, 250, 200, 150).
    QTest::mousePress(&panel, Qt::LeftButton, {}, QPoint(500, 400));
    QTest::mouseMove(&panel, QPoint(501, 400));
    EXPECT_FALSE(panel.selection());  // under 2 points: no drag yet
    QTest::mouseMove(&panel, QPoint(400, 320));
    QTest::mouseMove(&panel, QPoint(300, 250));
    EXPECT_TRUE(panel.isDragging());
    EXPECT_FALSE(panel.useButton()->isVisibleTo(&panel));
    QTest::mouseRelease(&panel, Qt::LeftButton, {}, QPoint(300, 250));
    ASSERT_TRUE(panel.selection());
    EXPECT_EQ(*panel.selection(), QRectF(300, 250, 200, 150));
    EXPECT_EQ(panel.sizeLabel()->text(), QStringLiteral("200 × 150"));
    EXPECT_TRUE(panel.useButton()->isVisibleTo(&panel));
    EXPECT_TRUE(panel.cancelButton()->isVisibleTo(&panel));
    // The toolbar goes at the area's left, 10 pixels below its bottom edge of 400.
    EXPECT_EQ(panel.toolbar()->pos(), QPoint(300, 410));
    savePicture(panel, QStringLiteral("area_picker_area"));
    QTest::keyClick(&panel, Qt::Key_Enter);
    ASSERT_TRUE(confirmed);
    EXPECT_EQ(*confirmed, QRectF(300, 250, 200, 150));

    // 63 wide: only the label, and Return is ignored.
    confirmed.reset();
    QTest::mousePress(&panel, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseMove(&panel, QPoint(140, 200));
    QTest::mouseMove(&panel, QPoint(163, 300));
    QTest::mouseRelease(&panel, Qt::LeftButton, {}, QPoint(163, 300));
    // 63 pixels wide is too narrow for the buttons, so Use is hidden and Return confirms nothing.
    EXPECT_EQ(*panel.selection(), QRectF(100, 100, 63, 200));
    EXPECT_FALSE(panel.useButton()->isVisibleTo(&panel));
    QTest::keyClick(&panel, Qt::Key_Return);
    EXPECT_FALSE(confirmed);
}

// Without a compositor the panel paints what the screen showed, dimmed but for the hole.
TEST(AreaPickerPanelTest, StillOfTheScreenIsDimmedAroundTheArea) {
    QImage still(1280, 720, QImage::Format_RGB32);
    still.fill(QColor(200, 100, 40));
    AreaPickerPanel panel(QRect(0, 0, 1280, 720), QRectF(300, 250, 200, 150), still);
    const QImage shown = panel.grab().toImage();
    // Outside the area each channel is scaled by 0.45: 200 → 90, 100 → 45, 40 → 18; inside it the
    // still shows unchanged.
    EXPECT_COLOR_NEAR(shown.pixelColor(100, 100), QColor(90, 45, 18), 2);
    EXPECT_COLOR_NEAR(shown.pixelColor(400, 320), QColor(200, 100, 40), 0);
    EXPECT_TRUE(panel.useButton()->isVisibleTo(&panel));  // an initial area shows its buttons
}

TEST(AreaPickerTest, SecondPickClosesTheFirstPanel) {
    AreaPicker picker;
    int firstAnswers = 0;
    std::optional<QRectF> second;
    const DisplayInfo display = test::display(1, QRect(0, 0, 1280, 720), "Screen");
    picker.pick(display, std::nullopt, [&](std::optional<QRectF>) { ++firstAnswers; });
    QPointer<AreaPickerPanel> first = picker.panel();
    // The second pick replaces the first panel without ever calling the first callback, and its
    // initial area is rounded outwards to (10, 20, 101, 81).
    picker.pick(display, QRectF(10.4, 20.6, 100.2, 80.1), [&](std::optional<QRectF> rect) { second = rect; });
    EXPECT_TRUE(first.isNull());
    ASSERT_NE(picker.panel(), nullptr);
    QTest::keyClick(picker.panel(), Qt::Key_Return);
    EXPECT_EQ(firstAnswers, 0);
    ASSERT_TRUE(second);
    EXPECT_EQ(*second, QRectF(10, 20, 101, 81));
    // Once answered, the picker no longer holds a panel.
    EXPECT_EQ(picker.panel(), nullptr);
}

}  // namespace
}  // namespace lumivid

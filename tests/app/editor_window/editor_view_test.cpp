#include "app/editor_window/editor_view.h"

#include <cerrno>
#include <vector>

#include <QAbstractScrollArea>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "app/theme/toast_host.h"

#include "app/editor/preview_view.h"
#include "app/editor_window/save_problem_badge.h"
#include "app/editor_window/stage.h"
#include "app/editor_window/transport_bar.h"
#include "app/render_sheet/render_sheet.h"
#include "app/theme/dark_button.h"
#include "app/theme/hover_button.h"
#include "app/theme/ink.h"
#include "app/theme/sheet.h"
#include "app/theme/chip_row_of.h"
#include "app/theme/press_scale_button.h"
#include "editor_window_fixture.h"
#include "focus_walk.h"
#include "pivora/demo_anchors.h"

namespace lumivid {
namespace {

using test::EditorWindowTest;
using test::shotsAt;
using test::TabStop;
using test::expectEveryStopShows;
using test::walkTabs;

TEST(EditorViewSubtitle, NamesTheFinishedLengthTheRecordedSizeAndTheShots) {
    const struct {
        double length;
        double width;
        double height;
        std::size_t shots;
        const char* text;
    } cases[] = {
        {42.5, 2880, 1800, 7, "00:42.50 · 2880×1800 · 7 shots"},
        {9.999, 1920, 1080, 1, "00:09.99 · 1920×1080 · 1 shot"},
        {30, 1920.9, 1080.4, 3, "00:30.00 · 1920×1080 · 3 shots"},
        {0, 1280, 720, 0, "00:00.00 · 1280×720 · 0 shots"},
        {3725, 3840, 2160, 12, "1:02:05 · 3840×2160 · 12 shots"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EditorView::subtitle(c.length, c.width, c.height, c.shots), QString::fromUtf8(c.text));
    }
}

TEST_F(EditorWindowTest, TheBarNamesTheReelAndFollowsItsEdits) {
    openView(shotsAt({10, 20}));
    EXPECT_EQ(view->title(), QStringLiteral("Onboarding"));
    EXPECT_EQ(view->subtitleText(), QStringLiteral("00:30.00 · 1920×1080 · 3 shots"));

    model->seek(15);
    press(Qt::Key_C);
    settle();
    EXPECT_EQ(view->subtitleText(), QStringLiteral("00:20.00 · 1920×1080 · 3 shots")) << "the cut shortens the reel";
    press(Qt::Key_B);  // on a cut shot, far from its edges
    settle();
    EXPECT_EQ(view->subtitleText(), QStringLiteral("00:20.00 · 1920×1080 · 4 shots"));
}

// The places of the side panel and the storyboard keep their sizes, with or without what fills
// them; the stage takes the height that is left.
TEST_F(EditorWindowTest, TheLayoutKeepsThePanelAndStoryboardPlacesAtTheirSizes) {
    openView();
    QWidget* side = view->sidePanel();
    QWidget* board = view->storyboard();
    ASSERT_NE(side, nullptr);
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(side->width(), EditorView::sidePanelWidth);
    EXPECT_EQ(board->height(), EditorView::storyboardHeight);
    EXPECT_EQ(view->transportBar()->height(), TransportBar::barHeight);
    const int below = EditorView::barHeight + 1;
    EXPECT_EQ(side->mapTo(view.get(), QPoint(0, 0)), QPoint(0, below));
    EXPECT_EQ(view->stage()->geometry().left(), EditorView::sidePanelWidth);
    EXPECT_EQ(view->stage()->height(),
              view->height() - below - TransportBar::barHeight - EditorView::storyboardHeight);
    // A frame in the preview, as the player hands one over: a backdrop and a light recording.
    auto frame = std::make_shared<QImage>(model->previewSize(), QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(frame.get());
        painter.fillRect(frame->rect(), Ink::gradient(QRectF(frame->rect())));
        painter.fillRect(frame->rect().adjusted(120, 68, -120, -68), QColor(0xee, 0xee, 0xf2));
    }
    emit model->preview().frameReady(frame);
    settleAll();
    saveShot(view.get(), "editor-window.png");

    auto* panel = new QWidget;
    auto* storyboard = new QWidget;
    QPointer<QWidget> placeholder = side;
    view->setSidePanel(panel);
    view->setStoryboard(storyboard);
    QApplication::processEvents();
    EXPECT_TRUE(placeholder.isNull()) << "the placeholder goes";
    EXPECT_EQ(view->sidePanel(), panel);
    EXPECT_EQ(panel->size(), QSize(EditorView::sidePanelWidth, view->height() - below));
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(storyboard->size(), QSize(view->width() - EditorView::sidePanelWidth, EditorView::storyboardHeight));

    QSignalSpy asked(view.get(), &EditorView::sectionAsked);
    press(Qt::Key_3, Qt::ControlModifier);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0][0].value<PanelSection>(), PanelSection::camera);
}

// Tab goes round the whole editor (the bar, the transport, the side panel's sections and their
// controls) and every control it stops on shows that it has the keyboard.
TEST_F(EditorWindowTest, EveryTabStopShowsWhereTheKeyboardIs) {
    openView(shotsAt({10, 20}), 30, true);
    settleAll();
    const std::vector<TabStop> stops = walkTabs(*view, 40, QStringLiteral(LUMIVID_SHOTS_DIR "/editor-keyboard-"));
    expectEveryStopShows(stops);
    EXPECT_GE(stops.size(), 8u);
    saveShot(view.get(), "editor-keyboard.png");
}

TEST_F(EditorWindowTest, FramesReachThePreviewAndSpacePlays) {
    openView();
    PreviewView* preview = view->stage()->preview();
    EXPECT_EQ(preview->image(), nullptr) << "nothing before the first frame";
    auto frame = std::make_shared<QImage>(model->previewSize(), QImage::Format_ARGB32_Premultiplied);
    frame->fill(QColor(0x2b, 0x2d, 0x31));
    emit model->preview().frameReady(frame);
    EXPECT_EQ(preview->image().get(), frame.get()) << "the frame is shown as handed over, not copied";

    press(Qt::Key_Space);
    EXPECT_TRUE(model->clock().isPlaying());
    EXPECT_EQ(view->transportBar()->playSymbol(), QStringLiteral("pause.fill"));
    press(Qt::Key_Space);
    EXPECT_FALSE(model->clock().isPlaying());
    EXPECT_EQ(view->transportBar()->playSymbol(), QStringLiteral("play.fill"));
}

// The automation finds the editor's controls by name, where they are on the screen.
TEST_F(EditorWindowTest, TheEditorsControlsArePublishedUnderTheirNames) {
    openView();
    settleAll();
    auto* chips = view->transportBar()->aspectChips();
    const struct {
        const char* name;
        QWidget* widget;
    } cases[] = {
        {"export", view->renderButton()},
        {"preview", view->stage()->preview()},
        {"transport", view->transportBar()},
        {"play", view->transportBar()->playButton()},
        {"aspect-16:9", chips->chip(0)},
        {"aspect-9:16", chips->chip(1)},
        {"aspect-1:1", chips->chip(2)},
        {"aspect-4:3", chips->chip(3)},
        {"aspect-Source", chips->chip(4)},
    };
    const auto& frames = pivora::DemoAnchors::shared().frames();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto it = frames.find(QString::fromLatin1(c.name));
        ASSERT_NE(it, frames.end());
        EXPECT_EQ(it->toAlignedRect(), QRect(c.widget->mapToGlobal(QPoint(0, 0)), c.widget->size()));
    }
}

// The editor fills the main window below its menu bar (28 pixels high); on a small screen the
// window is cut down to the screen's free area, and the bar's buttons stay whole inside it.
TEST_F(EditorWindowTest, TheBarKeepsRenderInsideTheWindowOnSmallScreens) {
    openView(shotsAt({10, 20}), 30, true);
    const struct {
        const char* what;
        QSize size;
    } cases[] = {
        {"default", {1320, 812}},
        {"1280x800", {1280, 772}},
        {"1024x700", {1024, 672}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        view->resize(c.size);
        settleAll();
        EXPECT_EQ(view->size(), c.size);
        // Every titled button outside a scrolled list (the side panel scrolls to its lower ones).
        const auto scrolled = [&](QWidget* widget) {
            for (QWidget* up = widget->parentWidget(); up != nullptr && up != view.get(); up = up->parentWidget())
                if (qobject_cast<QAbstractScrollArea*>(up) != nullptr) return true;
            return false;
        };
        for (QAbstractButton* button : view->findChildren<QAbstractButton*>()) {
            if (!button->isVisibleTo(view.get()) || button->text().isEmpty() || scrolled(button)) continue;
            const QRect place(button->mapTo(view.get(), QPoint()), button->size());
            EXPECT_TRUE(view->rect().contains(place)) << button->text().toStdString();
        }
        ASSERT_TRUE(view->renderButton()->isVisible());
        EXPECT_TRUE(view->rect().contains(
            QRect(view->renderButton()->mapTo(view.get(), QPoint()), view->renderButton()->size())));
        saveShot(view.get(), (std::string("editor-") + c.what + ".png").c_str());
    }
}

// Ctrl+E and Render open the sheet for the edit as it stands, one at a time; the model says so
// while it is open, and once it is closed Ctrl+E opens it again.
TEST_F(EditorWindowTest, CtrlEAndRenderOpenTheSheetForTheEditAsItStands) {
    openView();
    model->setAspect(AspectRatio::tall);  // not saved yet: the sheet renders it anyway
    for (const bool byKey : {true, false}) {
        SCOPED_TRACE(byKey ? "Ctrl+E" : "Render");
        if (byKey) {
            press(Qt::Key_E, Qt::ControlModifier);
        } else {
            QTest::mouseClick(view->renderButton(), Qt::LeftButton);
        }
        auto* sheet = qobject_cast<RenderSheet*>(Sheet::topSheet(view.get()));
        ASSERT_NE(sheet, nullptr);
        EXPECT_TRUE(model->showExport());
        EXPECT_TRUE(sheet->view()->summary().contains(QStringLiteral("×1920"))) << sheet->view()->summary().toStdString();

        QTest::mouseClick(view->renderButton(), Qt::LeftButton);
        EXPECT_EQ(Sheet::topSheet(view.get()), sheet) << "no second sheet over the first";
        sheet->reject();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !model->showExport() && Sheet::topSheet(view.get()) == nullptr; }));
    }
}

// A script turning the model's showExport on and off opens and closes the sheet as a user would.
TEST_F(EditorWindowTest, TheSheetFollowsTheModelsShowExport) {
    openView();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        model->setShowExport(true);
        ASSERT_NE(qobject_cast<RenderSheet*>(Sheet::topSheet(view.get())), nullptr);
        model->setShowExport(false);
        EXPECT_TRUE(QTest::qWaitFor([&] { return Sheet::topSheet(view.get()) == nullptr; }));
        EXPECT_FALSE(model->showExport());
    }
}

// With the Render sheet open, the keys typed are the sheet's: Esc, sent where the focus is as a
// user's key press is, closes the sheet and leaves the editor's selection alone; once the sheet
// has gone, Esc is the editor's again.
TEST_F(EditorWindowTest, EscClosesTheRenderSheetAndLeavesTheSelection) {
    openView(shotsAt({10, 20}));
    press(Qt::Key_Down);
    ASSERT_TRUE(model->selectedShotTime());
    press(Qt::Key_E, Qt::ControlModifier);
    ASSERT_NE(Sheet::topSheet(view.get()), nullptr);
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !model->showExport() && Sheet::topSheet(view.get()) == nullptr; }));
    EXPECT_TRUE(model->selectedShotTime()) << "the editor's Esc took the key";
    press(Qt::Key_Escape);
    settle();
    EXPECT_FALSE(model->selectedShotTime());
}

// Library writes the reel before it asks for the library, so the library shows the edit.
TEST_F(EditorWindowTest, LibraryWritesTheReelAndThenAsksForTheLibrary) {
    for (const bool byKey : {true, false}) {
        SCOPED_TRACE(byKey ? "Ctrl+[" : "Library");
        openView(shotsAt({10, 20}));
        model->seek(15);
        press(Qt::Key_Z);
        press(Qt::Key_Space);
        bool closedFirst = false;
        QObject::connect(view.get(), &EditorView::libraryAsked, [&] { closedFirst = model->isClosed(); });
        QSignalSpy asked(view.get(), &EditorView::libraryAsked);
        if (byKey) {
            press(Qt::Key_BracketLeft, Qt::ControlModifier);
        } else {
            QTest::mouseClick(view->libraryButton(), Qt::LeftButton);
        }
        EXPECT_EQ(asked.size(), 1);
        EXPECT_TRUE(closedFirst);
        EXPECT_FALSE(player->playing) << "playback stops";
        ASSERT_EQ(saves.size(), 1u) << "written at once, not after the wait";
        EXPECT_EQ(saves.back().settings, model->settings());
        view.reset();
        model.reset();
    }
}

// Ctrl+[ and the Library button with edits that can be kept nowhere (the reel's file and every
// recovery copy refuse them): the library is asked for, and the model stays open with the edits,
// for the shell to ask the user; kept anywhere, the model closes as ever.
TEST_F(EditorWindowTest, LibraryLeavesTheModelOpenWhenItsEditsCanBeKeptNowhere) {
    const struct {
        const char* what;
        bool byKey;
        bool saveWorks;
        bool keepWorks;
        bool closed;
    } cases[] = {
        {"Ctrl+[, kept nowhere", true, false, false, false},
        {"Library, kept nowhere", false, false, false, false},
        {"Ctrl+[, kept as a copy", true, false, true, true},
        {"Library, saved", false, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        saveFails.reset();
        keepFails.reset();
        openView(shotsAt({10, 20}));
        if (!c.saveWorks) saveFails = Error::fromLibrary(ErrorDomain::fileSystem, ENOSPC, "Couldn’t write", "disk");
        if (!c.keepWorks) keepFails = Error::fromLibrary(ErrorDomain::fileSystem, ENOSPC, "Couldn’t write", "cache");
        model->setAspect(AspectRatio::square);
        QSignalSpy asked(view.get(), &EditorView::libraryAsked);
        if (c.byKey) {
            press(Qt::Key_BracketLeft, Qt::ControlModifier);
        } else {
            QTest::mouseClick(view->libraryButton(), Qt::LeftButton);
        }
        EXPECT_EQ(asked.size(), 1);
        EXPECT_EQ(model->isClosed(), c.closed);
        EXPECT_EQ(model->settings().aspect, AspectRatio::square) << "the edits are still there";
        saveFails.reset();
        keepFails.reset();
        view.reset();
        model.reset();
    }
}

// The toasts of a save that fails while the editor is open read whole over the stage, each
// saying where the edits are: with a recovery copy, with one that lasts until logout, held up by
// another program that keeps the file open for writing.
TEST_F(EditorWindowTest, TheToastsOfAFailedSaveReadWholeOverTheStage) {
    const struct {
        const char* picture;
        Error error;
        bool untilLogout;
        const char* ends;
    } cases[] = {
        {"editor-not-saved-copy.png", Error::fromLibrary(ErrorDomain::fileSystem, ENOSPC, "Couldn’t write", "disk"),
         false, "Until then they stay here and in a recovery copy."},
        {"editor-not-saved-until-logout.png",
         Error::fromLibrary(ErrorDomain::fileSystem, ENOSPC, "Couldn’t write", "disk"), true,
         "Until then they stay here and in a recovery copy that lasts only until you log out."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        toaster.dismiss();
        keepsUntilLogout = c.untilLogout;
        openView(shotsAt({10, 20}));
        saveFails = c.error;
        model->setAspect(AspectRatio::square);
        clock.advance(EditorModel::kSaveDelayMs);
        clock.advance(1000);
        auto* host = view->findChild<ToastHost*>();
        ASSERT_NE(host, nullptr);
        ASSERT_TRUE(toaster.current());
        EXPECT_TRUE(toaster.current()->text.endsWith(QString::fromUtf8(c.ends)))
            << toaster.current()->text.toStdString();
        EXPECT_EQ(host->shownLines().join(u' '), toaster.current()->text) << "every word shows";
        saveShot(view.get(), c.picture);
        saveFails.reset();
        keepsUntilLogout = false;
        view.reset();
        model.reset();
    }
}

// A save that fails is said at once, with its cause and what to do, and the bar keeps saying
// that the reel is not saved until a save works; a click on it tries again.
TEST_F(EditorWindowTest, AFailedSaveIsSaidAtOnceAndStaysSaidUntilASaveWorks) {
    const struct {
        const char* what;
        int code;
        const char* said;  // the words of the cause in the toast and the bar's tip
    } cases[] = {
        {"a full disk", ENOSPC, "the disk is full"},
        {"a read-only folder", EROFS, "it’s read-only"},
        {"the folder gone", ENOENT, "its folder is gone"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        saveFails.reset();
        toaster.dismiss();
        openView(shotsAt({10, 20}));
        auto* badge = view->findChild<SaveProblemBadge*>(QStringLiteral("saveProblemBadge"));
        ASSERT_NE(badge, nullptr);
        EXPECT_FALSE(badge->isVisible());

        saveFails = Error::fromLibrary(ErrorDomain::fileSystem, c.code, "The reel could not be saved.");
        model->setAspect(AspectRatio::square);
        clock.advance(EditorModel::kSaveDelayMs);
        ASSERT_TRUE(toaster.current());
        EXPECT_TRUE(toaster.current()->text.contains(QString::fromUtf8(c.said))) << toaster.current()->text.toStdString();
        EXPECT_TRUE(badge->isVisible());
        EXPECT_TRUE(badge->toolTip().contains(QString::fromUtf8(c.said)));
        if (c.code == ENOSPC) saveShot(view.get(), "editor-not-saved.png");

        // Told once while saves keep failing; the bar says it all along.
        toaster.dismiss();
        model->setAspect(AspectRatio::tall);
        clock.advance(EditorModel::kSaveDelayMs);
        EXPECT_FALSE(toaster.current());
        EXPECT_TRUE(badge->isVisible());

        // Asked again by a click: a failure is told again; then one that works ends it.
        QTest::mouseClick(badge, Qt::LeftButton);
        EXPECT_TRUE(toaster.current());
        saveFails.reset();
        const std::size_t before = saves.size();
        QTest::mouseClick(badge, Qt::LeftButton);
        EXPECT_EQ(saves.size(), before + 1);
        EXPECT_FALSE(badge->isVisible());
        EXPECT_FALSE(model->saveProblem());
        view.reset();
        model->close();
        model.reset();
    }
}

}  // namespace
}  // namespace lumivid

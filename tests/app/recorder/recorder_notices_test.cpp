// The recorder's alert shows in the application's look without holding the caller in an event
// loop of its own: over the main window while it is on screen, else on its own.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QDir>
#include <QPointer>
#include <QTest>

#include "app/polish/toaster.h"
#include "app/recorder_panels/widget_recorder_notices.h"
#include "app/theme/alert_view.h"
#include "app/theme/dark_button.h"
#include "app/theme/sheet.h"
#include "platform/screen_cast/screen_cast_backend.h"

namespace lumivid {
namespace {

// Scans every widget for the first visible AlertView and returns null when none is shown. Because
// alert() runs no event loop of its own, the alert has to be visible by the time alert() returns
// for this to find it.
AlertView* shownAlert() {
    for (QWidget* widget : QApplication::allWidgets()) {
        auto* alert = qobject_cast<AlertView*>(widget);
        if (alert != nullptr && alert->isVisible()) return alert;
    }
    return nullptr;
}

// Covers both places the alert can land, with the main window shown or hidden, and both ways it
// can go, a click on OK or a key, so each path is checked for leaving nothing behind.
TEST(RecorderAlert, SitsOnTheMainWindowWhenShownAndGoesWhenDismissed) {
    struct Case {
        const char* what;
        bool mainShown;
        Qt::Key dismissal;  // Qt::Key_unknown: a click on OK
    };
    const Case cases[] = {
        {"main window on screen, OK clicked", true, Qt::Key_unknown},
        {"main window on screen, Return", true, Qt::Key_Return},
        {"main window hidden, OK clicked", false, Qt::Key_unknown},
        {"main window hidden, Esc", false, Qt::Key_Escape},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new main window for each case, so no sheet or alert from an earlier case is still
        // attached to it.
        QWidget main;
        main.setObjectName(QStringLiteral("main"));
        main.resize(900, 600);
        // Whether this window is visible decides where the alert goes: a sheet over it when shown,
        // a window of its own otherwise.
        main.setVisible(c.mainShown);

        Toaster toaster;
        WidgetRecorderNotices notices(toaster);
        notices.alert(QStringLiteral("Recording couldn’t start"), QStringLiteral("The screen is busy."));
        // A QPointer turns null once the alert is deleted, which is how the dismissal is checked
        // below.
        const QPointer<AlertView> alert = shownAlert();
        ASSERT_NE(alert, nullptr) << "no alert on screen once alert() returned";
        EXPECT_EQ(alert->title(), QStringLiteral("Recording couldn’t start"));
        EXPECT_EQ(alert->text(), QStringLiteral("The screen is busy."));
        // Shown main window: the alert is the content of the window's top sheet, and no widget is
        // application-modal, so only that window is held.
        if (c.mainShown) {
            const Sheet* sheet = Sheet::topSheet(&main);
            ASSERT_NE(sheet, nullptr) << "not a sheet of the main window";
            EXPECT_EQ(sheet->content(), alert.data());
            EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "a sheet holds its window only";
        } else {
            // Hidden main window: the alert sits in its own window, and that window is the
            // application-modal one.
            EXPECT_NE(alert->window(), &main);
            EXPECT_EQ(QApplication::activeModalWidget(), alert->window());
            EXPECT_EQ(alert->window()->windowModality(), Qt::ApplicationModal);
        }
        // Only the first case saves a picture, so there is one picture of the alert as a sheet.
        if (c.mainShown && c.dismissal == Qt::Key_unknown) {
            QDir().mkpath(QStringLiteral(LUMIVID_RECORDER_PNG_DIR));
            main.grab().save(QStringLiteral(LUMIVID_RECORDER_PNG_DIR "/recorder-alert.png"));
        }

        if (c.dismissal == Qt::Key_unknown) {
            QTest::mouseClick(alert->okButton(), Qt::LeftButton);
        } else {
            QTest::keyClick(alert.data(), c.dismissal);
        }
        // Dismissal deletes through deleteLater; the second pass also runs any deletion posted
        // while the first pass was handled, before the pointer is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(alert.isNull()) << "the dismissed alert stayed behind";
        EXPECT_EQ(Sheet::topSheet(&main), nullptr);
    }
}

// The alert sizes itself to its words: on a main window of 1280 × 775 (a laptop's screen less
// its panel) a long one, such as what a portal that never streams leaves to say, shows every
// line of its title and its text, none cut off.
TEST(RecorderAlert, ShowsItsWholeTextOnALaptopSizedWindow) {
    const struct {
        const char* what;
        QString title;
        QString text;
    } cases[] = {
        {"short", QStringLiteral("Recording couldn’t start"), QStringLiteral("The screen is busy.")},
        {"wlr-never-streams", QStringLiteral("Recording couldn’t start"),
         QString::fromStdString(
             portalDidNotStream(ScreenCastCode::failed, std::string("xdg-desktop-portal-wlr"), "test").message)},
        {"no-backend", QStringLiteral("Recording couldn’t start"),
         QString::fromStdString(portalDidNotStream(ScreenCastCode::failed, std::nullopt, "test").message)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget main;
        main.setObjectName(QStringLiteral("main"));
        // 1280 × 775 gives a fixed width that the longest portal message has to wrap into.
        main.resize(1280, 775);
        main.show();
        Toaster toaster;
        WidgetRecorderNotices notices(toaster);
        notices.alert(c.title, c.text);
        const QPointer<AlertView> alert = shownAlert();
        ASSERT_NE(alert, nullptr);
        const Sheet* sheet = Sheet::topSheet(&main);
        ASSERT_NE(sheet, nullptr);
        // Lets the sheet lay out its panel and labels before their geometry is read.
        QApplication::processEvents();
        const QRect panel = sheet->panelGeometry();
        // The sheet's panel has to lie wholly inside the window.
        EXPECT_TRUE(QRect(QPoint(), main.size()).contains(panel));
        for (const QLabel* label : alert->findChildren<QLabel*>()) {
            SCOPED_TRACE(label->text().left(30).toStdString());
            // The label's rectangle mapped into the main window's coordinates, the same space as
            // panelGeometry().
            const QRect onWindow(label->mapTo(&main, QPoint()), label->size());
            EXPECT_TRUE(panel.contains(onWindow)) << "cut off by the panel";
            // A word-wrapped label is only whole when its height is at least what heightForWidth
            // asks for at its current width.
            EXPECT_GE(label->height(), label->heightForWidth(label->width())) << "lines cut off";
        }
        QDir().mkpath(QStringLiteral(LUMIVID_RECORDER_PNG_DIR));
        main.grab().save(QStringLiteral(LUMIVID_RECORDER_PNG_DIR "/recorder-alert-1280x775-%1.png").arg(c.what));
        // Withdrawn and deleted before the next case, so shownAlert() cannot find this case's
        // alert again.
        alert->withdraw();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

}  // namespace
}  // namespace lumivid

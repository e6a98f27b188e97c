// The recorder's alert shows without holding the caller in an event loop of its own.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>

#include "app/recorder/widget_recorder_notices.h"

namespace lumivid {
namespace {

TEST(RecorderAlert, SitsOnTheMainWindowWhenShownAndGoesWhenDismissed) {
    struct Case {
        const char* what;
        bool mainShown;
        Qt::WindowModality modality;
    };
    const Case cases[] = {
        {"main window on screen", true, Qt::WindowModal},
        {"main window hidden", false, Qt::ApplicationModal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget main;
        main.setObjectName(QStringLiteral("main"));
        main.setVisible(c.mainShown);

        WidgetRecorderNotices notices;
        notices.alert(QStringLiteral("Recording couldn’t start"), QStringLiteral("The screen is busy."));
        const QPointer<QMessageBox> box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr) << "no alert on screen once alert() returned";
        EXPECT_EQ(box->text(), QStringLiteral("Recording couldn’t start"));
        EXPECT_EQ(box->informativeText(), QStringLiteral("The screen is busy."));
        EXPECT_EQ(box->parentWidget(), c.mainShown ? &main : nullptr);
        EXPECT_EQ(box->windowModality(), c.modality);

        box->button(QMessageBox::Ok)->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(box.isNull()) << "the dismissed alert stayed behind";
    }
}

}  // namespace
}  // namespace lumivid

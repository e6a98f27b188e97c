#include <QDir>
#include <QPainter>
#include <QTest>

#include "app/library/permission_hero.h"
#include "app/library/permission_sheet.h"
#include "app/library/permission_view.h"
#include "app/theme/dark_button.h"
#include "library_fixtures.h"

namespace lumivid::test {
namespace {

class PermissionSheetTest : public ::testing::Test {
protected:
    PermissionSheet* sheet(std::function<Status()> openSettings) {
        auto* view = new PermissionView(harness.library().screenAccess(), std::move(openSettings));
        auto* made = new PermissionSheet(view, &window_);
        QObject::connect(made, &Sheet::finished, [this] { ++closed; });
        window_.resize(900, 640);
        window_.show();
        made->open();
        return made;
    }

    int closed = 0;

    LibraryHarness harness;
    QWidget window_;
};

TEST_F(PermissionSheetTest, BothStatesAsPictures) {
    harness.access().allowed = false;
    harness.library().screenAccess().refreshScreenAccess();
    PermissionSheet* notAllowed = sheet([] { return success(); });
    QApplication::processEvents();
    EXPECT_EQ(notAllowed->view()->hero()->chipText(), QStringLiteral("REC"));
    EXPECT_EQ(notAllowed->view()->width(), PermissionView::sheetWidth);
    const QImage off = notAllowed->view()->grab().toImage();

    harness.access().allowed = true;
    harness.library().screenAccess().refreshScreenAccess();
    EXPECT_EQ(notAllowed->view()->hero()->chipText(), QStringLiteral("ALLOWED"));
    QTest::qWait(100);
    const QImage on = notAllowed->view()->grab().toImage();

    QImage both(off.width() * 2 + 24, std::max(off.height(), on.height()), QImage::Format_ARGB32_Premultiplied);
    both.fill(Qt::black);
    QPainter painter(&both);
    painter.drawImage(0, 0, off);
    painter.drawImage(off.width() + 24, 0, on);
    painter.end();
    QDir().mkpath(QStringLiteral(LUMIVID_SHOTS_DIR));
    ASSERT_TRUE(both.save(QStringLiteral(LUMIVID_SHOTS_DIR "/permission-sheet.png")));
}

TEST_F(PermissionSheetTest, AskAgainRefreshesAndStaysOpen) {
    harness.access().allowed = false;
    harness.access().allowOnRequest = true;
    harness.library().screenAccess().refreshScreenAccess();
    PermissionSheet* s = sheet({});
    QTest::mouseClick(s->view()->askAgainButton(), Qt::LeftButton);
    EXPECT_EQ(harness.access().requests, 1);
    EXPECT_TRUE(harness.library().screenAccess().hasScreenAccess());
    EXPECT_TRUE(s->view()->hero()->allowed());
    EXPECT_TRUE(s->isVisible());
    EXPECT_EQ(closed, 0);
}

TEST_F(PermissionSheetTest, ClosesOnActivationOnlyOnceAllowed) {
    harness.access().allowed = false;
    harness.library().screenAccess().refreshScreenAccess();
    PermissionSheet* s = sheet({});
    s->view()->applicationActivated();
    EXPECT_TRUE(s->isVisible());
    harness.access().allowed = true;
    s->view()->applicationActivated();
    EXPECT_FALSE(s->isVisible());
    EXPECT_EQ(closed, 1);
}

TEST_F(PermissionSheetTest, EscapeClosesAndReturnOpensTheSettings) {
    int opened = 0;
    PermissionSheet* s = sheet([&] {
        ++opened;
        return success();
    });
    s->view()->setFocus();
    QTest::keyClick(s->view(), Qt::Key_Return);
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(s->isVisible());
    QTest::keyClick(s->view(), Qt::Key_Escape);
    EXPECT_FALSE(s->isVisible());
    EXPECT_EQ(closed, 1);
}

TEST_F(PermissionSheetTest, WithoutAWayToTheSettingsTheButtonIsHidden) {
    PermissionSheet* s = sheet({});
    EXPECT_FALSE(s->view()->openSettingsButton()->isVisible());
    QTest::mouseClick(s->view()->notNowButton(), Qt::LeftButton);
    EXPECT_FALSE(s->isVisible());
}

}  // namespace
}  // namespace lumivid::test

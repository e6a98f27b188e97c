#include <QDir>
#include <QPainter>
#include <QTest>

#include "app/library/permission_hero.h"
#include "app/library/permission_sheet.h"
#include "app/library/permission_view.h"
#include "app/polish/manual_clock.h"
#include "app/theme/dark_button.h"
#include "app/theme/ink.h"
#include "app/theme/tally_light.h"
#include "library_fixtures.h"
#include "widget_support.h"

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

    // Animations (the lit light's breath) move only when a test moves this clock; it outlives
    // the window and the sheet in it.
    ManualClock clock_;
    ScopedAnimationClock animations_{clock_};
    LibraryHarness harness;
    QWidget window_;
};

// The sheet before and after access is given, as the window shows it: the chip's light, drawn
// over the window while lit, is unlit beside "REC" and lit red beside "ALLOWED".
TEST_F(PermissionSheetTest, BothStatesAsPictures) {
    harness.access().allowed = false;
    harness.library().screenAccess().refreshScreenAccess();
    PermissionSheet* notAllowed = sheet([] { return success(); });
    QApplication::processEvents();
    PermissionView* view = notAllowed->view();
    EXPECT_EQ(view->hero()->chipText(), QStringLiteral("REC"));
    EXPECT_EQ(view->width(), PermissionView::sheetWidth);
    const TallyLight* light = view->hero()->findChild<TallyLight*>();
    ASSERT_NE(light, nullptr);
    const QRect shown(view->mapTo(&window_, QPoint(0, 0)), view->size());
    // The light moves with the chip, which fits its word.
    const auto lightCentre = [&] { return light->mapTo(&window_, light->rect().center()) - shown.topLeft(); };
    const QImage off = window_.grab(shown).toImage();
    EXPECT_LE(test::chroma(off.pixelColor(lightCentre())), 24) << "an unlit light";

    harness.access().allowed = true;
    harness.library().screenAccess().refreshScreenAccess();
    EXPECT_EQ(view->hero()->chipText(), QStringLiteral("ALLOWED"));
    // The light breathes on the animation clock, which stands still here: lit at the start of
    // its breath.
    QApplication::processEvents();
    const QImage on = window_.grab(shown).toImage();
    EXPECT_COLOR_NEAR(on.pixelColor(lightCentre()), Ink::tally(), 24);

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

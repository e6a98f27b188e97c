#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include "app/settings/about_tab.h"
#include "app/settings/general_tab.h"
#include "app/settings/path_display.h"
#include "app/settings/path_text.h"
#include "app/settings/settings_store.h"
#include "app/settings/settings_view.h"
#include "app/settings/storage_tab.h"
#include "app/polish/manual_clock.h"
#include "app/theme/numeric_text.h"
#include "settings/fake_settings_context.h"
#include "shell_support.h"

namespace lumivid {
namespace {

using test::FakeSettingsContext;
using test::IsolatedSettings;

class SettingsViewTest : public ::testing::Test {
protected:
    std::unique_ptr<SettingsView> open() {
        auto view = std::make_unique<SettingsView>(context, SettingsStore::shared());
        view->show();
        QApplication::processEvents();
        return view;
    }

    IsolatedSettings settings;
    FakeSettingsContext context;
};

TEST_F(SettingsViewTest, OpeningAndClosingWritesNoKeyAndShowsTheDefaults) {
    auto view = open();
    EXPECT_EQ(view->size(), QSize(560, 470));
    EXPECT_EQ(view->currentTag(), "general");
    EXPECT_EQ(view->general()->frameRate()->currentText(), "60 fps");
    EXPECT_FALSE(view->general()->hevc()->isChecked());
    EXPECT_TRUE(view->general()->countdown()->isChecked());
    EXPECT_EQ(view->general()->canvas()->currentText(), "16:9");
    EXPECT_EQ(view->general()->zoomValue()->text(), "2.0×");
    view->tabs()->setCurrentIndex(view->tabs()->currentIndex());  // same tab again: no change
    view->close();
    view.reset();
    EXPECT_TRUE(IsolatedSettings::keys().isEmpty()) << IsolatedSettings::keys().join(u',').toStdString();
}

TEST_F(SettingsViewTest, EachControlWritesOnlyItsOwnKeyWhenTheUserChangesIt) {
    auto view = open();
    GeneralTab* general = view->general();
    QTest::mouseClick(general->hevc(), Qt::LeftButton);
    EXPECT_EQ(IsolatedSettings::keys(), QStringList{"useHEVC"});
    EXPECT_TRUE(SettingsStore::shared().boolValue(SettingsStore::useHEVC, false));

    QSignalSpy changes(&SettingsStore::shared(), &SettingsStore::changed);
    QTest::mouseClick(general->countdown(), Qt::LeftButton);
    EXPECT_FALSE(SettingsStore::shared().boolValue(SettingsStore::countdown, true));
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.first().first().toString(), "countdown");

    emit general->frameRate()->activated(0);
    EXPECT_EQ(SettingsStore::shared().intValue(SettingsStore::captureFPS, 60), 30);
    emit general->canvas()->activated(general->canvas()->findText("1:1"));
    EXPECT_EQ(SettingsStore::shared().textValue(SettingsStore::defaultAspect, {}), "1:1");
}

TEST_F(SettingsViewTest, ZoomSliderShowsOneDecimalFromEndToEnd) {
    const struct {
        int position;
        const char* shown;
    } cases[] = {{140, "1.4×"}, {300, "3.0×"}, {240, "2.4×"}, {237, "2.4×"}};
    auto view = open();
    QSlider* slider = view->general()->zoom();
    EXPECT_EQ(slider->width(), 150);
    for (const auto& c : cases) {
        slider->setValue(c.position);
        EXPECT_EQ(view->general()->zoomValue()->text(), QString::fromUtf8(c.shown)) << c.position;
        EXPECT_DOUBLE_EQ(SettingsStore::shared().doubleValue(SettingsStore::defaultZoom, 0), c.position / 100.0);
    }
}

// The value beside the slider rolls to a new figure and rests as the figure drawn still.
TEST_F(SettingsViewTest, ZoomValueRollsToTheNewFigure) {
    qputenv("LUMIVID_REDUCED_MOTION", "0");
    ManualClock clock;
    ScopedAnimationClock animations(clock);
    auto view = open();
    NumericText* value = view->general()->zoomValue();
    const struct {
        int position;
        const char* shown;
    } cases[] = {{240, "2.4×"}, {190, "1.9×"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        const QImage before = value->grab().toImage();
        view->general()->zoom()->setValue(c.position);
        EXPECT_TRUE(value->isChanging());
        EXPECT_EQ(value->text(), QString::fromUtf8(c.shown));
        clock.advance(70);
        QApplication::processEvents();
        const QImage partWay = value->grab().toImage();
        if (c.position == 190) test::saveShot(view.get(), "settings-general-zoom-rolling");
        clock.advance(2000);
        EXPECT_FALSE(value->isChanging());
        const QImage after = value->grab().toImage();
        value->showText(QString::fromUtf8(c.shown));
        EXPECT_EQ(value->grab().toImage(), after);
        EXPECT_NE(partWay, before);
        EXPECT_NE(partWay, after);
    }
    qunsetenv("LUMIVID_REDUCED_MOTION");
}

TEST_F(SettingsViewTest, StoredValuesThatMatchNoEntryLeaveThePickerEmptyAndUnchanged) {
    IsolatedSettings::set("captureFPS", 45);
    IsolatedSettings::set("defaultAspect", "21:9");
    auto view = open();
    EXPECT_EQ(view->general()->frameRate()->currentIndex(), -1);
    EXPECT_EQ(view->general()->canvas()->currentIndex(), -1);
    EXPECT_EQ(SettingsStore::shared().intValue(SettingsStore::captureFPS, 0), 45);
    EXPECT_EQ(SettingsStore::shared().textValue(SettingsStore::defaultAspect, {}), "21:9");
}

TEST_F(SettingsViewTest, RemembersTheSelectedTabAcrossOpenings) {
    for (const QString tag : {"storage", "about", "updates", "general"}) {
        {
            auto view = open();
            view->tabs()->setCurrentIndex(int(SettingsView::tags().indexOf(tag)));
            EXPECT_EQ(SettingsStore::shared().textValue(SettingsStore::settingsTab, {}), tag);
        }
        auto reopened = open();
        EXPECT_EQ(reopened->currentTag(), tag);
    }
}

TEST_F(SettingsViewTest, UnknownStoredTabShowsGeneralWithoutRewriting) {
    IsolatedSettings::set("settingsTab", "sharing");
    auto view = open();
    EXPECT_EQ(view->currentTag(), "general");
    EXPECT_EQ(SettingsStore::shared().textValue(SettingsStore::settingsTab, {}), "sharing");
}

TEST(AbbreviatedPath, ReplacesOnlyALeadingHomeFolder) {
    const struct {
        const char* path;
        const char* home;
        const char* shown;
    } cases[] = {
        {"/home/ann/Videos/Lumivid", "/home/ann", "~/Videos/Lumivid"},
        {"/home/ann/Videos/Lumivid", "/home/ann/", "~/Videos/Lumivid"},
        {"/home/ann", "/home/ann", "~"},
        {"/data/home/ann/reels", "/home/ann", "/data/home/ann/reels"},
        {"/home/ann/backup/home/ann/x", "/home/ann", "~/backup/home/ann/x"},
        {"/home/anna/Videos", "/home/ann", "/home/anna/Videos"},
        {"/srv/reels", "/home/ann", "/srv/reels"},
        {"/srv/reels", "/", "/srv/reels"},
        {"/srv/reels", "", "/srv/reels"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(abbreviatedPath(c.path, c.home), QString::fromUtf8(c.shown)) << c.path << " in " << c.home;
    }
}

TEST_F(SettingsViewTest, StorageShowsTheHomeFolderAsALeadingTildeOnly) {
    context.root = QDir::homePath() + "/Videos/Lumivid";
    auto view = open();
    view->tabs()->setCurrentWidget(view->storage());
    EXPECT_EQ(view->storage()->recordingsPath()->shownPath(), "~/Videos/Lumivid");
    EXPECT_EQ(view->storage()->recordingsPath()->toolTip(), context.root);
    EXPECT_EQ(view->storage()->exportsPath()->shownPath(), "~/Videos/Lumivid/Exports");

    context.root = "/srv" + QDir::homePath() + "/reels";
    view->storage()->refresh();
    EXPECT_EQ(view->storage()->recordingsPath()->shownPath(), context.root);
}

TEST_F(SettingsViewTest, ChangingTheExportFolderStoresThePlainPathAndCancelStoresNothing) {
    auto view = open();
    StorageTab* storage = view->storage();
    QTest::mouseClick(storage->changeButton(), Qt::LeftButton);
    EXPECT_FALSE(SettingsStore::shared().contains(SettingsStore::exportFolder));
    EXPECT_EQ(storage->exportsPath()->path(), "/srv/reels/Exports");

    context.chosenFolder = "/srv/out";
    QTest::mouseClick(storage->changeButton(), Qt::LeftButton);
    EXPECT_EQ(SettingsStore::shared().textValue(SettingsStore::exportFolder, {}), "/srv/out");
    EXPECT_EQ(storage->exportsPath()->path(), "/srv/out");
    EXPECT_EQ(context.calls, (QStringList{"choose folder", "choose folder", "export folder stored"}));
}

TEST_F(SettingsViewTest, PermissionRowFollowsTheSharedFlag) {
    auto view = open();
    EXPECT_EQ(view->storage()->accessStatus()->accessibleName(), "Not allowed");
    context.setAccess(true);
    EXPECT_EQ(view->storage()->accessStatus()->accessibleName(), "Allowed");
}

TEST_F(SettingsViewTest, ButtonsReachTheirActions) {
    context.root = "/srv/reels";
    auto view = open();
    QTest::mouseClick(view->storage()->showButton(), Qt::LeftButton);
    QTest::mouseClick(view->storage()->openSettingsButton(), Qt::LeftButton);
    QTest::mouseClick(view->about()->checkForUpdatesButton(), Qt::LeftButton);
    QTest::mouseClick(view->about()->welcomeTourButton(), Qt::LeftButton);
    EXPECT_EQ(context.calls, (QStringList{"show /srv/reels", "open settings", "check for updates", "welcome tour"}));
}

TEST_F(SettingsViewTest, UpdatesTabIsTheKitsSectionWhenThereIsOne) {
    {
        auto view = open();
        EXPECT_NE(qobject_cast<pivora::UpdateSettingsSection*>(view->updates()), nullptr);
    }
    context.withUpdates = false;
    auto view = open();
    ASSERT_NE(view->updates(), nullptr);
    EXPECT_EQ(view->tabs()->indexOf(view->updates()), 3);
    EXPECT_EQ(view->tabs()->tabText(3), "Updates");
}

TEST_F(SettingsViewTest, PicturesOfEveryTab) {
    context.root = QDir::homePath() + "/Videos/Lumivid";
    context.access = true;
    auto view = open();
    for (int i = 0; i < view->tabs()->count(); ++i) {
        view->tabs()->setCurrentIndex(i);
        QApplication::processEvents();
        test::saveShot(view.get(), "settings-" + SettingsView::tags()[i]);
    }
    EXPECT_EQ(view->tabs()->count(), 4);
}

}  // namespace
}  // namespace lumivid

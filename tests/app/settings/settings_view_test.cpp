/*
 * Tests of the settings window, built on a fake context and the fake's own settings store,
 * checking what each tab shows, what the user's changes write and how the window follows values
 * changed elsewhere. Each fixture test opens a SettingsView through open() and drives it with
 * clicks, emitted signals or store writes. It then reads the controls, the store's values,
 * QSignalSpy counts of SettingsStore::changed and the fake's list of recorded calls. Picture tests
 * grab the window as images, save shots and compare pixels: expectPageReadable checks one page,
 * and checkPicturesOfEveryTab walks every tab in one look. Updater cases hang an updater object
 * off the context, which must be cleared before that object goes.
 */
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <tuple>
#include <vector>

#include "app/polish/manual_clock.h"
#include "app/settings/about_tab.h"
#include "app/settings/general_tab.h"
#include "app/settings/path_display.h"
#include "app/settings/path_text.h"
#include "app/settings/settings_store.h"
#include "app/settings/settings_view.h"
#include "app/settings/storage_tab.h"
#include "app/theme/app_look.h"
#include "app/theme/dark_switch_style.h"
#include "app/theme/failure_note.h"
#include "app/theme/ink.h"
#include "app/theme/key_cap.h"
#include "app/theme/numeric_text.h"
#include "app/theme/switch_button.h"
#include "app/theme/tab_look.h"
#include "pivora/updater.h"
#include "settings/desktop_palettes.h"
#include "settings/fake_settings_context.h"
#include "shell_support.h"
#include "support/temp_dir.h"
#include "widget_support.h"

namespace lumivid {
namespace {

using test::FakeSettingsContext;
using test::IsolatedSettings;

// Gives every test its own settings and fake context; settings is declared before context, so it
// is built first and destroyed last, around the store the context holds.
class SettingsViewTest : public ::testing::Test {
protected:
    // The window reads the fake for folders, access and hot key, and the store for preferences;
    // showing it and running pending events lets layout, sizes and first signals settle before a
    // test reads them. Resetting the returned pointer closes and destroys the window.
    std::unique_ptr<SettingsView> open() {
        auto view = std::make_unique<SettingsView>(context, context.store);
        view->show();
        QApplication::processEvents();
        return view;
    }
    // Each tab's picture shows that tab selected in the bar and a page of its own below it, its
    // texts whole and readable and its switches as they are set.
    static void checkPicturesOfEveryTab(SettingsView& view, const QString& look);

    IsolatedSettings settings;
    FakeSettingsContext context;
};

// A window that is only opened and closed must leave the store empty: the defaults shown (60 fps,
// HEVC off, countdown on, 16:9, zoom 2.0) come from each key's default, not from writes.
TEST_F(SettingsViewTest, OpeningAndClosingWritesNoKeyAndShowsTheDefaults) {
    auto view = open();
    EXPECT_EQ(view->size(), QSize(560, 470));
    EXPECT_EQ(view->currentTag(), "general");
    EXPECT_EQ(view->general()->frameRate()->currentText(), "60 fps");
    EXPECT_FALSE(view->general()->hevc()->isChecked());
    EXPECT_TRUE(view->general()->countdown()->isChecked());
    EXPECT_EQ(view->general()->canvas()->currentText(), "16:9");
    EXPECT_EQ(view->general()->zoomValue()->text(), "2.0×");
    // Because no tab change is raised, the stored tab must stay unwritten too.
    view->tabs()->setCurrentIndex(view->tabs()->currentIndex());  // same tab again: no change
    view->close();
    view.reset();
    // Keys are listed after the window is destroyed, so a write made on closing or in the
    // destructor would show here.
    const QStringList keys = IsolatedSettings::keys(context.store);
    EXPECT_TRUE(keys.isEmpty()) << keys.join(u',').toStdString();
}

// Each control is driven as a user drives it, and after each change the store holds that control's
// key and no other.
TEST_F(SettingsViewTest, EachControlWritesOnlyItsOwnKeyWhenTheUserChangesIt) {
    auto view = open();
    GeneralTab* general = view->general();
    QTest::mouseClick(general->hevc(), Qt::LeftButton);
    EXPECT_EQ(IsolatedSettings::keys(context.store), QStringList{"useHEVC"});
    EXPECT_TRUE(context.store.value(SettingsStore::useHEVC));

    // The spy starts after the HEVC click, so its single entry belongs to the countdown switch.
    QSignalSpy changes(&context.store, &SettingsStore::changed);
    QTest::mouseClick(general->countdown(), Qt::LeftButton);
    EXPECT_FALSE(context.store.value(SettingsStore::countdown));
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.first().first().toString(), "countdown");

    // activated is the combo box's signal for a user's pick, so emitting it takes the same path as
    // a choice from the list; entry 0 of the frame rate list stores 30.
    emit general->frameRate()->activated(0);
    EXPECT_EQ(context.store.value(SettingsStore::captureFPS), 30);
    emit general->canvas()->activated(general->canvas()->findText("1:1"));
    EXPECT_EQ(context.store.value(SettingsStore::defaultAspect), "1:1");
}

// Another part of the application writing a key while the window is open: the control shows the
// new value at once and the window writes nothing back (a zoom level between two slider steps
// stays as it was stored).
TEST_F(SettingsViewTest, ControlsFollowAKeyWrittenElsewhereWithoutWritingItBack) {
    // Each case writes one key straight to the store and then reads the control back.
    auto view = open();
    GeneralTab* general = view->general();
    SettingsStore& store = context.store;
    const struct {
        const char* what;
        std::function<void()> write;
        std::function<QString()> shown;
        QString expected;
    } cases[] = {
        {"frame rate", [&] { store.setValue(SettingsStore::captureFPS, 30); },
         [&] { return general->frameRate()->currentText(); }, "30 fps"},
        {"HEVC", [&] { store.setValue(SettingsStore::useHEVC, true); },
         [&] { return QString::number(general->hevc()->isChecked()); }, "1"},
        {"countdown", [&] { store.setValue(SettingsStore::countdown, false); },
         [&] { return QString::number(general->countdown()->isChecked()); }, "0"},
        {"canvas", [&] { store.setValue(SettingsStore::defaultAspect, "9:16"); },
         [&] { return general->canvas()->currentText(); }, "9:16"},
        {"zoom", [&] { store.setValue(SettingsStore::defaultZoom, 2.437); },
         [&] { return QString::number(general->zoom()->value()) + " " + general->zoomValue()->text(); }, "244 2.4×"},
        {"zoom beyond the slider", [&] { store.setValue(SettingsStore::defaultZoom, 5.0); },
         [&] { return QString::number(general->zoom()->value()) + " " + general->zoomValue()->text(); }, "300 5.0×"},
    };
    // Exactly one changed signal per case, the store's own: a second would mean the control
    // answered its update by writing its value again. Zoom cases: 2.437 puts the slider at 244 and
    // the label at 2.4×; 5.0 lies past the slider's end, which stops at 300, yet the label still
    // says 5.0×.
    for (const auto& c : cases) {
        QSignalSpy writes(&store, &SettingsStore::changed);
        c.write();
        EXPECT_EQ(c.shown(), c.expected) << c.what;
        EXPECT_EQ(writes.count(), 1) << c.what << ": written back";
    }
    // The slider held at its end must not have stored 3.0 over the 5.0 that was written.
    EXPECT_DOUBLE_EQ(store.value(SettingsStore::defaultZoom), 5.0);
}

// Slider positions are hundredths of the zoom: position 237 stores 2.37 and shows 2.4×, rounded to
// one decimal; 140 stores 1.4.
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
        // Each slider move writes position / 100 at once, with no rounding to the figure shown
        // beside it.
        EXPECT_DOUBLE_EQ(context.store.value(SettingsStore::defaultZoom), c.position / 100.0);
    }
}

// The value beside the slider rolls to a new figure and rests as the figure drawn still.
TEST_F(SettingsViewTest, ZoomValueRollsToTheNewFigure) {
    // Motion is asked for explicitly and the animation clock is manual, so the roll advances only
    // when the test moves the clock.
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
        // text() names the target figure at once, while the drawing is still rolling toward it.
        EXPECT_EQ(value->text(), QString::fromUtf8(c.shown));
        // Part way through the roll the picture must differ from both the old figure and the
        // resting one; after the long advance the roll is over.
        clock.advance(70);
        QApplication::processEvents();
        const QImage partWay = value->grab().toImage();
        if (c.position == 190) test::saveShot(view.get(), "settings-general-zoom-rolling");
        clock.advance(2000);
        EXPECT_FALSE(value->isChanging());
        const QImage after = value->grab().toImage();
        // Drawing the same text still, with no roll, must give exactly the picture the roll came
        // to rest on.
        value->showText(QString::fromUtf8(c.shown));
        EXPECT_EQ(value->grab().toImage(), after);
        EXPECT_NE(partWay, before);
        EXPECT_NE(partWay, after);
    }
    // The variable is removed so later tests run with the environment as they found it.
    qunsetenv("LUMIVID_REDUCED_MOTION");
}

// Raw values that no picker entry offers, 45 fps and 21:9, leave both pickers with no selection
// (index -1), and opening the window does not replace them with an entry's value.
TEST_F(SettingsViewTest, StoredValuesThatMatchNoEntryLeaveThePickerEmptyAndUnchanged) {
    IsolatedSettings::set(context.store, "captureFPS", 45);
    IsolatedSettings::set(context.store, "defaultAspect", "21:9");
    auto view = open();
    EXPECT_EQ(view->general()->frameRate()->currentIndex(), -1);
    EXPECT_EQ(view->general()->canvas()->currentIndex(), -1);
    EXPECT_EQ(context.store.value(SettingsStore::captureFPS), 45);
    EXPECT_EQ(context.store.value(SettingsStore::defaultAspect), "21:9");
}

// Each tag is chosen in a window destroyed at the end of the inner block, then a new window must
// open on it; tags() lists the tags in tab order, so a tag's position is its tab's index.
TEST_F(SettingsViewTest, RemembersTheSelectedTabAcrossOpenings) {
    for (const QString tag : {"storage", "about", "updates", "general"}) {
        {
            auto view = open();
            view->tabs()->setCurrentIndex(int(SettingsView::tags().indexOf(tag)));
            EXPECT_EQ(context.store.value(SettingsStore::settingsTab), tag);
        }
        auto reopened = open();
        EXPECT_EQ(reopened->currentTag(), tag);
    }
}

// A stored tab written while the window is open switches the shown tab at once.
TEST_F(SettingsViewTest, AnOpenWindowShowsTheTabWrittenElsewhere) {
    auto view = open();
    for (const QString tag : {"about", "storage", "general"}) {
        context.store.setValue(SettingsStore::settingsTab, tag);
        EXPECT_EQ(view->currentTag(), tag);
    }
    // A tag that names no tab leaves the tab shown and the stored text as they are.
    context.store.setValue(SettingsStore::settingsTab, QStringLiteral("sharing"));
    // After the loop General is shown; the unknown "sharing" neither moves it nor is corrected in
    // the store.
    EXPECT_EQ(view->currentTag(), "general");
    EXPECT_EQ(context.store.value(SettingsStore::settingsTab), "sharing");
}

// The same rule holds at opening: an unknown stored tag falls back to General and the stored text
// stays "sharing".
TEST_F(SettingsViewTest, UnknownStoredTabShowsGeneralWithoutRewriting) {
    IsolatedSettings::set(context.store, "settingsTab", "sharing");
    auto view = open();
    EXPECT_EQ(view->currentTag(), "general");
    EXPECT_EQ(context.store.value(SettingsStore::settingsTab), "sharing");
}

// The home folder is replaced only at the start and only on a whole folder boundary. A trailing
// slash on home is ignored and home itself becomes "~". A longer name sharing the prefix stays as
// is, a later repeat of home is kept, and a root or empty home changes nothing.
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

// With the library under the real home folder both paths show "~". The tool tip keeps the full
// path, and the exports path is the root plus /Exports because no export folder is stored.
TEST_F(SettingsViewTest, StorageShowsTheHomeFolderAsALeadingTildeOnly) {
    context.root = QDir::homePath() + "/Videos/Lumivid";
    auto view = open();
    view->tabs()->setCurrentWidget(view->storage());
    EXPECT_EQ(view->storage()->recordingsPath()->shownPath(), "~/Videos/Lumivid");
    EXPECT_EQ(view->storage()->recordingsPath()->toolTip(), context.root);
    EXPECT_EQ(view->storage()->exportsPath()->shownPath(), "~/Videos/Lumivid/Exports");

    // Home appears here only after "/srv", so refresh() re-reads the root and shows it in full.
    context.root = "/srv" + QDir::homePath() + "/reels";
    view->storage()->refresh();
    EXPECT_EQ(view->storage()->recordingsPath()->shownPath(), context.root);
}

// With no chosenFolder the fake never calls back, so the first click acts as a cancel that stores
// nothing. Once a folder is set the fake answers during the click, the plain path is stored and
// the context is told, giving the three recorded calls in this order.
TEST_F(SettingsViewTest, ChangingTheExportFolderStoresThePlainPathAndCancelStoresNothing) {
    auto view = open();
    StorageTab* storage = view->storage();
    QTest::mouseClick(storage->changeButton(), Qt::LeftButton);
    EXPECT_FALSE(context.store.contains(SettingsStore::exportFolder));
    EXPECT_EQ(storage->exportsPath()->path(), "/srv/reels/Exports");

    context.chosenFolder = "/srv/out";
    QTest::mouseClick(storage->changeButton(), Qt::LeftButton);
    EXPECT_EQ(context.store.value(SettingsStore::exportFolder), "/srv/out");
    EXPECT_EQ(storage->exportsPath()->path(), "/srv/out");
    EXPECT_EQ(context.calls, (QStringList{"choose folder", "choose folder", "export folder stored"}));
}

// setAccess emits screenAccessChanged, and the open row follows it without the window being
// reopened.
TEST_F(SettingsViewTest, PermissionRowFollowsTheSharedFlag) {
    auto view = open();
    EXPECT_EQ(view->storage()->accessStatus()->accessibleName(), "Not allowed");
    context.setAccess(true);
    EXPECT_EQ(view->storage()->accessStatus()->accessibleName(), "Allowed");
}

// The hot key row shows the key the desktop bound, as it changes while the window is open, and
// says where none is; its line names the command every desktop can bind.
TEST_F(SettingsViewTest, HotKeyRowShowsWhatTheDesktopBound) {
    using State = HotKeyBinding::State;
    // For each binding exactly one of the key cap and the note is visible. A bound key shows in
    // the cap, while a binding with no keys, one still asking, a refused one and a
    // default-constructed one each show their note.
    const struct {
        HotKeyBinding binding;
        const char* keys;  // in the key cap, or none
        const char* note;  // where there is no key to show
    } cases[] = {
        {{State::bound, "Ctrl+Alt+R", {}}, "Ctrl+Alt+R", nullptr},
        {{State::bound, "Super+F9", {}}, "Super+F9", nullptr},
        {{State::bound, {}, {}}, nullptr, "Set in your desktop’s settings"},
        {{State::asking, {}, {}}, nullptr, "Waiting for the desktop…"},
        {{State::refused, {}, "This desktop does not offer global shortcuts to applications."}, nullptr, "Not set"},
        {{}, nullptr, "Not set"},
    };
    auto view = open();
    GeneralTab* general = view->general();
    for (const auto& c : cases) {
        context.setHotKey(c.binding);
        SCOPED_TRACE(c.keys != nullptr ? c.keys : c.note);
        EXPECT_EQ(general->hotKeyCap()->isVisible(), c.keys != nullptr);
        EXPECT_EQ(general->hotKeyNote()->isVisible(), c.note != nullptr);
        if (c.keys != nullptr) {
            EXPECT_EQ(general->hotKeyCap()->shownKeys(), c.keys);
        } else {
            EXPECT_EQ(general->hotKeyNote()->text(), c.note);
        }
    }
    // Every label is searched, since the command may sit in any of the tab's texts.
    bool namesTheCommand = false;
    for (const QLabel* label : general->findChildren<QLabel*>())
        namesTheCommand = namesTheCommand || label->text().contains("lumivid --toggle-recording");
    EXPECT_TRUE(namesTheCommand);
}

// Each button reaches its action; in a build that cannot check for updates (no feed) "Check for
// Updates…" is off, and the About tab says why under it.
TEST_F(SettingsViewTest, ButtonsReachTheirActions) {
    // The two builds differ only in the updater's feed; without one the check button is disabled,
    // so its click records nothing and a note appears under it.
    const struct {
        const char* build;
        QString feed;
        QStringList calls;
    } cases[] = {
        {"with a feed", QStringLiteral("https://updates.lumivid.invalid/feed.json"),
         {"show /srv/reels", "open settings", "check for updates", "welcome tour"}},
        {"without a feed", QString(), {"show /srv/reels", "open settings", "welcome tour"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.build);
        // The context is shared by both cases, so its recorded calls and root are reset each time.
        context.calls.clear();
        context.root = "/srv/reels";
        test::TempDir kit;
        pivora::UpdaterSetup setup;
        setup.appInfo.name = QStringLiteral("Lumivid");
        setup.appInfo.version = QStringLiteral("1.0");
        setup.appInfo.updateFeed = c.feed;
        // The updater kit keeps its own state in an ini file inside the case's temporary folder.
        setup.settings = std::make_shared<QSettings>(QString::fromStdString((kit.path() / "kit.ini").string()),
                                                     QSettings::IniFormat);
        pivora::Updater updater(std::move(setup));
        // The context hands this stack updater to the view, so the view is destroyed and the
        // pointer cleared before the loop body ends and the updater goes.
        context.shownUpdater = &updater;
        auto view = open();
        // Show records the library root, "show /srv/reels", as the folder it asked for.
        QTest::mouseClick(view->storage()->showButton(), Qt::LeftButton);
        QTest::mouseClick(view->storage()->openSettingsButton(), Qt::LeftButton);
        QTest::mouseClick(view->about()->checkForUpdatesButton(), Qt::LeftButton);
        QTest::mouseClick(view->about()->welcomeTourButton(), Qt::LeftButton);
        EXPECT_EQ(context.calls, c.calls);
        EXPECT_EQ(view->about()->checkForUpdatesButton()->isEnabled(), !c.feed.isEmpty());
        EXPECT_EQ(view->about()->updatesNote() != nullptr, c.feed.isEmpty());
        if (QLabel* note = view->about()->updatesNote()) {
            EXPECT_EQ(note->text(), QStringLiteral("This build of Lumivid can’t check for updates."));
            // The note sits on the About tab, so it can be visible only once that tab is shown and
            // events have run.
            view->tabs()->setCurrentWidget(view->about());
            QApplication::processEvents();
            EXPECT_TRUE(note->isVisible());
            test::saveShot(view.get(), "settings-about-no-feed");
        }
        view.reset();
        context.shownUpdater = nullptr;
    }
}

// Storage offers "Open Settings" only where the desktop has a page that grants screen recording:
// on X11 there is none, and the row says only whether recording is allowed.
TEST_F(SettingsViewTest, OpenSettingsOnlyWhereTheDesktopHasAPageForIt) {
    // Without a settings page the button is hidden whatever the access flag says; shots are saved
    // for the X11 and Wayland pages.
    const struct {
        const char* session;
        bool page;
        bool access;
        const char* shot;
    } cases[] = {
        {"X11", false, true, "settings-storage-x11"},
        {"X11, the check failed", false, false, nullptr},
        {"Wayland", true, false, "settings-storage-wayland"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.session);
        context.desktopSettings = c.page;
        context.access = c.access;
        auto view = open();
        view->tabs()->setCurrentWidget(view->storage());
        QApplication::processEvents();
        EXPECT_EQ(view->storage()->openSettingsButton()->isVisible(), c.page);
        if (c.shot) test::saveShot(view.get(), c.shot);
    }
    // Puts the fake's page flag back to its default.
    context.desktopSettings = true;
}

// "Show" says under the buttons when nothing on the desktop opened the folder, once the desktop
// has answered; a later success takes the note away.
TEST_F(SettingsViewTest, ShowSaysWhenNothingOpensTheFolder) {
    // The fake reports the outcome of Show through a queued call, so the note changes only once
    // the event loop runs, which qWaitFor does. The success case comes second and must hide the
    // note the failure left.
    auto view = open();
    const struct {
        const char* what;
        std::optional<Error> failure;
        const char* note;  // null: hidden
    } cases[] = {
        {"nothing opens folders",
         Error{ErrorDomain::platform, "No program to open folders is installed.", "xdg-open exited with 3"},
         "No program to open folders is installed."},
        {"the folder opened", std::nullopt, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        context.showFolderFailure = c.failure;
        QTest::mouseClick(view->storage()->showButton(), Qt::LeftButton);
        FailureNote* note = view->storage()->failureNote();
        ASSERT_TRUE(QTest::qWaitFor([&] { return note->isHidden() == (c.note == nullptr); }, 5000));
        if (c.note != nullptr) {
            EXPECT_EQ(note->text(), QString::fromUtf8(c.note));
        }
    }
}

// Updates keeps index 3 and its title with or without an updater; only the inner updates tab is
// absent when the context offers none.
TEST_F(SettingsViewTest, UpdatesTabStandsInItsPlaceWithOrWithoutAnUpdater) {
    for (const bool withUpdates : {true, false}) {
        context.withUpdates = withUpdates;
        auto view = open();
        ASSERT_NE(view->updates(), nullptr);
        EXPECT_EQ(view->updatesTab() != nullptr, withUpdates);
        EXPECT_EQ(view->tabs()->indexOf(view->updates()), 3);
        EXPECT_EQ(view->tabs()->tabText(3), "Updates");
    }
}

// The window as it opens on a light desktop and on a dark one: the palette the application makes
// of the desktop's.
TEST_F(SettingsViewTest, PicturesOfEveryTabInBothLooks) {
    // A library under the home folder and granted access give the Storage page its tilde path and
    // allowed state in the shots.
    context.root = QDir::homePath() + "/Videos/Lumivid";
    context.access = true;
    // The updates of a build that can check for them, as a release's (the tab of one that cannot
    // is SettingsWindowTest's).
    test::TempDir kit;
    pivora::UpdaterSetup setup;
    setup.appInfo.name = QStringLiteral("Lumivid");
    setup.appInfo.version = QStringLiteral("1.0");
    setup.appInfo.updateFeed = QStringLiteral("https://updates.lumivid.invalid/feed.json");
    setup.settings = std::make_shared<QSettings>(QString::fromStdString((kit.path() / "kit.ini").string()),
                                                 QSettings::IniFormat);
    pivora::Updater updater(std::move(setup));
    context.shownUpdater = &updater;
    // Each look builds a fresh window and gives it the application palette made from that desktop
    // palette.
    for (const auto& [look, palette] :
         {std::pair{"light", test::lightDesktopPalette()}, std::pair{"dark", test::darkDesktopPalette()}}) {
        SCOPED_TRACE(look);
        auto view = open();
        view->setPalette(AppLook::paletteFor(palette));
        checkPicturesOfEveryTab(*view, look);
    }
    context.shownUpdater = nullptr;
}

// The tabs in either look: centred over the page, each symbol above its title, the chosen tab on
// a plate of the look's own accent, a faint plate under the pointer and nothing drawn around the
// others (no bevel, no frame).
TEST_F(SettingsViewTest, TabsWearTheAccentOfTheLookAndAnswerThePointer) {
    // The checks run with the Storage tab chosen, in each look, on colours taken from grabs of the
    // whole window.
    for (const auto& [look, appearance, desktop] : {std::tuple{"light", Appearance::light, test::lightDesktopPalette()},
                                                    std::tuple{"dark", Appearance::dark, test::darkDesktopPalette()}}) {
        SCOPED_TRACE(look);
        auto view = open();
        view->setPalette(AppLook::paletteFor(desktop));
        view->tabs()->setCurrentWidget(view->storage());
        QApplication::processEvents();
        QTabBar* bar = view->tabs()->tabBar();
        const QColor window = view->palette().color(QPalette::Window);
        const QPoint origin = bar->mapTo(view.get(), QPoint(0, 0));
        // The bar's centre must lie within one pixel of the window's centre.
        EXPECT_NEAR(origin.x() + bar->width() / 2, view->width() / 2, 1) << "centred";
        // Each tab is at least as tall as its icon plus one line of text, the room a symbol above
        // a title needs.
        for (int i = 0; i < bar->count(); ++i)
            EXPECT_GE(bar->tabRect(i).height(), bar->iconSize().height() + bar->fontMetrics().height()) << i;

        // Inside each tab, left of its symbol and title.
        const auto plateOf = [&](int index) {
            // The sample is taken 6 pixels inside the tab's left edge, at its middle height.
            const QRect tab = bar->tabRect(index).translated(origin);
            return view->grab().toImage().pixelColor(tab.left() + 6, tab.center().y());
        };
        const int chosen = view->tabs()->currentIndex();
        // The expected plate is the look's accent at the plate's opacity laid over the window
        // colour, matched with a tolerance of 3.
        const QColor tint =
            test::over(test::withAlpha(Ink::adaptiveAccent(appearance), TabLook::chosenPlateOpacity), window);
        EXPECT_COLOR_NEAR(plateOf(chosen), tint, 3);
        for (int i = 0; i < bar->count(); ++i) {
            if (i != chosen) {
                // A tab at rest must show the window colour exactly.
                EXPECT_COLOR_NEAR(plateOf(i), window, 0) << "tab " << i << " at rest";
            }
        }
        // Between two tabs at rest, and along the bar's foot: the window, not a bevel's line.
        const QImage picture = view->grab().toImage();
        const QRect general = bar->tabRect(0).translated(origin);
        // The first tab's right edge column, top to bottom, must be the window colour exactly.
        for (int y = general.top(); y <= general.bottom(); ++y)
            EXPECT_COLOR_NEAR(picture.pixelColor(general.right(), y), window, 0) << "edge at " << y;

        // The tab after the chosen one, wrapping to 0 after the last, is hovered; its plate must
        // differ by more than 4 from both the window and the chosen plate.
        const int other = (chosen + 1) % bar->count();
        QTest::mouseMove(bar, bar->tabRect(other).center());
        QApplication::processEvents();
        const QColor hovered = plateOf(other);
        EXPECT_GT(test::colorDistance(hovered, window), 4) << "a plate under the pointer";
        EXPECT_GT(test::colorDistance(hovered, tint), 4) << "not the chosen tab's";
        test::saveShot(view.get(), QStringLiteral("settings-tabs-hovered-") + look);
        // The pointer is moved off the bar so the next look starts with no tab hovered.
        QTest::mouseMove(view.get(), QPoint(view->width() / 2, view->height() - 8));
    }
}

// What the user must find on a page: every text and button whole, inside the window, the texts
// readable against what lies behind them in either look; every switch's knob on the side of its
// state.
void expectPageReadable(SettingsView& view, QWidget& page, const QImage& picture) {
    // Only labels visible within the window and holding text are counted; a page where none
    // qualify fails.
    int texts = 0;
    for (QLabel* label : page.findChildren<QLabel*>()) {
        if (!label->isVisibleTo(&view) || label->text().isEmpty()) continue;
        ++texts;
        SCOPED_TRACE(label->text().toStdString());
        const QRect box(label->mapTo(&view, QPoint(0, 0)), label->size());
        EXPECT_TRUE(view.rect().contains(box)) << "inside the window";
        // A wrapped label needs its full height at its width; a single-line one needs its hint
        // width.
        if (label->wordWrap()) {
            EXPECT_LE(label->heightForWidth(label->width()), label->height()) << "every line shown";
        } else {
            EXPECT_LE(label->sizeHint().width(), label->width()) << "the whole text shown";
        }
        // The corner of the label's box is what lies behind its text.
        const QColor behind = picture.pixelColor(box.topLeft());
        int strongest = 0;
        for (int y = box.top(); y <= box.bottom(); ++y) {
            for (int x = box.left(); x <= box.right(); ++x)
                strongest = std::max(strongest, test::colorDistance(picture.pixelColor(x, y), behind));
        }
        EXPECT_GT(strongest, 80) << "readable against " << behind.name().toStdString();
    }
    EXPECT_GT(texts, 0) << "a page without text";
    // Each visible button must lie inside the window and be at least as wide as its title needs.
    for (QPushButton* button : page.findChildren<QPushButton*>()) {
        if (!button->isVisibleTo(&view)) continue;
        SCOPED_TRACE(button->text().toStdString());
        EXPECT_TRUE(view.rect().contains(QRect(button->mapTo(&view, QPoint(0, 0)), button->size())));
        EXPECT_LE(button->sizeHint().width(), button->width()) << "the whole title shown";
    }
    for (SwitchButton* control : page.findChildren<SwitchButton*>()) {
        if (!control->isVisibleTo(&view)) continue;
        SCOPED_TRACE(control->accessibleName().toStdString());
        // The knob's place for each state comes from the style's own geometry on the switch's
        // track, mapped into the window's picture.
        const QRectF track = control->trackRect();
        const auto knobAt = [&](bool on) {
            const QPointF centre = DarkSwitchStyle::knobRect(track, on ? 1.0 : 0.0).center();
            return picture.pixelColor(control->mapTo(&view, centre.toPoint()));
        };
        // The knob is white; the end it left shows the capsule.
        EXPECT_GT(knobAt(control->isChecked()).lightness(), 240);
        EXPECT_LT(knobAt(!control->isChecked()).lightness(), 230);
    }
}

// Selects each tab in order, saves its shot as settings-<tag>-<look>, grabs the window and checks
// that page; the grabs are then compared across tabs.
void SettingsViewTest::checkPicturesOfEveryTab(SettingsView& window, const QString& look) {
    SettingsView* view = &window;
    QTabBar* bar = view->tabs()->tabBar();
    std::vector<QImage> pictures;
    for (int i = 0; i < view->tabs()->count(); ++i) {
        view->tabs()->setCurrentIndex(i);
        QApplication::processEvents();
        test::saveShot(view, "settings-" + SettingsView::tags()[i] + "-" + look);
        pictures.push_back(view->grab().toImage());
        SCOPED_TRACE(SettingsView::tags()[i].toStdString());
        expectPageReadable(*view, *view->tabs()->widget(i), pictures.back());
    }
    // Every comparison below pairs a picture with another, so at least two tabs are needed.
    ASSERT_GT(pictures.size(), 1u);

    // The distance between two pixels is the largest difference in any one colour channel; for
    // example, (10,20,30) against (15,20,0) gives 30.
    const auto distance = [](QRgb a, QRgb b) {
        return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
    };
    const QPoint barOrigin = bar->mapTo(view, QPoint(0, 0));
    // The page area starts 4 pixels below the tab bar.
    const int pageTop = barOrigin.y() + bar->height() + 4;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        SCOPED_TRACE(SettingsView::tags()[int(i)].toStdString());
        // Inside the tab, left of its symbol and label: the selected tab's plate against the same
        // place in a picture where another tab is selected.
        const QRect tab = bar->tabRect(int(i)).translated(barOrigin);
        const QPoint plate(tab.left() + 4, tab.center().y());
        // The next tab's picture, wrapping from the last to the first, has another tab selected,
        // so this tab's plate spot must differ there by more than 8.
        const QImage& other = pictures[(i + 1) % pictures.size()];
        EXPECT_GT(distance(pictures[i].pixel(plate), other.pixel(plate)), 8) << "shown selected";
        // Below the bar: text and controls, not an empty page in the page's own colour.
        const QRgb paper = pictures[i].pixel(pictures[i].width() / 2, pictures[i].height() - 20);
        int marked = 0;
        for (int y = pageTop; y < pictures[i].height(); ++y) {
            for (int x = 0; x < pictures[i].width(); ++x) marked += distance(pictures[i].pixel(x, y), paper) > 40;
        }
        EXPECT_GT(marked, 3000) << "a page with something on it";
        // Every pair of pages must differ in over 1000 pixels below the bar, so no two tabs show
        // the same page.
        for (std::size_t j = i + 1; j < pictures.size(); ++j) {
            int differing = 0;
            for (int y = pageTop; y < pictures[i].height(); ++y) {
                for (int x = 0; x < pictures[i].width(); ++x)
                    differing += pictures[i].pixel(x, y) != pictures[j].pixel(x, y);
            }
            EXPECT_GT(differing, 1000) << "a page of its own against " << SettingsView::tags()[int(j)].toStdString();
        }
    }
}

}  // namespace
}  // namespace lumivid

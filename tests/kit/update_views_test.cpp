/*
 * Checks how the update window and the updates settings section show each phase of the updater,
 * driven through a test fixture that serves feeds and archives from a local HTTPS server. Each
 * test builds one Updater and points an armed UpdateView and an UpdateSettingsSection at it. It
 * then publishes a feed, starts a check and calls settle() to wait for the outcome before reading
 * titles, labels, button texts and the section's status line. Small helpers find only the widgets
 * visible in a view. Along the way each state is grabbed as a PNG so a person can review the look.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "pivora/brand_store.h"
#include "pivora/kit_button.h"
#include "pivora/kit_progress_bar.h"
#include "pivora/kit_spinner.h"
#include "pivora/update_settings_section.h"
#include "pivora/update_view.h"
#include "pivora/updater.h"
#include "pivora/window_host.h"
#include "update_fixture.h"

namespace pivora {
namespace {

using Kind = Updater::Phase::Kind;

// Collects the visible button captions in child order, so tests can compare them to an expected
// list such as {"Later", "Download & Install"}.
QStringList buttonTexts(const QWidget* view) {
    QStringList texts;
    for (const auto* button : view->findChildren<QPushButton*>()) {
        // "&&" shows a single "&" on a button.
        if (button->isVisibleTo(const_cast<QWidget*>(view))) texts.append(button->text().replace("&&", "&"));
    }
    return texts;
}

// The keyboard goes to `window`, as when the user works in it: the announcing window the
// automatic check opened beside it must not keep it.
void activate(QWidget* window) {
    // Activation is asked for and then awaited, because window activation is asynchronous and a
    // key click sent before it lands could go elsewhere.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
}

// Assumes every view has a QLabel named "title"; a view without one would dereference null here.
QString titleOf(const QWidget* view) { return view->findChild<QLabel*>("title")->text(); }

// Empty labels are skipped so that spacer or image labels don't show up in the text list.
QStringList labelTexts(const QWidget* view) {
    QStringList texts;
    for (const auto* label : view->findChildren<QLabel*>()) {
        if (label->isVisibleTo(const_cast<QWidget*>(view)) && !label->text().isEmpty()) texts.append(label->text());
    }
    return texts;
}

// Which of the window's buttons, left to right, are drawn as its main action.
std::vector<bool> prominence(const QWidget* view) {
    // Only visible buttons count, because views keep buttons of other states hidden rather than
    // deleted.
    std::vector<QPushButton*> buttons;
    for (auto* button : view->findChildren<QPushButton*>()) {
        if (button->isVisibleTo(const_cast<QWidget*>(view))) buttons.push_back(button);
    }
    // Sorting by x gives left-to-right order, so {false, true} means the rightmost button is the
    // prominent one.
    std::sort(buttons.begin(), buttons.end(), [](auto* a, auto* b) { return a->x() < b->x(); });
    std::vector<bool> prominent;
    for (auto* button : buttons) {
        auto* drawn = qobject_cast<KitButton*>(button);
        // A plain QPushButton fails the test here and is recorded as not prominent, so the vector
        // still has one entry per button.
        EXPECT_NE(drawn, nullptr) << button->text().toStdString() << " is a stock button";
        prominent.push_back(drawn != nullptr && drawn->isProminent());
    }
    return prominent;
}

// Pictures of each state land in the build folder for a person to look at.
void picture(QWidget* widget, const QString& name) {
    // KIT_TEST_PICTURES is a build-time folder path; mkpath creates it on first use and does
    // nothing if it exists.
    QDir().mkpath(KIT_TEST_PICTURES);
    // adjustSize gives the grab the widget's natural height, since only the view's width is fixed.
    widget->adjustSize();
    widget->grab().save(QString(KIT_TEST_PICTURES) + "/" + name + ".png");
}

// An application icon for the pictures: a plain brand-coloured disc.
QIcon discIcon() {
    QPixmap pixmap(128, 128);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(255, 94, 58));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(pixmap.rect().adjusted(8, 8, -8, -8));
    return QIcon(pixmap);
}

class UpdateViewsTest : public ::testing::Test {
protected:
    // The window icon is set first, so the views built below already pick up the disc in their
    // pictures.
    void SetUp() override {
        QApplication::setWindowIcon(discIcon());
        auto setup = fixture.setup();
        // Instead of ending the process, terminate only counts calls, so tests can check that
        // "Restart Now" asked to quit by reading quits.
        setup.terminate = [this] { ++quits; };
        updater = std::make_unique<Updater>(setup);
        view = std::make_unique<UpdateView>(*updater);
        // Stands for the window the user opened: Return answers it.
        view->arm();
        // A fixed width keeps the pictures and the progress bar's measured width repeatable.
        view->setFixedWidth(420);
        view->show();
        // Built with no parent, so the section is a top-level window of its own beside the view.
        section = std::make_unique<UpdateSettingsSection>(*updater, nullptr);
        section->show();
    }
    // Closes the host window an automatic or user check may have opened, so it can't leak into the
    // next test.
    void TearDown() override { WindowHost::close("update"); }

    void settle() {
        // Fails the test if the updater doesn't reach a resting phase; the event pass afterwards
        // lets the views repaint for the phase they were told about.
        ASSERT_TRUE(test::UpdateFixture::settle(*updater));
        QApplication::processEvents();
    }

    test::UpdateFixture fixture;
    std::unique_ptr<Updater> updater;
    std::unique_ptr<UpdateView> view;
    std::unique_ptr<UpdateSettingsSection> section;
    int quits = 0;
};

TEST_F(UpdateViewsTest, IdleShowsNoSpinnerAndTheVersion) {
    EXPECT_EQ(titleOf(view.get()), "Lumivid 1.0");
    // In the idle phase no progress bar of any kind may be a child of the view.
    EXPECT_EQ(view->findChild<QProgressBar*>(), nullptr) << "nothing runs, so nothing spins";
    EXPECT_EQ(buttonTexts(view.get()), QStringList{"OK"});
    // The section's status stays empty until a check has run in this process.
    EXPECT_EQ(section->statusText(), "") << "no check in this run";
    picture(view.get(), "update-idle");
    picture(section.get(), "updates-section-idle");
}

TEST_F(UpdateViewsTest, CheckingAndUpToDate) {
    // A feed naming the version already running, so the check should end up to date.
    fixture.publish(UpdateFeed{"1.0", fixture.server.url("/download"), {}, {}, {}});
    updater->check(false);
    QApplication::processEvents();
    EXPECT_EQ(titleOf(view.get()), "Checking for updates…");
    EXPECT_NE(view->findChild<KitSpinner*>("spinner"), nullptr) << "the kit's own, not the stock busy bar";
    EXPECT_EQ(section->statusText(), "Checking…");
    picture(view.get(), "update-checking");
    settle();
    EXPECT_EQ(titleOf(view.get()), "You’re up to date");
    EXPECT_TRUE(labelTexts(view.get()).contains("Lumivid 1.0 is the newest version."));
    EXPECT_EQ(buttonTexts(view.get()), QStringList{"OK"});
    EXPECT_EQ(section->statusText(), "You’re up to date.");
    picture(view.get(), "update-up-to-date");
    picture(section.get(), "updates-section-up-to-date");
}

TEST_F(UpdateViewsTest, AvailableOffersTheDownloadOrThePage) {
    // With automatic downloads off, a newer version stops at "available" and the view offers the
    // download as a choice.
    updater->setAutomaticallyDownloads(false);
    const UpdateFeed feed = fixture.feedFor("1.1", fixture.archiveOf(fixture.release("1.1")));
    fixture.publish(feed);
    updater->check(false);
    settle();
    EXPECT_EQ(titleOf(view.get()), "Lumivid 1.1 is available");
    EXPECT_TRUE(labelTexts(view.get()).contains("Sharper zoom and a quieter export."));
    EXPECT_EQ(buttonTexts(view.get()), (QStringList{"Later", "Download & Install"}));
    EXPECT_EQ(section->statusText(), "Version 1.1 is available.");
    EXPECT_FALSE(section->findChild<QCheckBox*>("automatic")->isChecked());
    picture(view.get(), "update-available");
    // The prominent button is the default one that Return presses below.
    EXPECT_EQ(prominence(view.get()), (std::vector<bool>{false, true})) << "the main action stands out";

    // Return in the user's window presses the default button: the download starts.
    activate(view.get());
    QTest::keyClick(view.get(), Qt::Key_Return);
    // The phase is already downloading right after the key click, before any event loop turn.
    EXPECT_EQ(updater->phase().kind, Kind::downloading);
    settle();
    EXPECT_EQ(updater->phase().kind, Kind::ready);
}

TEST_F(UpdateViewsTest, AvailableInAFolderThatCannotBeReplacedAsksToMoveIt) {
    ::chmod(QFile::encodeName(fixture.installFolder).constData(), 0555);
    UpdateFeed feed{"1.1", fixture.server.url("/download"), {}, {}, {}};
    fixture.publish(feed);
    updater->check(false);
    settle();
    ::chmod(QFile::encodeName(fixture.installFolder).constData(), 0755);
    const QStringList texts = labelTexts(view.get());
    EXPECT_TRUE(texts.contains("Install Lumivid in a folder of your own to get updates automatically."));
    EXPECT_TRUE(texts.contains("You have 1.0.")) << "a feed without notes";
    EXPECT_EQ(buttonTexts(view.get()), (QStringList{"Later", "Open Download Page"}));
    picture(view.get(), "update-available-read-only");
}

TEST_F(UpdateViewsTest, DownloadingShowsProgressWithoutButtonsThenReady) {
    const QString release = fixture.release("1.1");
    // Extra data makes the archive large enough that at least one progress report falls strictly
    // between 0 and 1.
    fixture.addNoise(release, 900 * 1024);
    const UpdateFeed feed = fixture.feedFor("1.1", fixture.archiveOf(release));
    fixture.publish(feed);

    bool seen = false;
    QObject::connect(updater.get(), &Updater::phaseChanged, view.get(), [&] {
        const auto& phase = updater->phase();
        // Only the first mid-download report is inspected; later reports and the ones at 0 or 1
        // return early.
        if (seen || phase.kind != Kind::downloading || phase.fraction <= 0 || phase.fraction >= 1) return;
        seen = true;
        EXPECT_EQ(titleOf(view.get()), "Downloading Lumivid 1.1…");
        EXPECT_TRUE(buttonTexts(view.get()).isEmpty());
        // The bar shown now; those of earlier steps are on their way out.
        KitProgressBar* bar = nullptr;
        // The last visible bar wins, since bars from earlier phases may still be children while
        // they fade out.
        for (auto* shown : view->findChildren<KitProgressBar*>("progress"))
            if (shown->isVisibleTo(view.get())) bar = shown;
        ASSERT_NE(bar, nullptr) << "the kit's own, not the stock bar";
        EXPECT_NEAR(bar->fraction(), phase.fraction, 0.001);
        EXPECT_EQ(bar->width(), 260);
        // The percentage is truncated, not rounded: a fraction of 0.427 becomes 42 and the text
        // "Downloading 1.1… 42%".
        EXPECT_EQ(section->statusText(),
                  "Downloading 1.1… " + QString::number(static_cast<int>(phase.fraction * 100)) + "%");
        picture(view.get(), "update-downloading");
        picture(section.get(), "updates-section-downloading");
    });
    updater->check(false);
    settle();
    EXPECT_TRUE(seen);
    EXPECT_EQ(titleOf(view.get()), "Lumivid 1.1 is ready");
    EXPECT_TRUE(labelTexts(view.get()).contains("It installs automatically the next time you quit Lumivid."));
    EXPECT_EQ(buttonTexts(view.get()), (QStringList{"Later", "Restart Now"}));
    EXPECT_EQ(section->statusText(), "Version 1.1 installs when you quit.");
    picture(view.get(), "update-ready");
    picture(section.get(), "updates-section-ready");

    // Return is "Restart Now": the application is asked to quit, to install and start again.
    activate(view.get());
    // Return presses the default "Restart Now" button, which calls the setup's terminate once.
    QTest::keyClick(view.get(), Qt::Key_Return);
    EXPECT_EQ(quits, 1);
}

// Matches the raw caption, so a text holding "&" must be given in its "&&" form.
QPushButton* buttonNamed(const QWidget* view, const QString& text) {
    for (auto* button : view->findChildren<QPushButton*>()) {
        if (button->text() == text && button->isVisibleTo(const_cast<QWidget*>(view))) return button;
    }
    return nullptr;
}

TEST_F(UpdateViewsTest, AWindowThatOpensByItselfIgnoresKeysUntilTheUserClicksIntoIt) {
    fixture.publish(fixture.feedFor("1.1", fixture.archiveOf(fixture.release("1.1"))));
    // Drops the test's armed view, so the only view left is the one the automatic check opens in
    // its own host window.
    view.reset();
    // The automatic check downloads and stages the update, then announces it in its window.
    updater->check(false);
    settle();
    ASSERT_EQ(updater->phase().kind, Kind::ready);
    QWidget* window = WindowHost::window("update");
    ASSERT_NE(window, nullptr);
    // A window opened by an automatic check is shown without taking activation.
    EXPECT_TRUE(window->testAttribute(Qt::WA_ShowWithoutActivating));
    auto* shown = window->findChild<UpdateView*>();
    QPushButton* restart = buttonNamed(shown, "Restart Now");
    ASSERT_NE(restart, nullptr);
    // In a window the user didn't open, no button is default, so Return has nothing to press.
    EXPECT_FALSE(restart->isDefault());
    picture(shown, "update-ready-opened-by-itself");
    // Even where the desktop hands it the keyboard, keys typed for another window press nothing.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    const std::vector<std::vector<Qt::Key>> typed = {
        {Qt::Key_Return}, {Qt::Key_Tab, Qt::Key_Space}, {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Space}, {Qt::Key_Space}};
    for (const auto& keys : typed) {
        for (const Qt::Key key : keys)
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : shown, key);
        EXPECT_EQ(quits, 0) << keys.size() << " keys";
        EXPECT_TRUE(window->isVisible()) << "not even Later was pressed";
    }

    // A click inside the view, near its corner and clear of the buttons, counts as the user
    // turning to it; from then on Restart Now is the default.
    QTest::mouseClick(shown, Qt::LeftButton, {}, QPoint(8, 8));
    EXPECT_TRUE(restart->isDefault());
    QTest::keyClick(shown, Qt::Key_Return);
    // Return now presses Restart Now, so quits goes from 0 to 1.
    EXPECT_EQ(quits, 1);
    // Now Tab reaches the buttons too and Space presses the one it is on.
    for (int tabs = 0; tabs < 3 && QApplication::focusWidget() != restart; ++tabs)
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : shown, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), restart);
    QTest::keyClick(restart, Qt::Key_Space);
    // Space on the focused button presses it again, bringing quits to 2.
    EXPECT_EQ(quits, 2);

    // The user's own opening takes the keyboard at once.
    WindowHost::close("update");
    // A check with true counts as the user's: with the update already ready, the window reopens at
    // once and is allowed to take activation.
    updater->check(true);
    window = WindowHost::window("update");
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->testAttribute(Qt::WA_ShowWithoutActivating));
    restart = buttonNamed(window->findChild<UpdateView*>(), "Restart Now");
    ASSERT_NE(restart, nullptr);
    EXPECT_TRUE(restart->isDefault());
}

TEST_F(UpdateViewsTest, FailedShowsTheMessage) {
    fixture.server.serve("/feed.json", {404, {}, {}});
    // Clicking "checkNow" in the section starts a user's check, so the window must already exist
    // before the failure settles.
    section->findChild<QPushButton*>("checkNow")->click();
    EXPECT_NE(WindowHost::window("update"), nullptr) << "Check Now is a user's check: the window opens";
    settle();
    const QString message = "Couldn’t check for updates. Check your internet connection and try again.";
    EXPECT_EQ(titleOf(view.get()), "Update problem");
    EXPECT_TRUE(labelTexts(view.get()).contains(message));
    EXPECT_EQ(section->statusText(), message);
    picture(view.get(), "update-failed");
    picture(section.get(), "updates-section-failed");
}

TEST_F(UpdateViewsTest, SettingsSectionRowsAndSwitch) {
    const QStringList texts = labelTexts(section.get());
    EXPECT_TRUE(texts.contains("Version"));
    EXPECT_TRUE(texts.contains("1.0"));
    EXPECT_TRUE(texts.contains("New versions download in the background and install when you quit Lumivid."));
    // The section must stay at least 420 by 260, which is room for all its rows.
    EXPECT_GE(section->minimumWidth(), 420);
    EXPECT_GE(section->minimumHeight(), 260);
    auto* automatic = section->findChild<QCheckBox*>("automatic");
    EXPECT_EQ(automatic->text(), "Download and install updates automatically");
    EXPECT_TRUE(automatic->isChecked());
    // Unchecking the switch turns off automatic downloads and stores false under
    // "PivoraAutoUpdate" in the fixture's settings.
    automatic->click();
    EXPECT_FALSE(updater->automaticallyDownloads());
    EXPECT_EQ(fixture.settings->value("PivoraAutoUpdate").toBool(), false);
}

// A build without a feed address never checks: its section shows automatic updates off and
// unavailable and says why, and leaves the stored preference as it is.
TEST_F(UpdateViewsTest, SettingsSectionOfABuildThatCannotCheck) {
    UpdaterSetup setup = fixture.setup();
    // An empty feed address gives an updater that can't check.
    setup.appInfo.updateFeed.clear();
    Updater feedless(setup);
    UpdateSettingsSection cannot(feedless, nullptr);
    cannot.show();
    QApplication::processEvents();
    EXPECT_TRUE(labelTexts(&cannot).contains("This build of Lumivid can’t check for updates."));
    auto* automatic = cannot.findChild<QCheckBox*>("automatic");
    ASSERT_NE(automatic, nullptr);
    EXPECT_FALSE(automatic->isChecked());
    EXPECT_FALSE(automatic->isEnabled());
    // The updater's own preference stays on; only the switch in the section shows it off and
    // disabled.
    EXPECT_TRUE(feedless.automaticallyDownloads());
    EXPECT_FALSE(fixture.settings->contains("PivoraAutoUpdate")) << "nothing stored";
    picture(&cannot, "updates-section-no-feed");
}

TEST_F(UpdateViewsTest, AfterAFailedAutomaticCheckTheLastGoodCheckShows) {
    // A good check first, then a failing one. The section keeps reporting the time of the good
    // check rather than the failure.
    fixture.publish(UpdateFeed{"1.0", fixture.server.url("/download"), {}, {}, {}});
    updater->check(false);
    settle();
    fixture.server.serve("/feed.json", {404, {}, {}});
    updater->check(false);
    settle();
    EXPECT_EQ(section->statusText(), "Last checked now.");
}

// The quiet buttons take the window's look, dark or light; the main action wears the brand.
TEST(KitButtonLook, TheQuietPlateFollowsTheWindowAndTheMainActionWearsTheBrand) {
    // One case per button style: the window colour, whether the button is prominent, and whether
    // its plate is expected to be dark.
    struct Case {
        const char* what;
        QColor window;
        bool prominent;
        bool darkPlate;
    };
    const Case cases[] = {
        {"quiet on a dark window", QColor(0x0D, 0x0B, 0x14), false, true},
        {"quiet on a light window", QColor(0xEF, 0xEF, 0xEF), false, false},
        {"main action on a light window", QColor(0xEF, 0xEF, 0xEF), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget window;
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, c.window);
        window.setPalette(palette);
        auto* button = new KitButton(QStringLiteral("Later"), &window);
        button->setProminent(c.prominent);
        button->resize(button->sizeHint());
        EXPECT_EQ(button->height(), KitButton::buttonHeight);
        // Inside the padding, clear of the label and the border.
        const QColor plate = button->grab().toImage().pixelColor(4, KitButton::buttonHeight / 2);
        // Lightness below 128 counts as dark, on Qt's 0 to 255 scale.
        EXPECT_EQ(plate.lightness() < 128, c.darkPlate) << plate.name().toStdString();
        if (c.prominent) {
            const QColor brand = pivora::BrandStore::colors().front();
            // The prominent plate's hue must lie within 30 of the first brand colour's hue; the
            // failure message shows the sampled colour.
            EXPECT_NEAR(plate.hue(), brand.hue(), 30) << plate.name().toStdString();
        }
    }
}

}  // namespace
}  // namespace pivora

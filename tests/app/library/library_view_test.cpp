#include <QContextMenuEvent>
#include <QDir>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "app/library/access_banner.h"
#include "app/library/day_section.h"
#include "app/library/empty_library_view.h"
#include "app/library/library_view.h"
#include "app/library/no_matches_view.h"
#include "app/library/numbered_steps.h"
#include "app/library/record_button.h"
#include "app/library/reel_card.h"
#include "app/library/rename_sheet.h"
#include "app/library_model/recorder_key.h"
#include "app/library_model/recording_desk.h"
#include "app/polish/clock.h"
#include "app/polish/manual_clock.h"
#include "app/polish/toaster.h"
#include "app/settings/settings_store.h"
#include "app/theme/control_ink.h"
#include "app/theme/dark_button.h"
#include "app/theme/ink.h"
#include "app/theme/toast_host.h"
#include "core/composition/reel_fixtures.h"
#include "core/synthetic/synthetic.h"
#include "library_fixtures.h"
#include "library_shots.h"
#include "popup_menu.h"
#include "support/brought_movies.h"
#include "support/media_tools.h"
#include "widget_support.h"

namespace lumivid::test {
namespace {

// Moves the window's animation clock on until every transition has come to rest, as a person
// looking at the window after a moment would see it.
void settleMotion(ManualClock& clock) {
    for (int step = 0; step < 100 && clock.pendingCount() > 0; ++step) {
        clock.advance(50);
        QApplication::processEvents();
    }
    EXPECT_EQ(clock.pendingCount(), 0u) << "a transition that never ends";
}

// A reel of the drawn task app: a short small movie, its pointer log, and a project file that
// claims `duration` seconds (the pictures only need the first few).
Project syntheticReel(const fs::path& folder, const std::string& name, std::chrono::system_clock::time_point created,
                      double duration, bool camera = false, bool sound = false) {
    fs::create_directories(folder);
    const auto status = Synthetic::writeMovie(folder / "raw.mov", 480, 300, 4.0, 5, [](QPainter& painter, double t) {
        painter.scale(480.0 / Synthetic::W, 300.0 / Synthetic::H);
        Synthetic::drawApp(painter, 3.0 + t);
    });
    EXPECT_TRUE(status.ok());
    writeFile(folder / "events.json", *Synthetic::events().encodeFile());
    ProjectInfo info = reelInfo(name, created, duration);
    info.width = 480;
    info.height = 300;
    info.hasCamera = camera;
    info.hasAudio = sound;
    const Project project(folder, info);
    EXPECT_TRUE(project.save());
    return project;
}

// Twelve seconds counting one a second, so scrub frame i shows the number i; `extras` marks it
// as recorded with camera and sound.
bool countingReel(const fs::path& folder, const std::string& name, bool extras) {
    fs::create_directories(folder);
    if (!writeCountingMovie(folder / "raw.mov", CountingMovie{12.0, 1, false, {192, 108}})) return false;
    ProjectInfo info = reelInfo(name, std::chrono::system_clock::now(), 12.0);
    info.width = 192;
    info.height = 108;
    info.hasCamera = extras;
    info.hasAudio = extras;
    return Project(folder, info).save().ok();
}

class LibraryWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ReelCard::debugScrub().reset();
        harness.toaster().dismiss();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override { ReelCard::debugScrub().reset(); }

    // The view in a window of its own, the toast host over it as the root view has it.
    std::unique_ptr<QWidget> window(Library& library, QSize size = {1080, 760}) {
        auto host = std::make_unique<QWidget>();
        host->resize(size);
        view_ = new LibraryView(library, harness.toaster(), harness.store(), host.get());
        view_->setGeometry(host->rect());
        new ToastHost(harness.toaster(), 22, host.get());
        host->show();
        QApplication::processEvents();
        return host;
    }

    // Opens the card's menu as a right click does and clicks `entry` in it.
    void chooseFromCardMenu(const fs::path& folder, const QString& entry) {
        ReelCard* card = view_->card(folder);
        ASSERT_NE(card, nullptr);
        const QPoint at(20, 20);
        QContextMenuEvent press(QContextMenuEvent::Mouse, at, card->mapToGlobal(at));
        QApplication::sendEvent(card, &press);
        chooseInOpenMenu(entry);
    }

    LibraryHarness harness;
    LibraryView* view_ = nullptr;
};

TEST_F(LibraryWindow, AFewReelsByDay) {
    const QDate today = QDate::currentDate();
    const auto on = [](QDate day, int hour, int minute) { return at(QDateTime(day, QTime(hour, minute))); };
    syntheticReel(harness.root() / "a", "Onboarding walkthrough", on(today, 10, 24), 100.0, true, true);
    syntheticReel(harness.root() / "b", "Billing settings", on(today, 9, 5), 90.0, false, true);
    syntheticReel(harness.root() / "c", "Invite a teammate", on(today.addDays(-1), 16, 40), 62.0);
    Library& library = harness.library();
    // The days are titled from the day the reels were dated on, even when the clock has passed
    // midnight since.
    library.reels().setToday(today);
    library.scans().reload();
    ASSERT_TRUE(waitUntil([&] {
        return std::all_of(library.reels().projects().begin(), library.reels().projects().end(),
                           [&](const Project& p) { return library.pictures().thumbnail(p.folder()).has_value(); });
    }));
    ManualClock clock;
    ScopedAnimationClock animations(clock);
    auto host = window(library);

    EXPECT_EQ(view_->subtitleText(), QStringLiteral("3 REELS · 4:12 RECORDED"));
    ASSERT_EQ(view_->sections().size(), 2u);
    EXPECT_EQ(view_->sections()[0]->title(), QStringLiteral("Today"));
    EXPECT_EQ(view_->sections()[1]->title(), QStringLiteral("Yesterday"));
    EXPECT_FALSE(view_->banner()->isVisible());
    EXPECT_FALSE(view_->emptyView()->isVisible());
    EXPECT_FALSE(view_->noMatchesView()->isVisible());
    ReelCard* newest = view_->card(harness.root() / "a");
    ReelCard* oldest = view_->card(harness.root() / "c");
    ASSERT_TRUE(newest && oldest);
    EXPECT_EQ(newest->numberText(), QStringLiteral("R003"));
    EXPECT_EQ(oldest->numberText(), QStringLiteral("R001"));
    EXPECT_EQ(newest->lengthText(), QStringLiteral("01:40.00"));
    EXPECT_TRUE(newest->hasThumb());
    settleMotion(clock);  // the thumbnails' fade
    saveShot(host->grab().toImage(), QStringLiteral("library-window.png"));
    // Dark in a window of the light desktop's palette too: the search field is the dark one.
    ASSERT_EQ(Ink::appearanceOf(host->palette()), Appearance::light);
    const QImage search = view_->searchField()->grab().toImage();
    EXPECT_COLOR_NEAR(search.pixelColor(3, search.height() / 2), ControlInk::of(Appearance::dark).field, 2);

    // A search keeps the numbers.
    library.reels().setQuery(QStringLiteral("invite"));
    ASSERT_EQ(view_->sections().size(), 1u);
    EXPECT_EQ(view_->card(harness.root() / "c")->numberText(), QStringLiteral("R001"));

    // Nothing matches: the view quotes the search as typed; Clear Search empties it.
    library.reels().setQuery(QStringLiteral(" zzz "));
    EXPECT_TRUE(view_->noMatchesView()->isVisible());
    EXPECT_EQ(view_->noMatchesView()->headline(), QStringLiteral("No reels match “ zzz ”"));
    EXPECT_EQ(view_->searchField()->text(), QStringLiteral(" zzz "));
    settleMotion(clock);  // the cards leaving and the view fading in
    saveShot(host->grab().toImage(), QStringLiteral("library-no-matches.png"));
    QTest::mouseClick(view_->noMatchesView()->clearButton(), Qt::LeftButton);
    EXPECT_TRUE(library.reels().query().isEmpty());
    EXPECT_EQ(view_->sections().size(), 2u);
}

// An import that is refused says why over the library; one whose sound runs past its picture
// says so once as its reel opens. Both in the design system's toast, whole.
TEST_F(LibraryWindow, ImportToastsSayWhyInTheUsersWords) {
    Library& library = harness.library();
    library.scans().reload();
    ManualClock clock;
    ScopedAnimationClock animations(clock);
    auto host = window(library);
    const fs::path movies = harness.temp() / "movies";
    fs::create_directories(movies);
    const struct {
        test::Brought kind;
        QString toast;
        const char* picture;
    } cases[] = {
        {test::Brought::cutShort,
         QStringLiteral("“Cut short.mp4” isn’t a video Lumivid can open: it was cut short — a copy or download "
                        "stopped before its end, so its index is missing"),
         "library-import-cut-short.png"},
        {test::Brought::soundOnly,
         QStringLiteral("“Voice memo.mp4” isn’t a video Lumivid can open: it holds only sound, no picture"),
         "library-import-sound-only.png"},
        {test::Brought::soundPastPicture,
         QStringLiteral("The sound of “Long talk.mp4” runs 2.0 s past its picture. The reel ends with the picture, "
                        "without that sound."),
         "library-import-sound-past-picture.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        harness.toaster().dismiss();
        clock.advance(1000);
        const auto movie = test::makeBroughtMovie(c.kind, movies);
        ASSERT_TRUE(movie.has_value());
        view_->actions().importFile(*movie);
        ASSERT_TRUE(waitUntil([&] { return harness.toaster().current().has_value(); }));
        EXPECT_EQ(harness.toaster().current()->text, c.toast);
        // Risen into place, well before it hides by itself.
        clock.advance(800);
        QApplication::processEvents();
        saveShot(host->grab().toImage(), QString::fromLatin1(c.picture));
    }
}

TEST_F(LibraryWindow, FirstRunWithoutAccess) {
    harness.access().allowed = false;
    Library& library = harness.library();
    library.screenAccess().refreshScreenAccess();
    library.scans().reload();
    library.reels().setQuery(QStringLiteral("anything"));
    auto host = window(library);
    EXPECT_TRUE(view_->emptyView()->isVisible());
    EXPECT_FALSE(view_->noMatchesView()->isVisible());
    EXPECT_TRUE(view_->banner()->isVisible());
    EXPECT_EQ(view_->subtitleText(),
              QStringLiteral("Record a walkthrough — Lumivid develops it into a polished demo."));
    saveShot(host->grab().toImage(), QStringLiteral("library-empty.png"));

    int permissionAsks = 0;
    QObject::connect(view_, &LibraryView::permissionRequested, [&] { ++permissionAsks; });
    QTest::mouseClick(view_->banner()->setUpButton(), Qt::LeftButton);
    EXPECT_EQ(permissionAsks, 1);

    int records = 0;
    QObject::connect(view_, &LibraryView::recordRequested, [&] { ++records; });
    QTest::mouseClick(view_->emptyView()->recordButton(), Qt::LeftButton);
    QTest::mouseClick(view_->recordButton(), Qt::LeftButton);
    host->activateWindow();
    QTest::keyClick(host.get(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(records, 3);

    // Access granted while the window is open: the banner goes.
    harness.access().allowed = true;
    library.screenAccess().refreshScreenAccess();
    EXPECT_FALSE(view_->banner()->isVisible());
}

// The Record button and the first-run steps name the key that starts and stops a recording only
// once the desktop has bound it, and the key it bound; until then, and where it refused, none.
TEST_F(LibraryWindow, RecordNamesTheKeyTheDesktopBound) {
    Library& library = harness.library();
    library.scans().reload();
    auto host = window(library);
    const auto thirdStep = [&] { return view_->emptyView()->steps()->steps().at(2); };
    EXPECT_EQ(view_->recordButton()->keysText(), QString()) << "no key bound yet";
    EXPECT_FALSE(view_->recordButton()->toolTip().contains(QStringLiteral("from any app")));
    EXPECT_TRUE(thirdStep().startsWith(QStringLiteral("Stop from the recording bar")));
    // The bar is "the recording bar" wherever a text names it.
    EXPECT_EQ(view_->emptyView()->steps()->steps().at(0),
              QStringLiteral("Pick a screen, a window or an area in the recording bar."));
    const QSize without = view_->recordButton()->sizeHint();

    const struct {
        const char* what;
        HotKeyBinding binding;
        const char* key;
    } cases[] = {
        {"bound", {HotKeyBinding::State::bound, "Ctrl+Alt+R", {}}, "Ctrl+Alt+R"},
        {"bound to another key", {HotKeyBinding::State::bound, "Super+R", {}}, "Super+R"},
        {"refused later", {HotKeyBinding::State::refused, {}, "taken"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        library.recorderKey().setBinding(c.binding);
        const QString key = QString::fromUtf8(c.key);
        EXPECT_EQ(view_->recordButton()->keysText(), key);
        EXPECT_EQ(view_->recordButton()->toolTip().contains(key + QStringLiteral(" from any app")), !key.isEmpty());
        EXPECT_EQ(thirdStep().startsWith(QStringLiteral("Stop with ") + key), !key.isEmpty());
        EXPECT_EQ(view_->recordButton()->sizeHint().width() > without.width(), !key.isEmpty());
    }
}

// The last first-run step says how to stop and what becomes of the clicks on the desktop it runs
// on: where the bar steps aside while the screen is recorded it is not there to stop from, and
// where no clicks reach the recording none becomes a shot.
TEST_F(LibraryWindow, TheLastStepSaysWhatARecordingDoesOnThisDesktop) {
    Library& library = harness.library();
    library.scans().reload();
    auto host = window(library);
    const auto thirdStep = [&] { return view_->emptyView()->steps()->steps().at(2); };
    using Facts = RecordingDesk::Facts;
    const QString clicksBecomeShots = QStringLiteral("every click becomes a shot");
    const QString byHand = QStringLiteral("Lumivid can’t see your clicks on this desktop, so you add zooms by hand");
    const struct {
        const char* what;
        Facts desk;
        const char* key;
        QString stop;
        QString then;
        const char* picture = nullptr;
    } cases[] = {
        {"X11", {}, "", QStringLiteral("Stop from the recording bar — "), clicksBecomeShots},
        {"X11, a key", {}, "Ctrl+Alt+R", QStringLiteral("Stop with Ctrl+Alt+R — "), clicksBecomeShots},
        {"the bar steps aside, clicks recorded, a key", {true, true, true}, "Ctrl+Alt+R",
         QStringLiteral("Stop with Ctrl+Alt+R — "), clicksBecomeShots},
        {"the bar steps aside, no key, a tray", {true, true, true}, "", QStringLiteral("Stop from Lumivid’s tray menu — "),
         clicksBecomeShots},
        {"the bar steps aside, no key, no tray", {true, true, false}, "",
         QStringLiteral("Stop with the command lumivid --toggle-recording — "), clicksBecomeShots},
        {"sway: the bar steps aside, no clicks, a key", {true, false, false}, "Super+R",
         QStringLiteral("Stop with Super+R — "), byHand, "library-empty-sway.png"},
        {"sway: no clicks, no key, no tray", {true, false, false}, "",
         QStringLiteral("Stop with the command lumivid --toggle-recording — "), byHand},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        library.recordingDesk().setFacts(c.desk);
        library.recorderKey().setBinding(*c.key == '\0' ? HotKeyBinding{}
                                                         : HotKeyBinding{HotKeyBinding::State::bound, c.key, {}});
        EXPECT_TRUE(thirdStep().startsWith(c.stop)) << thirdStep().toStdString();
        EXPECT_TRUE(thirdStep().contains(c.then)) << thirdStep().toStdString();
        EXPECT_EQ(thirdStep(), EmptyLibraryView::stopStep(QString::fromUtf8(c.key), c.desk));
        if (!c.desk.clicksRecorded) {
            EXPECT_FALSE(thirdStep().contains(clicksBecomeShots));
        }
        if (c.desk.barStepsAside) {
            EXPECT_FALSE(thirdStep().contains(QStringLiteral("capsule")));
        }
        if (c.picture) {
            QApplication::processEvents();
            saveShot(host->grab().toImage(), QString::fromUtf8(c.picture));
        }
    }
}

// Without screen access the banner says what it means on this desktop: a permission on X11; on
// Wayland, where nothing is granted ahead, a desktop that shares no screen at all.
TEST(AccessBannerTexts, SayWhatIsMissingOnThisDesktop) {
    EXPECT_TRUE(AccessBanner::detail(SessionKind::x11).contains(QStringLiteral("need your permission")));
    EXPECT_FALSE(AccessBanner::detail(SessionKind::wayland).contains(QStringLiteral("permission")));
    EXPECT_TRUE(AccessBanner::detail(SessionKind::wayland).contains(QStringLiteral("screen-sharing portal")));
    EXPECT_NE(AccessBanner::title(SessionKind::wayland), AccessBanner::title(SessionKind::x11));
    // Without a display at all, neither a permission nor a portal helps.
    for (const SessionKind session : {SessionKind::x11, SessionKind::wayland}) {
        EXPECT_FALSE(AccessBanner::detail(session, false).contains(QStringLiteral("permission")));
        EXPECT_FALSE(AccessBanner::detail(session, false).contains(QStringLiteral("portal")));
        EXPECT_TRUE(AccessBanner::detail(session, false).contains(QStringLiteral("desktop session")));
    }
}

// The header, the banner and Record keep their places whether the scroll bar shows or not: the
// bar takes its room out of the right-hand padding, which stays 32 from the window's edge.
TEST_F(LibraryWindow, TheScrollBarMovesNothingSideways) {
    harness.access().allowed = false;
    Library& library = harness.library();
    library.screenAccess().refreshScreenAccess();
    const auto now = std::chrono::system_clock::now();
    const struct {
        const char* what;
        int reels;
        bool scrolls;
    } cases[] = {{"a few reels", 2, false}, {"enough to scroll", 40, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (int i = 0; i < c.reels; ++i) {
            writeReel(harness.root() / ("r" + std::to_string(i)),
                      reelInfo("Reel " + std::to_string(i), now - std::chrono::minutes(i)));
        }
        library.scans().reload();
        auto host = window(library);
        QApplication::processEvents();
        EXPECT_EQ(view_->scrollArea()->verticalScrollBar()->isVisible(), c.scrolls);
        const QRect record(view_->recordButton()->mapTo(host.get(), QPoint(0, 0)), view_->recordButton()->size());
        EXPECT_EQ(host->width() - 1 - record.right(), 32) << "Record stays 32 from the right edge";
        const QRect banner(view_->banner()->mapTo(host.get(), QPoint(0, 0)), view_->banner()->size());
        EXPECT_EQ(banner.left(), 32);
        EXPECT_EQ(host->width() - 1 - banner.right(), 32);
        view_ = nullptr;
    }
}

TEST_F(LibraryWindow, ACardScrubbedToThreeTenthsShowsFrameThree) {
    // Twelve seconds counting one a second: scrub frame i shows the number i.
    const fs::path folder = harness.root() / "counting";
    ASSERT_TRUE(countingReel(folder, "Counting", false));
    Library& library = harness.library();
    library.scans().reload();
    auto host = window(library, {700, 520});
    ReelCard* card = view_->card(folder);
    ASSERT_NE(card, nullptr);

    ReelCard::debugScrub() = ReelCard::DebugScrub{folder, 0.3};
    library.pictures().loadScrubFrames(library.reels().projects().front());
    ASSERT_TRUE(waitUntil([&] { return library.pictures().scrubFrames(folder).has_value(); }));
    ASSERT_EQ(card->frameIndex(), std::optional<int>(3));
    // 12 × 0.3 falls a hair short of 3.6 in binary; it still reads as the hundredth it stands for.
    EXPECT_EQ(card->lengthText(), QStringLiteral("00:03.60"));
    // The frames may come before the thumbnail (a loaded machine makes it late): the loading
    // placeholder must then not lie over the frame, lightening the digits it shows.
    ASSERT_TRUE(waitUntil([&] { return library.pictures().thumbnail(folder).has_value(); }));
    const std::optional<QImage> thumbnail = library.pictures().thumbnail(folder);
    for (const bool thumbnailArrived : {false, true}) {
        SCOPED_TRACE(thumbnailArrived ? "after the thumbnail" : "before the thumbnail");
        card->setThumb(thumbnailArrived ? thumbnail : std::nullopt);
        EXPECT_FALSE(card->showsShimmer());
        const QImage grabbed = card->grab().toImage();
        const QRect picture = card->pictureRect().toRect();
        // The two digits, read in the middle of each half, away from the badges and the playhead.
        const int y = picture.center().y();
        const int tens = digitAt(grabbed, QPoint(picture.left() + picture.width() / 5, y));
        const int units = digitAt(grabbed, QPoint(picture.left() + picture.width() * 4 / 5, y));
        EXPECT_EQ(tens * 10 + units, 3);
        // The playhead line at 30 % of the width is white.
        const int lineX = int(picture.left() + 0.3 * picture.width());
        int brightest = 0;
        for (int x = lineX - 1; x <= lineX + 1; ++x) {
            brightest = std::max(brightest, grabbed.pixelColor(x, y).lightness());
        }
        EXPECT_GT(brightest, 200);
        if (thumbnailArrived) saveShot(grabbed, QStringLiteral("library-card-scrubbed.png"));
    }

    // Another reel's folder pinned: this card follows the pointer, which is elsewhere.
    ReelCard::debugScrub() = ReelCard::DebugScrub{harness.root() / "other", 0.3};
    EXPECT_EQ(card->frameIndex(), std::nullopt);
    ReelCard::debugScrub() = ReelCard::DebugScrub{std::nullopt, 0.3};
    EXPECT_EQ(card->frameIndex(), std::nullopt);
}

TEST_F(LibraryWindow, PointerScrubbingAndTheCardStates) {
    const fs::path folder = harness.root() / "counting";
    ASSERT_TRUE(countingReel(folder, "A name with <b>markup</b> stays plain text", true));
    Library& library = harness.library();
    library.scans().reload();
    ManualClock clock;
    ScopedAnimationClock animations(clock);
    auto host = window(library, {700, 520});
    ReelCard* card = view_->card(folder);
    ASSERT_NE(card, nullptr);
    const QImage loading = card->grab().toImage();

    ASSERT_TRUE(waitUntil([&] { return card->hasThumb(); }));
    settleMotion(clock);  // the thumbnail's fade
    const QImage resting = card->grab().toImage();

    const QRectF picture = card->pictureRect();
    QTest::mouseMove(card, picture.topLeft().toPoint() + QPoint(0, 20));
    ASSERT_TRUE(waitUntil([&] { return library.pictures().scrubFrames(folder).has_value(); }));
    EXPECT_EQ(card->scrub(), std::optional<double>(0.0));
    EXPECT_EQ(card->frameIndex(), std::optional<int>(0));
    EXPECT_EQ(card->lengthText(), QStringLiteral("00:00.00"));
    QTest::mouseMove(card, QPoint(card->width() - 1, int(card->pictureRect().center().y())));
    EXPECT_NEAR(*card->scrub(), 1.0, 0.01);
    EXPECT_EQ(card->frameIndex(), std::optional<int>(11));
    QTest::mouseMove(card, QPoint(int(card->width() * 0.55), int(card->pictureRect().center().y())));
    settleMotion(clock);  // the hover lift
    const QImage hovered = host->grab(card->geometry()
                                          .translated(card->mapTo(host.get(), QPoint(0, 0)) - card->pos())
                                          .adjusted(-24, -24, 24, 32))
                               .toImage();
    // Off the picture, onto the name: still hovered, no scrub.
    QTest::mouseMove(card, QPoint(20, card->height() - 6));
    EXPECT_TRUE(card->isHovered());
    EXPECT_EQ(card->scrub(), std::nullopt);
    EXPECT_EQ(card->lengthText(), QStringLiteral("00:12.00"));

    std::vector<fs::path> opened;
    QObject::connect(view_, &LibraryView::openRequested, [&](const Project& reel) { opened.push_back(reel.folder()); });
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(opened, std::vector<fs::path>{folder});

    // One sheet of the states: loading, resting, hovered and scrubbing.
    QImage sheet(QSize(loading.width() * 3 + 4 * 24, std::max(hovered.height(), loading.height()) + 48),
                 QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Ink::canvas());
    QPainter painter(&sheet);
    painter.drawImage(24, 24, loading);
    painter.drawImage(48 + loading.width(), 24, resting);
    painter.drawImage(72 + 2 * loading.width() - 24, 0, hovered);
    painter.end();
    saveShot(sheet, QStringLiteral("library-card-states.png"));
}

TEST_F(LibraryWindow, TheCardMenuActions) {
    writeReel(harness.root() / "r", reelInfo("Menu reel", std::chrono::system_clock::now()));
    Library& library = harness.library();
    library.scans().reload();
    auto host = window(library);
    const fs::path folder = library.reels().projects().front().folder();

    chooseFromCardMenu(folder, QStringLiteral("Rename…"));
    ASSERT_NE(view_->renameSheet(), nullptr);
    EXPECT_EQ(view_->renameSheet()->field()->text(), QStringLiteral("Menu reel"));
    view_->renameSheet()->field()->setText(QStringLiteral("Renamed reel"));
    QTest::mouseClick(view_->renameSheet()->renameButton(), Qt::LeftButton);
    // The name is written on the library's threads; the list takes it with the answer.
    ASSERT_TRUE(waitUntil([&] { return library.reels().projects().front().info().name == "Renamed reel"; }));

    std::vector<std::string> opened;
    QObject::connect(view_, &LibraryView::openRequested, [&](const Project& p) { opened.push_back(p.info().name); });
    chooseFromCardMenu(folder, QStringLiteral("Open"));
    EXPECT_EQ(opened, std::vector<std::string>{"Renamed reel"});
    chooseFromCardMenu(folder, QStringLiteral("Move to Trash"));
    // The Trash is asked on the library's threads; the card leaves once it has answered.
    ASSERT_TRUE(waitUntil([&] { return trashSettled(library); }));
    EXPECT_TRUE(library.reels().projects().empty());
    EXPECT_EQ(harness.toaster().current()->text, QStringLiteral("Moved “Renamed reel” to the Trash"));
    EXPECT_TRUE(view_->emptyView()->isVisible());
}

// A reel whose project file is only larger than Lumivid reads is no damaged reel: its card and
// the refusal to open it say what is so, and it is left as it is.
TEST_F(LibraryWindow, AReelWhoseProjectFileIsTooLargeSaysSo) {
    const fs::path folder = harness.root() / "day" / "grown";
    fs::create_directories(folder);
    ASSERT_TRUE(makeTestMovie(folder / "raw.mov", 1.0));
    writeFile(folder / "project.json", "{");
    fs::resize_file(folder / "project.json", Project::kFileLimitBytes + 1);
    Library& library = harness.library();
    library.scans().reload();
    ASSERT_TRUE(library.reels().isTooLarge(folder));
    auto host = window(library);
    ReelCard* card = view_->card(folder);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->lengthText(), QStringLiteral("Too Large"));
    EXPECT_TRUE(card->factsText().endsWith(QStringLiteral("Its project file is larger than 16.0 MiB")))
        << card->factsText().toStdString();
    QDir().mkpath(QStringLiteral(LUMIVID_SHOTS_DIR));
    host->grab().save(QStringLiteral(LUMIVID_SHOTS_DIR "/library-too-large-reel.png"));
    int opened = 0;
    QObject::connect(view_, &LibraryView::openRequested, [&] { ++opened; });
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(harness.toaster().current()->text,
              QStringLiteral("“grown” can’t be opened: its project file is larger than 16.0 MiB"));
    EXPECT_EQ(fs::file_size(folder / "project.json"), Project::kFileLimitBytes + 1);
}

// A reel whose recording cannot be read is on show as damaged: its card says so, opening it
// says why not, and its menu offers what can still be done with it, deleting it among them.
TEST_F(LibraryWindow, ADamagedReelCanBeSeenAndDeletedButNotOpened) {
    const fs::path folder = harness.root() / "day" / "broken";
    fs::create_directories(folder);
    writeFile(folder / "raw.mov", "not a movie, yet bytes the user may still want");
    Library& library = harness.library();
    library.scans().reload();
    ASSERT_TRUE(waitUntil([&] { return library.reels().find(folder) != nullptr && !library.recovery().progress(); }));
    ASSERT_TRUE(library.reels().isDamaged(folder));
    auto host = window(library);
    ReelCard* card = view_->card(folder);
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->isDamaged());
    EXPECT_EQ(card->lengthText(), QStringLiteral("Damaged"));
    EXPECT_TRUE(card->factsText().endsWith(QStringLiteral("The recording can’t be read")));

    int opened = 0;
    QObject::connect(view_, &LibraryView::openRequested, [&] { ++opened; });
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(harness.toaster().current()->text,
              QStringLiteral("“broken” can’t be opened: its recording can’t be read"));

    const QPoint at(20, 20);
    QContextMenuEvent press(QContextMenuEvent::Mouse, at, card->mapToGlobal(at));
    QApplication::sendEvent(card, &press);
    EXPECT_EQ(openMenuTexts(), (QStringList{"Show in Files", "", "Move to Trash"}));
    chooseInOpenMenu(QStringLiteral("Move to Trash"));
    ASSERT_TRUE(waitUntil([&] { return trashSettled(library); }));
    EXPECT_EQ(library.reels().find(folder), nullptr);
    EXPECT_FALSE(fs::exists(folder)) << "in the Trash";
}

// The rename sheet opens with the name selected, so typing replaces it; Return and the Rename
// button rename, Esc and Cancel leave the reel alone; every way closes the sheet.
TEST_F(LibraryWindow, TheRenameSheet) {
    enum class Ending { returnKey, renameButton, escape, cancelButton };
    struct Case {
        const char* what;
        const char* typed;  // null: nothing typed
        Ending ending;
        const char* nameAfter;
    };
    const Case cases[] = {
        {"typing and Return", "Typed name", Ending::returnKey, "Typed name"},
        {"typing and Rename", "Clicked name", Ending::renameButton, "Clicked name"},
        {"typing and Esc", "Thrown away", Ending::escape, "Before"},
        {"typing and Cancel", "Thrown away", Ending::cancelButton, "Before"},
        {"the name unchanged and Return", nullptr, Ending::returnKey, "Before"},
        {"the name cleared and Return", "", Ending::returnKey, "Before"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        harness.toaster().dismiss();
        const fs::path folder = harness.root() / c.what;
        writeReel(folder, reelInfo("Before", std::chrono::system_clock::now()));
        Library& library = harness.library();
        library.scans().reload();
        auto host = window(library);
        const Project reel = *library.reels().find(folder);

        view_->beginRename(reel);
        QApplication::processEvents();
        const QPointer<RenameSheet> sheet = view_->renameSheet();
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(Sheet::topSheet(host.get()), sheet.data()) << "a sheet of the library's window";
        EXPECT_TRUE(sheet->field()->hasFocus());
        EXPECT_EQ(sheet->field()->selectedText(), QStringLiteral("Before")) << "the whole name is selected";
        if (std::string(c.what) == "typing and Return") saveShot(host->grab().toImage(), "rename-sheet.png");
        if (c.typed != nullptr) {
            if (*c.typed == '\0') QTest::keyClick(sheet->field(), Qt::Key_Backspace);
            QTest::keyClicks(sheet->field(), QString::fromUtf8(c.typed));
        }
        switch (c.ending) {
            case Ending::returnKey: QTest::keyClick(sheet->field(), Qt::Key_Return); break;
            case Ending::renameButton: QTest::mouseClick(sheet->renameButton(), Qt::LeftButton); break;
            case Ending::escape: QTest::keyClick(sheet->field(), Qt::Key_Escape); break;
            case Ending::cancelButton: QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton); break;
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(sheet.isNull()) << "the sheet closes in every case";
        // A rename answers from the library's threads: whatever was asked is answered here.
        library.waitForBackgroundWork();
        QCoreApplication::processEvents();
        EXPECT_EQ(library.reels().find(folder)->info().name, c.nameAfter);
        const bool renamed = std::string(c.nameAfter) != "Before";
        EXPECT_EQ(harness.toaster().current().has_value(), renamed) << "only a rename is told";
    }
}

// The file manager answers later; a failure is told while the library is still there to tell it.
TEST_F(LibraryWindow, ShowInFilesTellsOfAFailure) {
    const Project reel = writeReel(harness.root() / "r", reelInfo("Menu reel", std::chrono::system_clock::now()));
    Library& library = harness.library();
    library.scans().reload();
    struct Case {
        const char* what;
        bool fails;
        bool libraryClosesFirst;
        std::optional<std::string> toast;
    };
    const Case cases[] = {
        {"shown", false, false, std::nullopt},
        {"failed", true, false, "Couldn’t show “Menu reel” in Files"},
        {"failed after the library closed", true, true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        harness.toaster().dismiss();
        harness.files().shown.clear();
        harness.files().failure.reset();
        if (c.fails) harness.files().failure = Error{ErrorDomain::platform, "The item no longer exists."};
        auto host = window(library);

        chooseFromCardMenu(reel.folder(), QStringLiteral("Show in Files"));
        EXPECT_EQ(harness.files().shown, std::vector<std::filesystem::path>{reel.rawURL()});
        if (c.libraryClosesFirst) host.reset();
        QCoreApplication::sendPostedEvents();
        const auto& toast = harness.toaster().current();
        EXPECT_EQ(toast ? std::optional(toast->text.toStdString()) : std::nullopt, c.toast);
    }
}

TEST(LibraryWindowText, Subtitles) {
    const auto reels = [](std::vector<double> durations) {
        std::vector<Project> out;
        int i = 0;
        for (double d : durations) out.emplace_back("/r/" + std::to_string(i++), reelInfo("R", {}, d));
        return out;
    };
    EXPECT_EQ(LibraryView::subtitle({}),
              QStringLiteral("Record a walkthrough — Lumivid develops it into a polished demo."));
    EXPECT_EQ(LibraryView::subtitle(reels({42.9})), QStringLiteral("1 REEL · 0:42 RECORDED"));
    EXPECT_EQ(LibraryView::subtitle(reels({100, 90, 62})), QStringLiteral("3 REELS · 4:12 RECORDED"));
    EXPECT_EQ(LibraryView::subtitle(reels({3600, 5})), QStringLiteral("2 REELS · 60:05 RECORDED"));
}

}  // namespace
}  // namespace lumivid::test

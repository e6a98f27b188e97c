#include <QDir>
#include <QScrollArea>
#include <QScrollBar>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>

#include "app/library/day_section.h"
#include "app/library/empty_library_view.h"
#include "app/library/library_view.h"
#include "app/library/reel_card.h"
#include "app/library_model/thumbnail_cache.h"
#include "app/polish/background.h"
#include "core/model/recording_events.h"
#include "library_fixtures.h"
#include "support/media_tools.h"

namespace lumivid::test {
namespace {

using std::chrono::hours;
using ListMotion = LibraryScans::ListMotion;

std::vector<fs::path> folders(const std::vector<Project>& reels) {
    std::vector<fs::path> out;
    for (const Project& reel : reels) out.push_back(reel.folder());
    return out;
}

std::vector<ProjectInfo> infos(const std::vector<Project>& reels) {
    std::vector<ProjectInfo> out;
    for (const Project& reel : reels) out.push_back(reel.info());
    return out;
}

// Starts a background scan and lets it list the folder: its list then waits in the event
// queue, and whatever the test does next happens after that scan looked at the disk.
void scanAndHold(Library& library, bool& heard) {
    library.scans().reloadInBackground(ListMotion::none, [&heard] { heard = true; });
    library.waitForBackgroundWork();
}

TEST(LibraryLoading, TheBackgroundScanListsWhatTheSynchronousOneLists) {
    LibraryHarness harness;
    const std::vector<std::string> expected = writeFixtureLibrary(harness.root());
    const fs::path damaged = harness.root() / "2024-05-07" / "damaged";
    Library& library = harness.library();
    int published = 0;
    QObject::connect(&library.reels(), &ReelList::listChanged, [&] { ++published; });
    EXPECT_FALSE(library.reels().hasLoaded());

    bool heard = false;
    library.scans().reloadInBackground(ListMotion::none, [&] { heard = true; });
    EXPECT_TRUE(library.scans().isLoading());
    EXPECT_TRUE(library.reels().projects().empty()) << "published on the main thread, never during the call";
    ASSERT_TRUE(waitUntil([&] { return heard; }));
    EXPECT_TRUE(library.reels().hasLoaded());
    EXPECT_EQ(published, 1) << "the whole list in one step";
    const std::vector<Project> background = library.reels().projects();
    EXPECT_EQ(names(background), expected);

    const LibraryScans::ScanResult direct = LibraryScans::scan(harness.root());
    EXPECT_EQ(folders(direct.reels), folders(background));
    EXPECT_EQ(infos(direct.reels), infos(background));
    EXPECT_EQ(direct.damaged, (std::vector<fs::path>{damaged}));

    // The damaged folder went to a rebuild, which fails (its movie is no movie) and lists it
    // again, as damaged, with a scan of its own: once that has ended, the synchronous scan lists
    // the same, the damaged reel beside the others.
    ASSERT_TRUE(waitUntil([&] {
        library.waitForBackgroundWork();
        return !library.scans().isLoading() && library.reels().isDamaged(damaged);
    }));
    std::vector<Project> settled = library.reels().projects();
    library.scans().reload();
    EXPECT_EQ(folders(library.reels().projects()), folders(settled));
    EXPECT_EQ(infos(library.reels().projects()), infos(settled));
    std::erase_if(settled, [&](const Project& reel) { return reel.folder() == damaged; });
    EXPECT_EQ(folders(settled), folders(background));
    EXPECT_EQ(infos(settled), infos(background));
}

TEST(LibraryLoading, AnOlderScanNeverReplacesANewerOne) {
    LibraryHarness harness;
    Library& library = harness.library();
    const auto now = std::chrono::system_clock::now();
    writeReel(harness.root() / "first", reelInfo("First", now - hours(1)));

    bool heard = false;
    scanAndHold(library, heard);  // it saw "First" alone
    writeReel(harness.root() / "second", reelInfo("Second", now));
    library.scans().reload();  // a later scan, shown at once
    EXPECT_EQ(names(library.reels().projects()), (std::vector<std::string>{"Second", "First"}));

    int published = 0;
    QObject::connect(&library.reels(), &ReelList::listChanged, [&] { ++published; });
    ASSERT_TRUE(waitUntil([&] { return heard; })) << "the older scan still calls back";
    EXPECT_EQ(published, 0);
    EXPECT_EQ(names(library.reels().projects()), (std::vector<std::string>{"Second", "First"}));
    EXPECT_FALSE(library.scans().isLoading());
}

TEST(LibraryLoading, BackgroundScansPublishedInTheOrderTheyBegan) {
    LibraryHarness harness;
    Library& library = harness.library();
    const auto now = std::chrono::system_clock::now();
    writeReel(harness.root() / "first", reelInfo("First", now - hours(1)));
    bool firstHeard = false;
    bool secondHeard = false;
    scanAndHold(library, firstHeard);
    writeReel(harness.root() / "second", reelInfo("Second", now));
    scanAndHold(library, secondHeard);
    ASSERT_TRUE(waitUntil([&] { return firstHeard && secondHeard; }));
    EXPECT_EQ(names(library.reels().projects()), (std::vector<std::string>{"Second", "First"}));
}

// A change the library made itself while a scan was out (the scan listed before it) is never
// undone by that scan: the scan is made again, and its caller hears once the list is right.
TEST(LibraryLoading, AScanFromBeforeAChangeOfTheListScansAgain) {
    struct Case {
        const char* name;
        std::function<void(Library&)> change;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"trash", [](Library& l) { EXPECT_TRUE(trashAndWait(l, l.reels().projects().front()).ok()); }, {"Older"}},
        {"rename",
         [](Library& l) { EXPECT_TRUE(renameAndWait(l, l.reels().projects().front(), QStringLiteral("Renamed")).ok()); },
         {"Renamed", "Older"}},
    };
    for (const Case& c : cases) {
        LibraryHarness harness;
        Library& library = harness.library();
        const auto now = std::chrono::system_clock::now();
        writeReel(harness.root() / "newer", reelInfo("Newer", now));
        writeReel(harness.root() / "older", reelInfo("Older", now - hours(1)));
        library.scans().reload();

        bool heard = false;
        scanAndHold(library, heard);
        c.change(library);
        EXPECT_EQ(names(library.reels().projects()), c.expected) << c.name;
        ASSERT_TRUE(waitUntil([&] { return heard; })) << c.name;
        EXPECT_EQ(names(library.reels().projects()), c.expected) << c.name;
        EXPECT_FALSE(library.scans().isLoading()) << c.name;
    }
}

// The recorder's hand-over opens the new reel from the list: the reel must be in it when the
// registration reports, even when the list changed while the registration ran.
TEST(LibraryLoading, ARegisteredReelIsListedWhenTheRegistrationReports) {
    for (const bool changedMeanwhile : {false, true}) {
        LibraryHarness harness;
        Library& library = harness.library();
        writeReel(harness.root() / "other", reelInfo("Other", std::chrono::system_clock::now() - hours(1)));
        library.scans().reload();
        const fs::path folder = library.folders().newProjectFolder();
        ASSERT_TRUE(makeTestMovie(folder / "raw.mov", 1.0));
        writeFile(folder / "events.json", *RecordingEvents::empty().encodeFile());

        std::optional<std::vector<std::string>> listedAtReport;
        library.saves().registerRecording(folder, QStringLiteral("Take"), false, 0, false, false, [&](Result<Project> reel) {
            EXPECT_TRUE(reel.ok());
            listedAtReport = names(library.reels().projects());
        });
        if (changedMeanwhile) {
            // The registration and its scan are done; the scan listed "Other" before the editor's
            // save of it was taken (a change of the list made at once, as the Trash's is once the
            // disk has answered).
            library.waitForBackgroundWork();
            Project saved = library.reels().projects().front();
            saved.info().name = "Other, saved";
            EXPECT_TRUE(saveAsTheEditorDoes(library, saved).ok());
        }
        ASSERT_TRUE(waitUntil([&] { return listedAtReport.has_value(); })) << changedMeanwhile;
        const std::vector<std::string> expected = changedMeanwhile ? std::vector<std::string>{"Take", "Other, saved"}
                                                                   : std::vector<std::string>{"Take", "Other"};
        EXPECT_EQ(*listedAtReport, expected) << changedMeanwhile;
        EXPECT_FALSE(library.folders().isBeingWritten(folder));
    }
}

// Cards ask for the thumbnails of the reels they show; a warm disk cache answers them in a burst.
TEST(LibraryLoading, ThumbnailsAreStoredOnArrivalAndAnnouncedAFewPerPass) {
    LibraryHarness harness;
    Library& library = harness.library();
    ThumbnailCache cache(harness.temp() / "cache");
    QImage picture(64, 36, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::darkCyan);
    constexpr int kReels = 12;
    for (int i = 0; i < kReels; ++i) {
        const Project reel = writeReel(harness.root() / ("r" + std::to_string(i)),
                                       reelInfo("Reel " + std::to_string(i), std::chrono::system_clock::now()));
        cache.store(reel, picture);
    }
    std::vector<std::filesystem::path> announced;
    QObject::connect(&library.pictures(), &ReelPictures::thumbnailChanged,
                     [&](const std::filesystem::path& folder) { announced.push_back(folder); });
    library.scans().reload();
    for (const Project& reel : library.reels().projects()) library.pictures().requestThumbnail(reel);
    library.waitForBackgroundWork();  // every picture read from the cache; the results wait in the queue

    int passes = 0;
    int most = 0;
    bool allStoredAtFirstPass = false;
    while (int(announced.size()) < kReels && passes < 100) {
        const std::size_t before = announced.size();
        QApplication::processEvents();
        if (passes++ == 0) {
            allStoredAtFirstPass =
                std::all_of(library.reels().projects().begin(), library.reels().projects().end(),
                            [&](const Project& p) { return library.pictures().thumbnail(p.folder()).has_value(); });
        }
        most = std::max(most, int(announced.size() - before));
    }
    EXPECT_TRUE(allStoredAtFirstPass);
    EXPECT_EQ(int(announced.size()), kReels);
    EXPECT_LE(most, 4);
    EXPECT_GE(passes, 3);
    EXPECT_EQ(std::set<std::filesystem::path>(announced.begin(), announced.end()).size(), std::size_t(kReels))
        << "each once";
}

// A background load makes sure of its thumbnails a batch at a time over several passes: in the
// end every reel's is made or found on disk. Found on disk, none is read into memory until a
// card asks for it.
TEST(LibraryLoading, EveryReelOfABackgroundLoadGetsItsThumbnail) {
    LibraryHarness harness;
    Library& library = harness.library();
    ThumbnailCache cache(harness.temp() / "cache");
    QImage picture(32, 18, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::darkMagenta);
    constexpr int kReels = 150;
    const auto now = std::chrono::system_clock::now();
    int cached = 0;
    for (int i = 0; i < kReels; ++i) {
        const Project reel = writeReel(harness.root() / ("r" + std::to_string(i)),
                                       reelInfo("Reel " + std::to_string(i), now - std::chrono::minutes(i)));
        // A third have no picture on disk; their movies are no movies, so making theirs fails.
        if (i % 3 != 0) {
            cache.store(reel, picture);
            ++cached;
        }
    }
    int announced = 0;
    QObject::connect(&library.pictures(), &ReelPictures::thumbnailChanged, [&] { ++announced; });
    library.scans().reloadInBackground();
    const auto made = [&] {
        return std::count_if(library.reels().projects().begin(), library.reels().projects().end(),
                             [&](const Project& p) { return library.pictures().hasThumbnail(p.folder()); });
    };
    ASSERT_TRUE(waitUntil([&] { return made() == cached; }));
    library.waitForBackgroundWork();
    QApplication::processEvents();
    ASSERT_EQ(library.reels().projects().size(), std::size_t(kReels));
    for (const Project& reel : library.reels().projects()) {
        EXPECT_EQ(library.pictures().hasThumbnail(reel.folder()), cache.contains(reel)) << reel.info().name;
    }
    EXPECT_EQ(announced, 0);
    EXPECT_EQ(library.pictures().memory().count(), 0u);
}

// The scans and pictures give way to the interface's thread when both want the processor.
TEST(LibraryLoading, BackgroundWorkRunsBelowTheInterfacesPriority) {
    const auto niceOf = [] {
        errno = 0;
        return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
    };
    const int interface = niceOf();
    BackgroundQueue queue(1);
    QObject receiver;
    std::optional<int> background;
    queue.run(&receiver, BackgroundPriority::utility, niceOf, [&](int nice) { background = nice; });
    ASSERT_TRUE(waitUntil([&] { return background.has_value(); }));
    EXPECT_EQ(*background, std::min(interface + 10, 19));
    EXPECT_EQ(niceOf(), interface) << "the interface's own thread is left as it was";
}

using LibraryLoadingWindow = LibraryWindowTest;

TEST_F(LibraryLoadingWindow, ShowsEveryReelOnceTheLoadFinishes) {
    // Forty reels, five a day over eight days.
    const QDate today = QDate::currentDate();
    std::set<fs::path> written;
    for (int i = 0; i < 40; ++i) {
        const QDate day = today.addDays(-(i / 5));
        const fs::path folder =
            harness.root() / day.toString(Qt::ISODate).toStdString() / ("10.0" + std::to_string(i % 5) + ".00");
        writeReel(folder, reelInfo("Reel " + std::to_string(i), at(QDateTime(day, QTime(10, i % 5))), 30));
        written.insert(folder);
    }
    Library& library = harness.library();
    LibraryView* view = showWindow();
    QApplication::processEvents();
    library.scans().reloadInBackground();
    EXPECT_TRUE(library.scans().isLoading());

    // Loading (the list comes through the event loop): no first-run state and no count,
    // which would flash before the reels.
    EXPECT_FALSE(view->emptyView()->isVisible());
    EXPECT_TRUE(view->subtitleText().isEmpty());
    EXPECT_TRUE(view->sections().empty());

    ASSERT_TRUE(waitUntil([&] { return !library.scans().isLoading(); }));
    EXPECT_EQ(view->subtitleText(), QStringLiteral("40 REELS · 20:00 RECORDED"));
    EXPECT_FALSE(view->emptyView()->isVisible());
    ASSERT_EQ(view->sections().size(), 8u);
    std::vector<fs::path> shown;
    for (DaySection* section : view->sections()) {
        EXPECT_EQ(section->grid()->reels().size(), 5u) << section->title().toStdString();
        for (const Project& reel : section->grid()->reels()) shown.push_back(reel.folder());
    }
    EXPECT_EQ(std::set<fs::path>(shown.begin(), shown.end()), written);
    EXPECT_EQ(shown, folders(library.reels().projects())) << "newest first, each once";

    // Every card is there, in view, once its part of the grid is scrolled to.
    QScrollBar* bar = view->scrollArea()->verticalScrollBar();
    const QWidget* content = view->scrollArea()->widget();
    const DaySection* last = view->sections().back();
    EXPECT_GE(content->height(), last->mapTo(content, QPoint(0, last->height())).y()) << "the content holds every day";
    EXPECT_EQ(bar->maximum() + bar->pageStep(), content->height());
    std::set<fs::path> carded;
    for (int value = 0;; value = std::min(bar->maximum(), value + bar->pageStep())) {
        bar->setValue(value);
        QApplication::processEvents();
        for (const fs::path& folder : written) {
            ReelCard* card = view->card(folder);
            if (card && card->isVisible() && !card->visibleRegion().isEmpty()) carded.insert(folder);
        }
        if (value == bar->maximum()) break;
    }
    EXPECT_EQ(carded, written);
    bar->setValue(0);
    QApplication::processEvents();
    QDir().mkpath(QStringLiteral(LUMIVID_SHOTS_DIR));
    EXPECT_TRUE(host.grab().save(QStringLiteral(LUMIVID_SHOTS_DIR "/library-loaded-in-background.png")));
}

// A warm disk cache only has the scan make sure of each picture; the cards in view, made before
// or after that, read theirs in. None is left waiting.
TEST_F(LibraryLoadingWindow, CardsInViewTakeTheirPicturesFromTheDiskCache) {
    ThumbnailCache cache(harness.temp() / "cache");
    QImage picture(64, 36, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::darkCyan);
    const auto now = std::chrono::system_clock::now();
    for (int i = 0; i < 40; ++i) {
        const Project reel = writeReel(harness.root() / ("r" + std::to_string(i)),
                                       reelInfo("Reel " + std::to_string(i), now - std::chrono::minutes(i)));
        cache.store(reel, picture);
    }
    Library& library = harness.library();
    LibraryView* view = showWindow();
    library.scans().reloadInBackground();
    const auto cardsInView = [&] {
        std::vector<ReelCard*> out;
        for (DaySection* section : view->sections()) {
            for (ReelCard* card : section->grid()->cards()) {
                if (card->isVisible() && !card->visibleRegion().isEmpty()) out.push_back(card);
            }
        }
        return out;
    };
    const auto pictured = [&] {
        const auto cards = cardsInView();
        return !cards.empty() && std::all_of(cards.begin(), cards.end(), [](ReelCard* c) { return c->hasThumb(); });
    };
    ASSERT_TRUE(waitUntil(pictured));
    // Scrolled to the end, the cards that come into view take theirs as well.
    QScrollBar* bar = view->scrollArea()->verticalScrollBar();
    bar->setValue(bar->maximum());
    ASSERT_TRUE(waitUntil(pictured));
}

}  // namespace
}  // namespace lumivid::test

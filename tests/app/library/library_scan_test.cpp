/*
 * Tests of the library's scans, search, day grouping and folders, most of them building a
 * LibraryHarness, writing reels into its root with writeReel and calling scans().reload() before
 * reading reels(). The scan fills the project list newest first, keeps scan order among equal
 * dates, and tells the recovery copies which reels hold an edit beside them. The query set on
 * reels() filters that list, and days() groups the filtered list under titles measured from the
 * day given to setToday. The folder tests cover how new reel folders are named and where the
 * library root and the export folder are taken from.
 */
#include <QDir>
#include <QLocale>
#include <QSettings>

#include "app/settings/settings_store.h"
#include "core/model/recovery_copies.h"
#include "library_fixtures.h"

namespace lumivid::test {
namespace {

using std::chrono::hours;

// writeFixtureLibrary returns the names the scan should find, in order; the second check pins that
// list too, so a fixture that stops writing the expected reels fails here rather than passing with
// a shorter list.
TEST(LibraryScan, FindsTheGoodReelsNewestFirstAndNothingElse) {
    LibraryHarness harness;
    const std::vector<std::string> expected = writeFixtureLibrary(harness.root());

    harness.library().scans().reload();

    EXPECT_EQ(names(harness.library().reels().projects()), expected);
    EXPECT_EQ(expected, (std::vector<std::string>{"Top", "In a day", "Older"}));
}

TEST(LibraryScan, CreatesAMissingLibraryFolderAndFindsNothing) {
    LibraryHarness harness;
    // The harness does not make its root, so the folder seen afterwards is made by the scan
    // itself.
    ASSERT_FALSE(fs::exists(harness.root()));
    harness.library().scans().reload();
    EXPECT_TRUE(fs::is_directory(harness.root()));
    EXPECT_TRUE(harness.library().reels().projects().empty());
}

TEST(LibraryScan, EqualDatesKeepTheOrderTheScanFoundThem) {
    LibraryHarness harness;
    // All three reels share one time, so the expected A, B, C order can come from the order of the
    // scan alone, never from a date.
    const auto when = at(QDateTime(QDate(2024, 5, 10), QTime(9, 0)));
    writeReel(harness.root() / "a", reelInfo("A", when));
    writeReel(harness.root() / "b", reelInfo("B", when));
    writeReel(harness.root() / "c", reelInfo("C", when));
    harness.library().scans().reload();
    EXPECT_EQ(names(harness.library().reels().projects()), (std::vector<std::string>{"A", "B", "C"}));
}

TEST(LibraryScan, NeverTouchesTheQuery) {
    LibraryHarness harness;
    Library& library = harness.library();
    writeReel(harness.root() / "a", reelInfo("A", std::chrono::system_clock::now()));
    int queries = 0;
    QObject::connect(&library.reels(), &ReelList::queryChanged, [&] { ++queries; });
    // setQuery emits queryChanged once; the count still being one after the reload shows the scan
    // neither cleared nor set the query again.
    library.reels().setQuery(QStringLiteral("x"));
    library.scans().reload();
    EXPECT_EQ(library.reels().query(), QStringLiteral("x"));
    EXPECT_EQ(queries, 1);
}

// Edits kept beside a reel (when no folder of copies took them) are offered at the next start:
// the scans, on the library's threads, tell the copies which reels hold one, so that opening
// the reel asks without the window reading the disk. The hidden copy is no reel of its own.
TEST(LibraryScan, TellsTheRecoveryCopiesWhichReelsHoldOneBesideThem) {
    for (const bool inBackground : {false, true}) {
        SCOPED_TRACE(inBackground ? "in the background" : "on the calling thread");
        // The test reads known() on this object after the harness's scan, so what the scan reports
        // reaches it through the services it was assigned to.
        const RecoveryCopies copies({}, RecoveryCopies::Beside::allowed);
        LibraryHarness harness([&](LibraryServices& services) { services.recoveryCopies = copies; });
        const auto when = at(QDateTime(QDate(2024, 5, 10), QTime(9, 0)));
        const Project kept = writeReel(harness.root() / "a", reelInfo("Kept", when));
        // The second reel sits one folder deeper, inside a day folder, and is an hour newer, so it
        // must be found and listed first.
        const Project other = writeReel(harness.root() / "2024-05-10" / "b", reelInfo("Other", when + hours(1)));
        // The file beside the first reel holds that reel's own encoded info; the names checked
        // below show the scan does not list it as a third reel.
        writeFile(RecoveryCopies::besideFile(kept.folder()), *kept.info().encodeFile());
        copies.list();
        // After list() but before any scan, known() gives false, not an empty optional, for a reel
        // that does hold a copy beside it.
        EXPECT_EQ(copies.known(kept), std::optional(false)) << "not known before a scan";

        if (inBackground) {
            bool heard = false;
            // waitUntil spins until the background scan calls back, and by then the copies must
            // already have been told.
            harness.library().scans().reloadInBackground(LibraryScans::ListMotion::none, [&] { heard = true; });
            ASSERT_TRUE(waitUntil([&] { return heard; }));
        } else {
            harness.library().scans().reload();
        }
        EXPECT_EQ(copies.known(kept), std::optional(true));
        EXPECT_EQ(copies.known(other), std::optional(false));
        EXPECT_EQ(names(harness.library().reels().projects()), (std::vector<std::string>{"Other", "Kept"}));
    }
}

struct SearchCase {
    const char* query;
    std::vector<std::string> expected;
};

TEST(LibraryScan, SearchByName) {
    LibraryHarness harness;
    const auto base = at(QDateTime(QDate(2024, 5, 10), QTime(9, 0)));
    writeReel(harness.root() / "a", reelInfo("Onboarding FLOW", base + hours(2)));
    writeReel(harness.root() / "b", reelInfo("Billing", base + hours(1)));
    writeReel(harness.root() / "c", reelInfo("Flow two", base));
    harness.library().scans().reload();
    // Blank queries of spaces and tabs match every reel; a query is trimmed and matches part of a
    // name in any case, but a trailing newline is not trimmed away, so "flow\n" matches nothing.
    const SearchCase cases[] = {
        {"", {"Onboarding FLOW", "Billing", "Flow two"}},
        {"   \t ", {"Onboarding FLOW", "Billing", "Flow two"}},
        {"flow", {"Onboarding FLOW", "Flow two"}},
        {"  bill ", {"Billing"}},
        {"flow\n", {}},
        {"nothing", {}},
    };
    for (const SearchCase& c : cases) {
        harness.library().reels().setQuery(QString::fromUtf8(c.query));
        EXPECT_EQ(names(harness.library().reels().filtered()), c.expected) << "query \"" << c.query << "\"";
    }
}

TEST(LibraryDays, TitlesByDistanceFromToday) {
    // The default locale is set to US English so the names of days and months come out in English;
    // the saved language is put back at the end.
    const QLocale::Language saved = QLocale().language();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QDate today(2024, 5, 10);  // a Friday
    struct Case {
        QDate day;
        const char* title;
    };
    // Today and yesterday are named; other days of this year get a weekday and short date, and any
    // day of an earlier year gets month, day and year with no weekday.
    const Case cases[] = {
        {today, "Today"},
        {QDate(2024, 5, 9), "Yesterday"},
        {QDate(2024, 5, 8), "Wednesday, May 8"},
        {QDate(2024, 1, 1), "Monday, Jan 1"},
        {QDate(2023, 12, 31), "Dec 31, 2023"},
        {QDate(2019, 7, 4), "Jul 4, 2019"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReelList::dayTitle(c.day, today).toStdString(), c.title) << c.day.toString().toStdString();
    }
    // New Year's Day: yesterday lies in the year before.
    EXPECT_EQ(ReelList::dayTitle(QDate(2024, 12, 31), QDate(2025, 1, 1)), QStringLiteral("Yesterday"));
    QLocale::setDefault(QLocale(saved));
}

TEST(LibraryDays, GroupsTheSearchResultByDayNewestFirst) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    LibraryHarness harness;
    const QDate today = QDate::currentDate();
    const auto on = [](QDate day, int hour) { return at(QDateTime(day, QTime(hour, 0))); };
    writeReel(harness.root() / "a", reelInfo("Morning", on(today, 9)));
    writeReel(harness.root() / "b", reelInfo("Evening", on(today, 20)));
    writeReel(harness.root() / "c", reelInfo("Before", on(today.addDays(-1), 12)));
    writeReel(harness.root() / "d", reelInfo("Long ago", on(QDate(2001, 3, 2), 12)));
    harness.library().reels().setToday(today);  // titled from the day the reels were dated on
    harness.library().scans().reload();

    // Three groups for four reels: both of today's share one, and inside it the evening reel comes
    // before the morning one, newest first within a day as well as between days.
    const auto days = harness.library().reels().days();
    ASSERT_EQ(days.size(), 3u);
    EXPECT_EQ(days[0].title, QStringLiteral("Today"));
    EXPECT_EQ(names(days[0].reels), (std::vector<std::string>{"Evening", "Morning"}));
    EXPECT_EQ(days[1].title, QStringLiteral("Yesterday"));
    EXPECT_EQ(days[2].title, QStringLiteral("Mar 2, 2001"));

    // The groups follow the filtered list: a query matching one reel leaves one day, and one
    // matching none leaves no days at all rather than empty ones.
    harness.library().reels().setQuery(QStringLiteral("ago"));
    ASSERT_EQ(harness.library().reels().days().size(), 1u);
    harness.library().reels().setQuery(QStringLiteral("zzz"));
    EXPECT_TRUE(harness.library().reels().days().empty());
}

TEST(LibraryFolder, NewReelFoldersTakeASuffixOnAClash) {
    LibraryHarness harness;
    const QDateTime when(QDate(2024, 5, 10), QTime(14, 3, 9));
    const fs::path day = harness.root() / "2024-05-10";
    Library& library = harness.library();
    // Each call makes the folder it returns (the directory check below shows this), so a second
    // call for the same second clashes and takes the next suffix, -2, then -3.
    EXPECT_EQ(library.folders().newProjectFolder(when), day / "14.03.09");
    EXPECT_EQ(library.folders().newProjectFolder(when), day / "14.03.09-2");
    EXPECT_EQ(library.folders().newProjectFolder(when), day / "14.03.09-3");
    // A plain file in the way counts as a clash too.
    writeFile(day / "14.03.09-4", "in the way");
    EXPECT_EQ(library.folders().newProjectFolder(when), day / "14.03.09-5");
    EXPECT_TRUE(fs::is_directory(day / "14.03.09-3"));
    // The first folder handed out is still counted as being written.
    EXPECT_TRUE(library.folders().isBeingWritten(day / "14.03.09"));
}

TEST(LibraryFolder, RootAndExportFolder) {
    TempDir dir;
    privateSettings(dir.path() / "config");
    SettingsStore store;
    // exportFolder is removed first so the test starts with no saved choice.
    store.open()->remove(QStringLiteral("exportFolder"));
    {
        ScopedEnv env("LUMIVID_LIBRARY_DIR", (dir.path() / "lib").string());
        EXPECT_EQ(LibraryFolders::root(), dir.path() / "lib");
        // With no export folder set, or an empty one, exports go to Exports inside the library
        // root; any other value is used as given.
        EXPECT_EQ(LibraryFolders::exportFolder(store), dir.path() / "lib" / "Exports");
        store.open()->setValue(QStringLiteral("exportFolder"), QString());
        EXPECT_EQ(LibraryFolders::exportFolder(store), dir.path() / "lib" / "Exports");
        store.open()->setValue(QStringLiteral("exportFolder"), QStringLiteral("/somewhere/else"));
        EXPECT_EQ(LibraryFolders::exportFolder(store), fs::path("/somewhere/else"));
        // A settings file edited by hand: "~/" is the home folder, never a folder named "~".
        store.open()->setValue(QStringLiteral("exportFolder"), QStringLiteral("~/Renders"));
        EXPECT_EQ(LibraryFolders::exportFolder(store), fs::path(QDir::homePath().toStdString()) / "Renders");
        store.open()->remove(QStringLiteral("exportFolder"));
        // Reading the root and the export folder made nothing on disk.
        EXPECT_FALSE(fs::exists(dir.path() / "lib"));
    }
    // Empty counts as unset: never the working folder.
    ScopedEnv empty("LUMIVID_LIBRARY_DIR", "");
    // With the variable empty the root falls back to an absolute folder named Lumivid.
    EXPECT_EQ(LibraryFolders::root().filename(), fs::path("Lumivid"));
    EXPECT_TRUE(LibraryFolders::root().is_absolute());
}

}  // namespace
}  // namespace lumivid::test

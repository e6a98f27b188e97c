// The real application recording on an X server of the test's own, ended every way a recording
// can end against the user's will (a signal, a kill, the X server gone, a disk that fills), and
// refused where it cannot be written. Each case runs in a home of its own; after each, the next
// start of the application must show the reel whole and leave nothing else behind.

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <iterator>

#include "core/model/project.h"
#include "core/model/recording_events.h"
#include "core/recording/recording_journal.h"
#include "desk.h"
#include "e2e/common/reel_files.h"
#include "platform/common/host_clock.h"
#include "support/temp_dir.h"

namespace lumivid::e2e {
namespace {

namespace fs = std::filesystem;

// What is in the library besides whole reels: files other than a reel's three, and folders that
// are empty or hold no reel.
std::vector<std::string> leftBehind(const fs::path& library) {
    std::vector<std::string> left;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(library, error); it != fs::recursive_directory_iterator();
         it.increment(error)) {
        const fs::path& path = it->path();
        const fs::path relative = path.lexically_relative(library);
        const auto depth = std::distance(relative.begin(), relative.end());
        if (it->is_directory()) {
            if (fs::is_empty(path, error) || depth > 2) left.push_back(relative.string());
            continue;
        }
        const std::string name = path.filename().string();
        const bool reelFile = depth == 3 && (name == "raw.mov" || name == "events.json" || name == "project.json");
        if (!reelFile) left.push_back(relative.string());
    }
    return left;
}

std::vector<std::string> entriesOf(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) names.push_back(entry.path().filename().string());
    return names;
}

// The processors this process may run on (its affinity), which a test pinned to a few of the
// machine's processors is given, at least one.
unsigned processorsOfThisProcess() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof(set), &set) != 0) return 1;
    return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
}

// A machine kept busy: one process spinning on every processor this process may use, from
// construction until destruction. A recording is itself the load a user's machine carries, and
// often not the only one; what reaches the disk must not wait for a moment the encoder has to
// spare.
class BusyProcessors {
public:
    BusyProcessors() {
        const unsigned count = processorsOfThisProcess();
        for (unsigned i = 0; i < count; ++i) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                // Only what is safe in the child of a process with threads: a loop, no calls.
                volatile unsigned long spins = 0;
                for (;;) spins = spins + 1;
            }
            if (pid > 0) children_.push_back(pid);
        }
    }
    ~BusyProcessors() {
        for (const pid_t pid : children_) ::kill(pid, SIGKILL);
        for (const pid_t pid : children_) ::waitpid(pid, nullptr, 0);
    }
    BusyProcessors(const BusyProcessors&) = delete;
    BusyProcessors& operator=(const BusyProcessors&) = delete;

private:
    std::vector<pid_t> children_;
};

// --- A recording ended against the user's will ------------------------------------------------

enum class Ending { signal, kill, xServerGone, diskFills };

// What tells a movie's length apart from the moment its last frame was taken: that frame's own
// length, and the container's rounding. Not a time any machine takes.
constexpr double kFrameRounding = 0.1;
// A time as events.json and the journal write it, as text.
constexpr double kWrittenTime = 0.002;

struct EndingCase {
    const char* name;
    Ending ending;
    int signal;        // for Ending::signal
    double atSeconds;  // after the first frame
    // Every processor kept busy from before Record until the recording has ended: the movie
    // must still be rebuilt whole, with its clicks. How much of its end such a load costs is a
    // time, measured by bench/record_kill_under_load.sh.
    bool underLoad = false;
};

void PrintTo(const EndingCase& c, std::ostream* out) { *out << c.name; }

class RecordingEnds : public ::testing::TestWithParam<EndingCase> {};

TEST_P(RecordingEnds, TheNextStartShowsTheWholeReelAndNothingElse) {
    const EndingCase& c = GetParam();
    Desk desk;
    ASSERT_TRUE(desk.ready()) << "Xvfb and openbox";
    // The disk that fills is a small one of its own: it starts with room for a recording (the
    // recorder asks for 500 MB) and is filled to a few kilobytes during it.
    std::optional<SmallDisk> disk;
    if (c.ending == Ending::diskFills) {
        disk.emplace(desk.home() / "disk", SmallDisk::Options{QStringLiteral("540m"), false});
        if (!disk->mounted()) GTEST_SKIP() << "no small disk can be mounted here: " << disk->whyNot().toStdString();
        desk.useLibrary(desk.home() / "disk" / "library", &*disk);
    }

    QProcess app;
    desk.startApp(app);
    ASSERT_TRUE(waitUntil([&] { return desk.mainWindowShows(); })) << desk.lastLog();
    std::optional<BusyProcessors> load;
    if (c.underLoad) load.emplace();
    std::optional<double> start;
    ASSERT_TRUE(desk.askToRecord([&] { return (start = firstFrame(desk.seenLibrary())).has_value(); }))
        << desk.lastLog();

    // Clicks early in each two seconds, on the desktop. Each is waited for until the recording's
    // journal holds it, so the application has it before the recording ends, however busy the
    // machine; the journal's rows are the times the application gave them.
    std::vector<MadeClick> clicks;
    std::vector<RecordingEvents::Row> journalled;
    const double positions[][2] = {{0.1, 0.2}, {0.25, 0.5}, {0.4, 0.3}};
    for (int k = 0; k < 3; ++k) {
        const double at = 0.5 + 2.0 * k;
        if (at > c.atSeconds - 0.4) break;
        sleepUntil(*start + at);
        auto made = desk.click(positions[k][0], positions[k][1]);
        ASSERT_TRUE(made);
        clicks.push_back(*made);
        ASSERT_TRUE(waitUntil([&] {
            const auto reels = reelFolders(desk.seenLibrary());
            if (reels.empty()) return false;
            const auto journal = RecordingJournal::read(RecordingJournal::pathIn(reels.front()));
            if (!journal || journal->clicks.size() < clicks.size()) return false;
            journalled = journal->clicks;
            return true;
        })) << "click " << k << " never reached the recording's journal\n"
            << desk.lastLog();
    }
    ASSERT_EQ(journalled.size(), clicks.size()) << "a click the test never made";
    sleepUntil(*start + c.atSeconds);
    // The longest the movie may run: to the moment the application has ended (measured below,
    // after it), or for a full disk to the stop the application chose.
    double latestEnd = 0;
    std::uintmax_t bytesAtEnd = 0;  // raw.mov as a kill left it

    switch (c.ending) {
        case Ending::signal:
        case Ending::kill:
            ::kill(static_cast<pid_t>(app.processId()), c.ending == Ending::kill ? SIGKILL : c.signal);
            ASSERT_TRUE(app.waitForFinished(120000)) << desk.lastLog();
            latestEnd = hostTimeNow() - *start;
            if (c.ending == Ending::signal) {
                EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << desk.lastLog();
                EXPECT_EQ(app.exitCode(), 0) << desk.lastLog();
            }
            // What the kill left on the disk, before the next start rebuilds it.
            if (const auto reels = reelFolders(desk.seenLibrary()); !reels.empty()) {
                std::error_code error;
                const auto bytes = fs::file_size(reels.front() / "raw.mov", error);
                if (!error) bytesAtEnd = bytes;
            }
            break;
        case Ending::xServerGone:
            desk.killXServer();
            ASSERT_TRUE(app.waitForFinished(120000)) << "the application ends with its display\n" << desk.lastLog();
            latestEnd = hostTimeNow() - *start;
            ASSERT_TRUE(desk.restartXServer());
            break;
        case Ending::diskFills: {
            ASSERT_TRUE(disk->shell(
                QStringLiteral("fallocate -l $(( $(df -B1 --output=avail \"$1\" | tail -n 1) - 8192 )) \"$1/filler\""),
                {QString::fromStdString((desk.home() / "disk").string())}));
            // The recording stops by itself and keeps what it has.
            ASSERT_TRUE(waitUntil([&] { return !desk.barShows(); })) << desk.lastLog();
            latestEnd = hostTimeNow() - *start;
            ::kill(static_cast<pid_t>(app.processId()), SIGTERM);
            ASSERT_TRUE(app.waitForFinished(120000)) << desk.lastLog();
            EXPECT_EQ(app.exitCode(), 0) << desk.lastLog();
            // The user makes room before the next start.
            ASSERT_TRUE(disk->shell(QStringLiteral("rm -f \"$1/filler\""),
                                    {QString::fromStdString((desk.home() / "disk").string())}));
            break;
        }
    }
    load.reset();
    const std::string firstLog = desk.lastLog();

    // The next start: the reel is in the library, whole, and nothing else is left.
    QProcess next;
    desk.startApp(next);
    ASSERT_TRUE(waitUntil([&] { return desk.mainWindowShows(); })) << desk.lastLog();
    const fs::path library = desk.seenLibrary();
    ASSERT_TRUE(waitUntil([&] {
        const auto reels = reelFolders(library);
        return reels.size() == 1 && fs::exists(reels.front() / "project.json") &&
               !fs::exists(RecordingJournal::pathIn(reels.front()));
    })) << firstLog
        << "\n--- next start ---\n"
        << desk.lastLog();
    ASSERT_TRUE(waitUntil([&] { return desk.lastLog().find("The library lists 1 reel") != std::string::npos; }))
        << desk.lastLog();
    const fs::path reel = reelFolders(library).front();
    // Read while the namespace of a small disk still exists.
    const double seconds = movieSeconds(reel / "raw.mov");
    const auto events = RecordingEvents::decodeFile(readAll(reel / "events.json"));
    const auto project = Project::load(reel);
    const std::vector<std::string> left = leftBehind(library);

    ::kill(static_cast<pid_t>(next.processId()), SIGTERM);
    ASSERT_TRUE(next.waitForFinished(120000));
    EXPECT_EQ(next.exitCode(), 0) << desk.lastLog();

    SCOPED_TRACE(firstLog + "\n--- next start ---\n" + desk.lastLog() + "\nraw.mov held " +
                 std::to_string(bytesAtEnd) + " bytes at the end");
    // The movie plays, and runs no further than the moment the application ended (a frame's
    // length of rounding aside). How much of its end an ending costs is a time, measured by
    // bench/record_kill_under_load.sh.
    EXPECT_GT(seconds, 0.0);
    EXPECT_LE(seconds, latestEnd + kFrameRounding);
    ASSERT_TRUE(events) << events.error().describe();
    // A reel keeps the clicks its movie reaches, in the order they were made, at the times the
    // application gave them (on the movie's clock) and where they were made; one the movie lost
    // the moment of is not in it.
    std::size_t reached = 0;
    while (reached < journalled.size() && journalled[reached][0] - *start < seconds - kFrameRounding) ++reached;
    EXPECT_GE(events->clicks.size(), reached) << "the movie lasts " << seconds << " s";
    EXPECT_LE(events->clicks.size(), clicks.size()) << "the movie lasts " << seconds << " s";
    for (const auto& row : events->clicks) EXPECT_LE(row[0], seconds) << "a click after the movie's end";
    for (std::size_t k = 0; k < events->clicks.size() && k < clicks.size(); ++k) {
        if (k > 0) {
            EXPECT_GT(events->clicks[k][0], events->clicks[k - 1][0]) << "click " << k;
        }
        EXPECT_NEAR(events->clicks[k][0], journalled[k][0] - *start, kWrittenTime) << "click " << k;
        EXPECT_NEAR(events->clicks[k][1], clicks[k].x, 0.01) << "click " << k;
        EXPECT_NEAR(events->clicks[k][2], clicks[k].y, 0.01) << "click " << k;
    }
    ASSERT_TRUE(project) << project.error().describe();
    EXPECT_TRUE(QString::fromStdString(project->info().name)
                    .contains(QRegularExpression(QStringLiteral("^Recording [A-Z][a-z]{2} \\d{1,2}, \\d{2}:\\d{2}$"))))
        << project->info().name;
    EXPECT_TRUE(left.empty()) << ::testing::PrintToString(left);
    EXPECT_TRUE(entriesOf(desk.runtime()).empty()) << ::testing::PrintToString(entriesOf(desk.runtime()));
}

INSTANTIATE_TEST_SUITE_P(Endings, RecordingEnds,
                         ::testing::Values(EndingCase{"sigterm_at_1s", Ending::signal, SIGTERM, 1.0},
                                           EndingCase{"sigterm_at_6s", Ending::signal, SIGTERM, 6.0},
                                           EndingCase{"sigint_at_3s", Ending::signal, SIGINT, 3.0},
                                           EndingCase{"sighup_at_3s", Ending::signal, SIGHUP, 3.0},
                                           EndingCase{"kill9_at_6s", Ending::kill, SIGKILL, 6.0},
                                           EndingCase{"kill9_at_3s_under_load", Ending::kill, SIGKILL, 3.0, true},
                                           EndingCase{"x_server_killed_at_6s", Ending::xServerGone, 0, 6.0},
                                           EndingCase{"disk_fills_at_2s", Ending::diskFills, 0, 2.0}),
                         [](const ::testing::TestParamInfo<EndingCase>& info) { return std::string(info.param.name); });

// --- A recording refused -----------------------------------------------------------------------

enum class Trouble { readOnly, cannotBeMade, nearlyFull };

struct RefusalCase {
    const char* name;
    Trouble trouble;
    const char* reason;  // as the user reads it after the library's path
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

class RecordingRefused : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RecordingRefused, SaysWhyAndLeavesNothing) {
    const RefusalCase& c = GetParam();
    Desk desk;
    ASSERT_TRUE(desk.ready()) << "Xvfb and openbox";
    std::optional<SmallDisk> disk;
    fs::path library = desk.home() / "library";
    switch (c.trouble) {
        case Trouble::readOnly:
            if (::geteuid() != 0) {
                fs::create_directories(library);
                fs::permissions(library, fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
            } else {
                // Root writes through permissions: a read-only disk stops it.
                disk.emplace(library, SmallDisk::Options{QStringLiteral("1m"), true});
            }
            break;
        case Trouble::cannotBeMade:
            // A file where a folder of the path should be.
            test::writeFile(desk.home() / "videos", "not a folder");
            library = desk.home() / "videos" / "library";
            break;
        case Trouble::nearlyFull:
            disk.emplace(desk.home() / "disk", SmallDisk::Options{QStringLiteral("100m"), false});
            library = desk.home() / "disk" / "library";
            break;
    }
    if (disk && !disk->mounted()) GTEST_SKIP() << "no small disk can be mounted here: " << disk->whyNot().toStdString();
    desk.useLibrary(library, disk ? &*disk : nullptr);

    QProcess app;
    desk.startApp(app);
    ASSERT_TRUE(waitUntil([&] { return desk.mainWindowShows(); })) << desk.lastLog();
    const std::string message =
        "Lumivid can’t write to ~/" + library.lexically_relative(desk.home()).string() + ": " + c.reason;
    EXPECT_TRUE(desk.askToRecord([&] { return desk.lastLog().find(message) != std::string::npos; }))
        << "looked for: " << message << "\n"
        << desk.lastLog();
    const fs::path seen = desk.seenLibrary();
    const std::vector<std::string> left =
        reelFolders(seen).empty() ? leftBehind(seen) : std::vector<std::string>{"a reel"};
    ::kill(static_cast<pid_t>(app.processId()), SIGTERM);
    ASSERT_TRUE(app.waitForFinished(120000));
    EXPECT_EQ(app.exitCode(), 0) << desk.lastLog();
    EXPECT_TRUE(left.empty()) << ::testing::PrintToString(left);
    EXPECT_TRUE(entriesOf(desk.runtime()).empty()) << ::testing::PrintToString(entriesOf(desk.runtime()));
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, RecordingRefused,
    ::testing::Values(RefusalCase{"read_only_library", Trouble::readOnly, "it is read-only"},
                      RefusalCase{"library_cannot_be_made", Trouble::cannotBeMade, "the folder is missing"},
                      RefusalCase{"disk_nearly_full", Trouble::nearlyFull, "the disk is full"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lumivid::e2e

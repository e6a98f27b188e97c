#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "app/recorder/recording_disk_watch.h"
#include "core/media/movie_probe.h"
#include "core/model/project.h"
#include "core/recording/recording_journal.h"
#include "recorder_harness.h"

namespace lumivid {
namespace {

using test::RecorderHarness;
namespace fs = std::filesystem;

constexpr std::uint64_t kMB = 1'000'000;

class RecordingSpace : public ::testing::Test, public RecorderHarness {
protected:
    // Until the hand-over of the recording under way has ended, however it ended.
    std::optional<QString> handOverEnd() {
        std::optional<QString> handed;
        QObject::connect(&controller(), &RecordingController::handedOver, &controller(),
                         [&handed](const QString& folder) { handed = folder; });
        EXPECT_TRUE(test::waitUntil([&] { return handed.has_value(); }));
        return handed;
    }
    QString lastToast() const { return notices->toasts.empty() ? QString() : notices->toasts.back(); }
};

// A library that cannot take a recording refuses it before any device opens, in the user's
// words, with the home folder written "~".
TEST_F(RecordingSpace, StartIsRefusedWhenTheLibraryCannotTakeARecording) {
    enum class Library { low, readOnly, missing };
    const struct {
        const char* name;
        Library library;
        const char* shown;
    } cases[] = {
        {"under the floor", Library::low,
         "Lumivid can’t write to ~/library: the disk is full (312 MB free; a recording needs at least 500 MB)."},
        {"read-only", Library::readOnly, "Lumivid can’t write to ~/library: it is read-only."},
        {"missing", Library::missing, "Lumivid can’t write to ~/in-the-way/Lumivid: the folder is missing."},
    };
    const fs::path home = libraryHarness.temp();
    test::ScopedEnv homeEnv("HOME", home.string());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Root ignores permissions: a read-only folder is writable to it.
        if (c.library == Library::readOnly && ::geteuid() == 0) continue;
        notices->alerts.clear();
        screen->starts = 0;
        freeBytes.reset();
        std::optional<test::ScopedEnv> elsewhere;
        fs::create_directories(libraryHarness.root());
        if (c.library == Library::low) freeBytes = 312 * kMB;
        if (c.library == Library::readOnly)
            fs::permissions(libraryHarness.root(), fs::perms::owner_write, fs::perm_options::remove);
        if (c.library == Library::missing) {
            // A file where a folder of the path should be: the library cannot be made.
            test::writeFile(home / "in-the-way", "");
            elsewhere.emplace("LUMIVID_LIBRARY_DIR", (home / "in-the-way" / "Lumivid").string());
        }
        controller().openBar();
        controller().start();
        // The disk is asked on a thread of its own: its answer comes back first.
        settlePreparation();
        fs::permissions(libraryHarness.root(), fs::perms::owner_all, fs::perm_options::add);

        EXPECT_EQ(controller().phase(), RecordingPhase::idle());
        EXPECT_FALSE(controller().isPreparing());
        EXPECT_EQ(screen->starts, 0) << "no device opens";
        EXPECT_TRUE(reelFolders().empty());
        ASSERT_EQ(notices->alerts.size(), 1u);
        EXPECT_EQ(notices->alerts[0].first, "Recording couldn’t start");
        EXPECT_EQ(notices->alerts[0].second, QString::fromUtf8(c.shown));
    }
}

// The library's disk as a test holds it: it tells `freeBytes` when asked, once the test lets it
// answer when it is held, and notes the threads that asked. A disk never let go answers when the
// probe goes, so no thread is left waiting.
class HeldDisk {
public:
    explicit HeldDisk(std::optional<std::uint64_t> freeBytes, bool held) : state_(std::make_shared<State>()) {
        state_->freeBytes = freeBytes;
        if (!held) answer();
    }
    ~HeldDisk() { answer(); }
    HeldDisk(const HeldDisk&) = delete;
    HeldDisk& operator=(const HeldDisk&) = delete;

    FreeSpaceProbe probe() const {
        return [state = state_](const fs::path&) {
            {
                const std::lock_guard lock(state->mutex);
                state->askedOn.push_back(std::this_thread::get_id());
            }
            state->answering.wait();
            ++state->answered;
            return state->freeBytes;
        };
    }
    void answer() {
        if (!state_->let.exchange(true)) state_->letGo.set_value();
    }
    std::vector<std::thread::id> askedOn() const {
        const std::lock_guard lock(state_->mutex);
        return state_->askedOn;
    }
    int answered() const { return state_->answered; }

private:
    struct State {
        std::optional<std::uint64_t> freeBytes;
        std::mutex mutex;
        std::vector<std::thread::id> askedOn;
        std::atomic<int> answered{0};
        std::atomic<bool> let{false};
        std::promise<void> letGo;
        std::shared_future<void> answering = letGo.get_future().share();
    };
    std::shared_ptr<State> state_;
};

// Record asks the library's disk on a thread of its own and the interface goes on meanwhile:
// nothing shows until the disk answers, a refused start shows no countdown, and a disk that
// says nothing within the limit is told to the user instead of being waited for. Its late
// answer tells nothing more, and a second press does not ask it again while it holds the first.
TEST_F(RecordingSpace, RecordAsksTheDiskOffTheInterfaceThread) {
    enum class Disk { ample, low, slow, silent };
    const struct {
        const char* name;
        Disk disk;
        int presses;
        const char* told;  // the alert; none: the countdown runs
    } cases[] = {
        {"room at once", Disk::ample, 1, nullptr},
        {"too little room", Disk::low, 1,
         "Lumivid can’t write to ~/library: the disk is full (312 MB free; a recording needs at least 500 MB)."},
        {"room, told before the limit", Disk::slow, 1, nullptr},
        {"no answer within the limit", Disk::silent, 1,
         "Lumivid can’t write to ~/library: the disk didn’t answer within 3 seconds."},
        {"pressed again while it holds the first ask", Disk::silent, 2,
         "Lumivid can’t write to ~/library: the disk didn’t answer within 3 seconds."},
    };
    const fs::path home = libraryHarness.temp();
    test::ScopedEnv homeEnv("HOME", home.string());
    const std::thread::id interfaceThread = std::this_thread::get_id();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetController();
        notices->alerts.clear();
        countdown->shown.clear();
        screen->starts = 0;
        const bool held = c.disk == Disk::slow || c.disk == Disk::silent;
        HeldDisk disk(c.disk == Disk::low ? 312 * kMB : 501 * kMB, held);
        freeSpace = disk.probe();
        controller().setCountdownOn(true);

        for (int press = 0; press < c.presses; ++press) {
            controller().openBar();
            controller().start();
            // Back at once, whatever the disk does: nothing has moved yet.
            EXPECT_EQ(controller().phase(), RecordingPhase::choosing());
            EXPECT_TRUE(countdown->shown.empty());
            EXPECT_TRUE(controller().isPreparing());
            if (held) {
                ASSERT_TRUE(test::waitUntil([&] { return !disk.askedOn().empty(); }));
                EXPECT_TRUE(controller().isPreparing()) << "still waiting for the disk";
            }
            if (c.disk == Disk::silent) {
                clock.advance(RecordingStart::kRoomCheckMs - 1);
                EXPECT_EQ(notices->alerts.size(), static_cast<std::size_t>(press)) << "not before the limit";
                clock.advance(1);
            }
            if (c.disk == Disk::slow) {
                clock.advance(RecordingStart::kRoomCheckMs - 1);
                disk.answer();
            }
            ASSERT_TRUE(test::waitUntil([&] { return !controller().isPreparing() || !countdown->shown.empty(); }));
        }
        if (c.disk == Disk::silent) {
            // Its answer comes at last and tells no more.
            disk.answer();
            ASSERT_TRUE(test::waitUntil([&] { return disk.answered() == 1; }));
            QCoreApplication::processEvents();
        }

        const std::vector<std::thread::id> asked = disk.askedOn();
        EXPECT_EQ(asked.size(), 1u) << "one ask of the disk";
        for (const std::thread::id thread : asked) EXPECT_NE(thread, interfaceThread);
        if (!c.told) {
            EXPECT_TRUE(notices->alerts.empty());
            EXPECT_EQ(controller().phase(), RecordingPhase::countdown(3));
            EXPECT_EQ(countdown->shown.size(), 1u);
            settlePreparation();
            clock.advance(2700);
            EXPECT_EQ(controller().phase(), RecordingPhase::recording());
            controller().finishNow();
            continue;
        }
        EXPECT_EQ(controller().phase(), RecordingPhase::idle());
        EXPECT_TRUE(countdown->shown.empty()) << "a refused start shows no countdown";
        EXPECT_EQ(screen->starts, 0);
        EXPECT_TRUE(reelFolders().empty());
        ASSERT_EQ(notices->alerts.size(), static_cast<std::size_t>(c.presses));
        for (const auto& alert : notices->alerts) {
            EXPECT_EQ(alert.first, "Recording couldn’t start");
            EXPECT_EQ(alert.second, QString::fromUtf8(c.told));
        }
    }
    freeSpace = nullptr;
}

// While a recording runs, its disk is asked once a second on a thread of its own, one question
// at a time, and answers on the main thread: room left lets the recording go on, too little stops
// it with what it has as before, and a disk that says nothing leaves the window answering and the
// recording going (asked again once it answers), and the quit does not wait for it. A capture
// that fails on a disk under the margin is told as a full disk, asked off that thread too.
TEST_F(RecordingSpace, RecordingAsksTheDiskOffTheInterfaceThread) {
    enum class Disk { ample, runningOut, silent, silentThenAmple, failedWhenLow };
    const struct {
        const char* name;
        Disk disk;
        std::size_t asks;
        const char* told;  // the note of the stop; none: it runs until the quit
    } cases[] = {
        {"room left", Disk::ample, 1, nullptr},
        {"under the margin", Disk::runningOut, 1,
         "The disk is almost full, so the recording was stopped. It is kept up to that point."},
        {"no answer", Disk::silent, 1, nullptr},
        {"an answer at last", Disk::silentThenAmple, 2, nullptr},
        {"a failure under the margin", Disk::failedWhenLow, 1,
         "The disk is full, so the recording was stopped. It is kept up to that point."},
    };
    const std::thread::id interfaceThread = std::this_thread::get_id();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetController();
        notices->toasts.clear();
        const bool silent = c.disk == Disk::silent || c.disk == Disk::silentThenAmple;
        const bool low = c.disk == Disk::runningOut || c.disk == Disk::failedWhenLow;
        HeldDisk disk(low ? 150 * kMB : 1000 * kMB, silent);
        // Record's own question is answered at once; the recording's go to the disk held. The
        // flag is shared: a thread still asking may outlive this case.
        auto recording = std::make_shared<std::atomic<bool>>(false);
        freeSpace = [recording, probe = disk.probe()](const fs::path& folder) -> std::optional<std::uint64_t> {
            if (!*recording) return 1000 * kMB;
            return probe(folder);
        };
        record();
        *recording = true;
        if (c.disk == Disk::failedWhenLow) {
            frames(0.5);  // before the first look
            screen->fail(Error{ErrorDomain::platform, "The screen stopped.", "broken pipe"});
        } else {
            frames(1.1);  // one look at the disk
        }
        ASSERT_TRUE(test::waitUntil([&] { return !disk.askedOn().empty(); }));
        const RecordingDiskWatch& watch = controller().run().diskWatch();

        if (c.told) {
            const auto handed = handOverEnd();
            ASSERT_TRUE(handed && !handed->isEmpty()) << "registered";
            ASSERT_EQ(notices->toasts.size(), 1u);
            EXPECT_TRUE(lastToast().startsWith(QString::fromUtf8(c.told))) << lastToast().toStdString();
        } else if (!silent) {
            ASSERT_TRUE(test::waitUntil([&] { return !watch.isAsking(); }));
        } else {
            // Seconds go by without an answer: the time counts on, and the disk is not asked
            // again beside the question it holds.
            frames(RecordingDiskWatch::kSilentChecks + 0.5);
            EXPECT_GT(controller().elapsed(), RecordingDiskWatch::kSilentChecks);
            EXPECT_TRUE(watch.isAsking());
            EXPECT_TRUE(watch.isSilent());
            EXPECT_EQ(disk.askedOn().size(), 1u);
        }
        if (c.disk == Disk::silentThenAmple) {
            disk.answer();
            ASSERT_TRUE(test::waitUntil([&] { return !watch.isAsking(); }));
            EXPECT_FALSE(watch.isSilent());
            frames(1);  // the next look asks again
            ASSERT_TRUE(test::waitUntil([&] { return disk.answered() == 2 && !watch.isAsking(); }));
        }
        if (!c.told) {
            EXPECT_EQ(controller().phase(), RecordingPhase::recording());
            EXPECT_TRUE(notices->toasts.empty());
            // The question may still be out: the quit ends without its answer.
            bool done = false;
            controller().finishBeforeQuit([&done] { done = true; });
            ASSERT_TRUE(test::waitUntil([&] { return done; }));
            EXPECT_TRUE(fs::exists(controller().folder() / "raw.mov")) << "the recording is kept";
        }
        const std::vector<std::thread::id> asked = disk.askedOn();
        EXPECT_EQ(asked.size(), c.asks);
        for (const std::thread::id thread : asked) EXPECT_NE(thread, interfaceThread);
    }
    freeSpace = nullptr;
}

TEST_F(RecordingSpace, EnoughRoomStartsAsBefore) {
    freeBytes = 501 * kMB;
    record();
    EXPECT_TRUE(notices->alerts.empty());
}

// A recording that runs the disk full stops with what it has, registered as a reel, and says why.
TEST_F(RecordingSpace, FullDiskStopsTheRecordingAndKeepsIt) {
    enum class Full { never, marginReached, failedWhenFull };
    const struct {
        const char* name;
        Full full;
        const char* told;  // the start of the message; none when the recording runs on
    } cases[] = {
        {"room left above the margin", Full::never, nullptr},
        {"free space under the margin", Full::marginReached,
         "The disk is almost full, so the recording was stopped. It is kept up to that point."},
        {"a failure on a full disk", Full::failedWhenFull,
         "The disk is full, so the recording was stopped. It is kept up to that point."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetController();
        notices->toasts.clear();
        freeBytes = 1000 * kMB;
        record();
        frames(1);
        freeBytes = c.full == Full::never ? 201 * kMB : 150 * kMB;
        if (c.full == Full::failedWhenFull) {
            // Whatever the failure says, a full disk is the news.
            freeBytes = 0;
            screen->fail(Error{ErrorDomain::platform, "The screen stopped.", "broken pipe"});
        } else {
            frames(1.1);  // the space is looked at once a second
        }
        if (!c.told) {
            EXPECT_EQ(controller().phase(), RecordingPhase::recording());
            stopAndHandOver();
            EXPECT_TRUE(notices->toasts.empty());
            continue;
        }
        const auto handed = handOverEnd();
        ASSERT_TRUE(handed && !handed->isEmpty()) << "registered";
        const auto reel = Project::load(handed->toStdString());
        ASSERT_TRUE(reel);
        EXPECT_GE(reel->info().duration, 0.9);
        EXPECT_TRUE(fs::exists(reel->folder() / "events.json"));
        ASSERT_EQ(notices->toasts.size(), 1u);
        EXPECT_TRUE(lastToast().startsWith(QString::fromUtf8(c.told))) << lastToast().toStdString();
    }
}

// A reel folder whose pointer log and project file cannot be written (a full disk) keeps its
// playable movie for the library's recovery, and the user hears where it is. On a full disk the
// recording journal stays beside it too: the recovery makes the pointer log from it.
TEST_F(RecordingSpace, UnwritableProjectFileKeepsThePlayableMovie) {
    const struct {
        const char* name;
        bool diskFull;
        const char* told;
        bool journalKept;
    } cases[] = {
        {"stopped by the user", false,
         "The pointer and clicks of this recording couldn’t be saved. The recording is kept in ", false},
        {"stopped by a full disk", true,
         "The disk is full, so the recording was stopped. It is kept up to that point. It is in ", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetController();
        notices->toasts.clear();
        record();
        frames(1);
        const fs::path folder = controller().folder();
        // Folders where the files should go: neither can be written.
        fs::create_directories(folder / "events.json" / "in-the-way");
        fs::create_directories(folder / "project.json" / "in-the-way");
        if (c.diskFull) {
            freeBytes = 0;
            screen->fail(Error{ErrorDomain::platform, "The screen stopped.", "broken pipe"});
        } else {
            controller().stop();
        }
        const auto handed = handOverEnd();
        ASSERT_TRUE(handed);
        EXPECT_TRUE(handed->isEmpty()) << "not registered";
        const auto probe = probeMovie(folder / "raw.mov");
        ASSERT_TRUE(probe) << "raw.mov is kept";
        EXPECT_NEAR(probe->durationSeconds, 1.0, 0.1);
        ASSERT_EQ(notices->toasts.size(), 1u);
        EXPECT_TRUE(lastToast().startsWith(QString::fromUtf8(c.told))) << lastToast().toStdString();
        EXPECT_TRUE(lastToast().contains(QString::fromStdString(folder.filename().string())));
        if (c.journalKept) {
            EXPECT_TRUE(fs::exists(RecordingJournal::pathIn(folder)));
        }
    }
}

// The movie writer hands errno back negated, a file write as it is.
TEST(DiskFull, IsToldByTheErrnoOfTheWriterOrAFileWrite) {
    const struct {
        Error error;
        bool full;
    } cases[] = {
        {Error::fromLibrary(ErrorDomain::ffmpeg, -ENOSPC, "Could not write raw.mov"), true},
        {Error::fromLibrary(ErrorDomain::fileSystem, ENOSPC, "The file could not be written."), true},
        {Error::fromLibrary(ErrorDomain::fileSystem, EDQUOT, "The file could not be written."), true},
        {Error::fromLibrary(ErrorDomain::ffmpeg, -EIO, "Could not write raw.mov"), false},
        {Error::fromLibrary(ErrorDomain::imageQuant, ENOSPC, "Out of palette"), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isDiskFull(c.error), c.full) << c.error.describe();
    }
}

}  // namespace
}  // namespace lumivid

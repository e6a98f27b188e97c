#include "app/editor/project_writer.h"

#include <gtest/gtest.h>

#include <QMetaObject>
#include <QObject>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

namespace lumivid {
namespace {

// How long a test waits for the writer: far more than any machine needs.
constexpr int kWriterPatienceMs = 30'000;

Error diskFull() { return Error(ErrorDomain::fileSystem, "The disk is full.", "ENOSPC writing project.json"); }

// Saves the test can hold at a gate, and the order they ran in.
class SaveLog {
public:
    ProjectWriter::Save save(std::string name, Status status = success()) {
        return [this, name = std::move(name), status] {
            std::unique_lock guard(lock_);
            running_.push_back(name);
            changed_.notify_all();
            changed_.wait(guard, [this] { return open_; });
            ran_.push_back(name);
            savedOn_ = std::this_thread::get_id();
            return status;
        };
    }

    void close() {
        std::lock_guard guard(lock_);
        open_ = false;
    }
    void open() {
        std::lock_guard guard(lock_);
        open_ = true;
        changed_.notify_all();
    }
    bool waitUntilRunning(const std::string& name) {
        std::unique_lock guard(lock_);
        return changed_.wait_for(guard, std::chrono::milliseconds(kWriterPatienceMs), [&] {
            return std::find(running_.begin(), running_.end(), name) != running_.end();
        });
    }
    std::vector<std::string> ran() {
        std::lock_guard guard(lock_);
        return ran_;
    }
    std::thread::id savedOn() {
        std::lock_guard guard(lock_);
        return savedOn_;
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool open_ = true;
    std::vector<std::string> running_;
    std::vector<std::string> ran_;
    std::thread::id savedOn_;
};

// The reports the writer gave, which save each was for, and on which thread.
struct Reports {
    std::vector<std::string> names;
    std::vector<Status> statuses;
    std::vector<QThread*> threads;

    ProjectWriter::Saved of(std::string name) {
        return [this, name = std::move(name)](const Status& status) {
            names.push_back(name);
            statuses.push_back(status);
            threads.push_back(QThread::currentThread());
        };
    }
};

// Runs this thread's event loop until what was posted to it so far has been delivered: a report
// not given by then never will be.
void deliverWhatIsPosted() {
    QObject marker;
    bool through = false;
    QMetaObject::invokeMethod(&marker, [&through] { through = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(QTest::qWaitFor([&] { return through; }, kWriterPatienceMs));
}

struct OrderCase {
    const char* name;
    std::vector<std::string> whileTheFirstWrites;
    std::vector<std::string> ran;
};

// Saves run in order; of those waiting while one writes, only the newest runs.
TEST(ProjectWriterTest, SavesRunInOrderAndTheNewestWaitingOneWins) {
    const std::vector<OrderCase> cases = {
        {"none waiting", {}, {"first"}},
        {"one waiting", {"second"}, {"first", "second"}},
        {"three waiting", {"second", "third", "fourth"}, {"first", "fourth"}},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.name);
        Reports reports;
        SaveLog log;
        ProjectWriter writer;
        log.close();
        writer.submit(log.save("first"), reports.of("first"));
        ASSERT_TRUE(log.waitUntilRunning("first"));
        for (const std::string& name : c.whileTheFirstWrites) writer.submit(log.save(name), reports.of(name));
        log.open();
        ASSERT_TRUE(QTest::qWaitFor([&] { return reports.names.size() == c.ran.size(); }, kWriterPatienceMs));
        // The newest save has run and reported: nothing older can run after it.
        EXPECT_EQ(log.ran(), c.ran);
        deliverWhatIsPosted();
        EXPECT_EQ(reports.names, c.ran) << "a dropped save reports nothing";
    }
}

TEST(ProjectWriterTest, SubmittingDoesNotWaitForASlowSave) {
    SaveLog log;
    ProjectWriter writer;
    log.close();
    // The first save is held at the gate until both submits are back. Should a submit wait for
    // it, this opens the gate after a while, the save runs, and the check below fails instead
    // of the test hanging.
    std::promise<void> checked;
    auto opener = std::async(std::launch::async, [&log, back = checked.get_future()] {
        back.wait_for(std::chrono::milliseconds(kWriterPatienceMs));
        log.open();
    });
    writer.submit(log.save("first"));
    ASSERT_TRUE(log.waitUntilRunning("first"));
    // The second comes while the first one writes, so both run.
    writer.submit(log.save("second"));
    EXPECT_TRUE(log.ran().empty()) << "a submit waited for the save in front of it";
    checked.set_value();
    opener.get();
    EXPECT_TRUE(writer.waitForIdle().ok());
    EXPECT_EQ(log.ran(), (std::vector<std::string>{"first", "second"}));
}

struct IdleCase {
    const char* name;
    std::vector<bool> saves;  // each succeeds or fails
};

// waitForIdle() gives the status of the last save submitted, whichever ran, and gives the
// reports still on their way there and then, each once.
TEST(ProjectWriterTest, WaitingForIdleGivesTheLastStatus) {
    const std::vector<IdleCase> cases = {
        {"no save", {}},
        {"one that works", {true}},
        {"one that fails", {false}},
        {"a failure mended", {false, true}},
        {"a failure last", {true, true, false}},
    };
    for (const IdleCase& c : cases) {
        SCOPED_TRACE(c.name);
        Reports reports;
        SaveLog log;
        ProjectWriter writer;
        for (std::size_t i = 0; i < c.saves.size(); ++i) {
            const std::string name = std::to_string(i);
            writer.submit(log.save(name, c.saves[i] ? success() : Status(diskFull())), reports.of(name));
        }
        const Status last = writer.waitForIdle();
        const bool lastWorks = c.saves.empty() || c.saves.back();
        EXPECT_EQ(last.ok(), lastWorks);
        if (!lastWorks) {
            EXPECT_EQ(last.error(), diskFull());
        }
        EXPECT_EQ(reports.names, log.ran()) << "every save that ran has reported";
        if (!c.saves.empty()) {
            EXPECT_EQ(log.ran().back(), std::to_string(c.saves.size() - 1));
        }
        deliverWhatIsPosted();
        EXPECT_EQ(reports.names, log.ran()) << "and none twice";
    }
}

TEST(ProjectWriterTest, AFailureIsReportedOnTheCallersThread) {
    Reports reports;
    SaveLog log;
    ProjectWriter writer;
    writer.submit(log.save("failing", diskFull()), reports.of("failing"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reports.statuses.empty(); }, kWriterPatienceMs));
    ASSERT_EQ(reports.statuses.size(), 1u);
    ASSERT_FALSE(reports.statuses[0].ok());
    EXPECT_EQ(reports.statuses[0].error(), diskFull());
    EXPECT_EQ(reports.threads[0], QThread::currentThread());
    EXPECT_NE(log.savedOn(), std::this_thread::get_id()) << "the save itself ran on the writer's thread";
}

TEST(ProjectWriterTest, EndingTheWriterWritesWhatIsQueued) {
    Reports reports;
    SaveLog log;
    {
        ProjectWriter writer;
        log.close();
        writer.submit(log.save("writing"), reports.of("writing"));
        ASSERT_TRUE(log.waitUntilRunning("writing"));
        writer.submit(log.save("waiting"), reports.of("waiting"));
        log.open();
    }
    EXPECT_EQ(log.ran(), (std::vector<std::string>{"writing", "waiting"}));
    deliverWhatIsPosted();
    EXPECT_TRUE(reports.names.empty()) << "nobody is left to tell";
}

// The project is copied as it is submitted: an edit made while the save waits is the next
// save's.
TEST(ProjectWriterTest, SavesTheProjectAsItWasSubmitted) {
    ProjectInfo info;
    info.name = "Before";
    Project project("/nonexistent/reel", info);
    SaveLog log;
    log.close();
    std::string saved;
    ProjectWriter writer;
    writer.submit(project, [&](const Project& copy) {
        Status status = log.save("project")();
        saved = copy.info().name;
        return status;
    });
    ASSERT_TRUE(log.waitUntilRunning("project"));
    project.info().name = "After";
    log.open();
    EXPECT_TRUE(writer.waitForIdle().ok());
    EXPECT_EQ(saved, "Before");
}

// The project's own save runs on the writer's thread, and its failure comes back as the status.
TEST(ProjectWriterTest, WritesTheProjectFileThroughProjectSave) {
    const struct {
        const char* name;
        bool folderExists;
    } cases[] = {{"a reel folder", true}, {"a folder since removed", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const std::filesystem::path folder = dir / "reel";
        if (c.folderExists) std::filesystem::create_directories(folder);
        ProjectInfo info;
        info.name = "Written";
        const Project project(folder, info);
        ProjectWriter writer;
        writer.submit(project, &Project::save);
        const Status status = writer.waitForIdle();
        EXPECT_EQ(status.ok(), c.folderExists);
        EXPECT_EQ(std::filesystem::exists(project.infoURL()), c.folderExists);
    }
}

}  // namespace
}  // namespace lumivid

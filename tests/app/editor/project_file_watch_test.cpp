#include "app/editor/project_file_watch.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QThread>

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/polish/manual_clock.h"
#include "support/temp_dir.h"

namespace lumivid {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kIntervalMs = 100;

// The application's pool, counting the deliveries that reached the main thread, so the test
// knows when a look has come back without waiting for a time.
class CountedPoolWork final : public EditorWork {
public:
    void start(EditorJob kind, Job job) override {
        EditorWork::pool()->start(kind, [job = std::move(job), delivered = delivered_]() -> Delivery {
            Delivery delivery = job();
            return [delivery = std::move(delivery), delivered] {
                if (delivery) delivery();
                ++*delivered;
            };
        });
    }
    int delivered() const { return *delivered_; }

private:
    // Touched on the main thread only.
    std::shared_ptr<int> delivered_ = std::make_shared<int>(0);
};

// The file is read and hashed on the pool; the main thread hears only of contents it neither
// read nor wrote, each once, and never of a missing file.
TEST(ProjectFileWatchTest, ReadsOffTheMainThreadAndTellsItOnlyOfOtherContents) {
    test::TempDir dir;
    const fs::path file = dir / "project.json";
    test::writeFile(file, "as opened");

    ManualClock clock;
    auto work = std::make_shared<CountedPoolWork>();
    std::atomic<int> readsOnMainThread = 0;
    QThread* const mainThread = QThread::currentThread();
    std::vector<std::string> told;
    bool toldOffMainThread = false;
    ProjectFileWatch watch(
        clock, work, kIntervalMs,
        [file, &readsOnMainThread, mainThread] {
            if (QThread::currentThread() == mainThread) ++readsOnMainThread;
            return ProjectFileWatch::Reading{file.parent_path(), ProjectFileWatch::readFile(file.string())};
        },
        [&](const std::string& bytes) {
            if (QThread::currentThread() != mainThread) toldOffMainThread = true;
            told.push_back(bytes);
        });
    watch.expect("as opened");

    const struct {
        const char* what;
        std::optional<std::string> file;     // the file's content before the look; none: removed
        std::optional<std::string> written;  // the editor's own save of it, told beforehand
        std::vector<std::string> told;       // everything told so far
    } cases[] = {
        {"the content read at the open", "as opened", std::nullopt, {}},
        {"another program's", "theirs", std::nullopt, {"theirs"}},
        {"the same again", "theirs", std::nullopt, {"theirs"}},
        {"its own save", "mine", "mine", {"theirs"}},
        {"gone for a moment", std::nullopt, std::nullopt, {"theirs"}},
        {"another program's again", "theirs, later", std::nullopt, {"theirs", "theirs, later"}},
        // A burst that comes back to a content seen before ends on it: the file holds it now.
        {"back to an earlier one of theirs", "theirs", std::nullopt, {"theirs", "theirs, later", "theirs"}},
        {"back to its own save", "mine", std::nullopt, {"theirs", "theirs, later", "theirs"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.written) watch.expect(*c.written);
        if (c.file) {
            test::writeFile(file, *c.file);
        } else {
            fs::remove(file);
        }
        const int before = work->delivered();
        clock.advance(kIntervalMs);
        ASSERT_TRUE(QTest::qWaitFor([&] { return work->delivered() > before; }, 30'000));
        EXPECT_EQ(told, c.told);
    }
    EXPECT_EQ(readsOnMainThread, 0);
    EXPECT_FALSE(toldOffMainThread);
}

// A look still reading as the watch goes (the editor closing) tells nothing afterwards, and
// looks do not pile up behind a read that hangs.
TEST(ProjectFileWatchTest, AReadUnderWayIsTheOnlyOneAndItsNewsDiesWithTheWatch) {
    struct HeldJobs final : EditorWork {
        void start(EditorJob, Job job) override { jobs.push_back(std::move(job)); }
        std::vector<Job> jobs;
    };
    ManualClock clock;
    auto work = std::make_shared<HeldJobs>();
    std::vector<std::string> told;
    auto watch = std::make_unique<ProjectFileWatch>(
        clock, work, kIntervalMs, [] { return ProjectFileWatch::Reading{"/reels/a", ProjectFileWatch::FileRead(std::string("theirs"))}; },
        [&](const std::string& bytes) { told.push_back(bytes); });

    clock.advance(5 * kIntervalMs);
    ASSERT_EQ(work->jobs.size(), 1u);
    EditorWork::Delivery late = work->jobs.front()();
    watch.reset();
    late();
    EXPECT_TRUE(told.empty());
}

}  // namespace
}  // namespace lumivid

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "qt_printing.h"

#include <QDir>
#include <QFile>

#include <nlohmann/json.hpp>

#include "app/library_model/library.h"
#include "app/render_model/export_folder_check.h"
#include "app/render_model/render_job.h"
#include "app/render_model/render_runs.h"
#include "core/export/exporter.h"
#include "core/export/movie_names.h"
#include "render_fixtures.h"
#include "support/file_size_limit.h"

namespace lumivid {
namespace {

namespace fs = std::filesystem;

ExportOptions smallMp4() {
    ExportOptions options;
    options.shortSide = 360;
    options.fps = 30;
    return options;
}

class RenderJobTest : public testing::Test {
protected:
    void SetUp() override { (void)test::demoReel(); }

    // A render of the first `seconds` of the reel (all of it when none) into `file`.
    static RenderJob::Request request(const fs::path& file, std::optional<double> seconds = 1.0) {
        ProjectSettings settings = test::demoReel().info().settings;
        settings.trimEnd = seconds;
        return RenderJob::Request{test::demoReel(), settings, smallMp4(), file, std::nullopt, test::takenByTheEditor};
    }

    test::TempDir exports;
    RenderRuns runs;
};

TEST_F(RenderJobTest, ARunEndsDoneWithItsFileAndItsFiguresNeverGoBack) {
    auto job = RenderJob::create(runs);
    std::vector<double> shown;
    QObject::connect(job.get(), &RenderJob::figuresChanged, job.get(), [&] { shown.push_back(job->progress()); });
    const fs::path file = exports / "Demo.mp4";

    ASSERT_TRUE(job->run(request(file)));
    EXPECT_EQ(job->state(), RenderState::running());
    EXPECT_EQ(job->progress(), 0.0);
    EXPECT_TRUE(job->frame().isNull());
    EXPECT_EQ(job->frameIndex(), 0);
    EXPECT_EQ(job->frameTotal(), 0);

    ASSERT_TRUE(test::waitForEnd(*job));
    EXPECT_EQ(job->state(), RenderState::done(file));
    EXPECT_EQ(job->progress(), 1.0);
    EXPECT_FALSE(job->frame().isNull());
    EXPECT_GT(job->frameIndex(), 0);
    EXPECT_LE(job->frameIndex(), job->frameTotal());
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_EQ(test::namesIn(exports.path()), std::vector<std::string>{"Demo.mp4"});
}

TEST_F(RenderJobTest, ASecondRunWhileOneRendersIsRefusedAndStopStillReachesTheFirst) {
    auto job = RenderJob::create(runs);
    ASSERT_TRUE(job->run(request(exports / "first.mp4", std::nullopt)));
    ASSERT_TRUE(test::waitForProgress(*job));
    EXPECT_FALSE(job->run(request(exports / "second.mp4")));
    EXPECT_EQ(job->state(), RenderState::running());

    job->stop();
    // Still under way until the export has noticed: a run now is refused as well.
    EXPECT_FALSE(job->run(request(exports / "second.mp4")));
    ASSERT_TRUE(test::waitForEnd(*job));
    EXPECT_EQ(job->state(), RenderState::setup());
    EXPECT_TRUE(test::namesIn(exports.path()).empty());

    // Once ended, the job renders again.
    ASSERT_TRUE(job->run(request(exports / "again.mp4")));
    ASSERT_TRUE(test::waitForEnd(*job));
    EXPECT_EQ(job->state(), RenderState::done(exports / "again.mp4"));
}

// Two renders into one file would each replace it at their end: the second is refused while
// the first writes it, however the path is spelled, and is told why.
TEST_F(RenderJobTest, ASecondRenderIntoTheSameFileIsRefusedWhileTheFirstWritesIt) {
    const fs::path file = exports / "Demo.mp4";
    fs::create_directories(exports / "sub");
    auto first = RenderJob::create(runs);
    auto second = RenderJob::create(runs);
    // A run ends on the main thread: until the loop below lets it, the first is writing.
    ASSERT_TRUE(first->run(request(file)));
    for (const fs::path& spelled : {file, exports / "sub" / ".." / "Demo.mp4"}) {
        EXPECT_FALSE(second->run(request(spelled))) << spelled;
        EXPECT_EQ(second->state().kind, RenderState::Kind::failed);
        EXPECT_TRUE(second->state().message.contains(QStringLiteral("“Demo.mp4”"))) << second->state().message.toStdString();
        EXPECT_FALSE(second->isRendering());
    }
    // Another name is no clash.
    ASSERT_TRUE(second->run(request(exports / "Other.mp4")));
    ASSERT_TRUE(test::waitForEnd(*second));
    ASSERT_TRUE(test::waitForEnd(*first));
    EXPECT_EQ(first->state(), RenderState::done(file));
    // Once the first has ended, its file may be rendered again by the reel that rendered it.
    RenderJob::Request again = request(file);
    again.project.info().renderedMovies = {MovieNames::record(file, again.project.folder())};
    ASSERT_TRUE(second->run(again));
    ASSERT_TRUE(test::waitForEnd(*second));
    EXPECT_EQ(second->state(), RenderState::done(file));
}

TEST_F(RenderJobTest, AMovieThisReelDidNotRenderStaysAndTheRenderGoesBesideIt) {
    const struct {
        const char* what;
        std::vector<std::string> there;  // files in the folder before, each with its own text
        bool ownDemo;                    // the reel rendered "Demo.mp4" itself
        std::string got;
    } cases[] = {
        {"an empty folder", {}, false, "Demo.mp4"},
        {"another reel's movie", {"Demo.mp4"}, false, "Demo 2.mp4"},
        {"two others", {"Demo.mp4", "Demo 2.mp4"}, false, "Demo 3.mp4"},
        {"its own movie", {"Demo.mp4"}, true, "Demo.mp4"},
    };
    for (const auto& c : cases) {
        const test::TempDir folder;
        for (const auto& name : c.there) test::writeFile(folder / name, "kept " + name);
        RenderJob::Request asked = request(folder / "Demo.mp4", 0.2);
        if (c.ownDemo) {
            asked.project.info().renderedMovies = {MovieNames::record(folder / "Demo.mp4", asked.project.folder())};
        }
        std::vector<fs::path> told;
        asked.rendered = [&told](const RenderedMovie& movie) {
            // Told with what the disk says of it, for the reel to know it as its own.
            EXPECT_TRUE(movie.identity.has_value());
            told.push_back(movie.path);
            return true;
        };
        auto job = RenderJob::create(runs);
        ASSERT_TRUE(job->run(asked)) << c.what;
        ASSERT_TRUE(test::waitForEnd(*job)) << c.what;
        EXPECT_EQ(job->state(), RenderState::done(folder / c.got)) << c.what;
        EXPECT_EQ(told, std::vector<fs::path>{folder / c.got}) << c.what;
        for (const auto& name : c.there) {
            if (name != c.got) {
                EXPECT_EQ(test::readFile(folder / name), "kept " + name) << c.what;
            }
        }
        EXPECT_GT(fs::file_size(folder / c.got), 1000u) << c.what;
        // The job's own movie is its own to replace at its next run.
        ASSERT_TRUE(job->run(request(folder / "Demo.mp4", 0.2))) << c.what;
        ASSERT_TRUE(test::waitForEnd(*job)) << c.what;
        EXPECT_EQ(job->state(), RenderState::done(folder / c.got)) << c.what;
    }
}

// A render that ends after its editor has closed (or that no editor started) remembers its
// movie in the reel's own file, which keeps every other key as it was: rendered again, the reel
// replaces that movie instead of going beside it. An open editor takes the movie itself and the
// job leaves the file to it; a file that no longer reads is left as it is.
TEST_F(RenderJobTest, AMovieNoEditorTakesIsRememberedInTheReelsOwnFile) {
    using nlohmann::json;
    enum class Told { editorTakes, editorClosed, nobody };
    const struct {
        const char* what;
        Told told;
        bool fileDamaged;  // between the render's start and its end
        bool remembered;
    } cases[] = {
        {"an open editor takes it", Told::editorTakes, false, false},
        {"the editor has closed", Told::editorClosed, false, true},
        {"no editor to tell", Told::nobody, false, true},
        {"the reel's file damaged meanwhile", Told::editorClosed, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A reel of its own: the one the processes share keeps its file.
        const test::TempDir folder;
        const fs::path reelFolder = folder / "reel";
        fs::create_directories(reelFolder);
        fs::copy_file(test::demoReel().rawURL(), reelFolder / "raw.mov");
        json record = json::parse(test::readFile(test::demoReel().infoURL()));
        record["fromANewerVersion"] = {{"kept", true}};
        record["renderedMovies"] = {"/videos/Old.mp4"};
        test::writeFile(reelFolder / "project.json", record.dump(2));
        const auto reel = Project::load(reelFolder);
        ASSERT_TRUE(reel.ok());

        RenderJob::Request asked = request(folder / "Demo.mp4", 0.2);
        asked.project = *reel;
        int told = 0;
        asked.rendered = {};
        if (c.told != Told::nobody) {
            asked.rendered = [&told, taken = c.told == Told::editorTakes](const RenderedMovie&) {
                ++told;
                return taken;
            };
        }
        auto job = RenderJob::create(runs);
        ASSERT_TRUE(job->run(asked));
        if (c.fileDamaged) test::writeFile(reelFolder / "project.json", "garbage {");
        const std::string before = test::readFile(reelFolder / "project.json");
        ASSERT_TRUE(test::waitForEnd(*job));
        EXPECT_EQ(job->state(), RenderState::done(folder / "Demo.mp4"));
        EXPECT_EQ(told, c.told == Told::nobody ? 0 : 1);
        if (!c.remembered) {
            EXPECT_EQ(test::readFile(reelFolder / "project.json"), before);
            continue;
        }
        json after = json::parse(test::readFile(reelFolder / "project.json"));
        // The older entry as it was, the new movie with what tells it as the one this reel wrote.
        const json movie = MovieNames::record(folder / "Demo.mp4", reelFolder).toJson();
        EXPECT_TRUE(movie.is_object());
        EXPECT_EQ(after["renderedMovies"], json({"/videos/Old.mp4", movie}));
        after.erase("renderedMovies");
        record.erase("renderedMovies");
        EXPECT_EQ(after, record);

        // The reel as the next open reads it, rendered by a job that knows nothing of the first.
        RenderJob::Request again = request(folder / "Demo.mp4", 0.2);
        again.project = *Project::load(reelFolder);
        auto next = RenderJob::create(runs);
        ASSERT_TRUE(next->run(again));
        ASSERT_TRUE(test::waitForEnd(*next));
        EXPECT_EQ(next->state(), RenderState::done(folder / "Demo.mp4"));
        EXPECT_EQ(test::namesIn(folder.path()), (std::vector<std::string>{"Demo.mp4", "reel"}));
    }
}

TEST_F(RenderJobTest, StopLeavesNoNewFileAndAnOlderOneAsItWas) {
    const fs::path file = exports / "Demo.mp4";
    test::writeFile(file, "an earlier render");
    auto job = RenderJob::create(runs);
    ASSERT_TRUE(job->run(request(file, std::nullopt)));
    ASSERT_TRUE(test::waitForProgress(*job));
    const double before = job->progress();
    job->stop();
    job->stop();
    ASSERT_TRUE(test::waitForEnd(*job));
    EXPECT_EQ(job->state(), RenderState::setup());
    EXPECT_GE(job->progress(), before);
    EXPECT_EQ(test::readFile(file), "an earlier render");
    EXPECT_EQ(test::namesIn(exports.path()), std::vector<std::string>{"Demo.mp4"});
}

TEST_F(RenderJobTest, NothingLeftToRenderFailsAndKeepsAnExistingFile) {
    const fs::path file = exports / "Demo.mp4";
    test::writeFile(file, "an earlier render");
    RenderJob::Request cutAway = request(file, std::nullopt);
    cutAway.settings.cuts = {CutSegment{Uuid::random(), 0.0, test::demoReel().info().duration}};
    auto job = RenderJob::create(runs);
    ASSERT_TRUE(job->run(cutAway));
    ASSERT_TRUE(test::waitForEnd(*job));
    EXPECT_EQ(job->state(), RenderState::failed(QString::fromUtf8(Exporter::Failure::kNothingLeft.data())));
    EXPECT_EQ(test::readFile(file), "an earlier render");
}

TEST_F(RenderJobTest, AFolderThatCannotBeWrittenFailsNamingItBeforeAFrame) {
    const fs::path full = exports / "Full";
    const struct {
        fs::path folder;
        ExportFolderCheck::FreeBytes freeBytes;
        const char* says;
    } cases[] = {
        {"/proc/lumivid-exports/Exports", ExportFolderCheck::diskFreeBytes, "couldn’t be created"},
        {"/proc", ExportFolderCheck::diskFreeBytes, "can’t write into"},
        {full, [](const fs::path&) { return std::optional<std::uintmax_t>(4096); }, "is full"},
    };
    for (const auto& c : cases) {
        auto job = RenderJob::create(runs);
        job->setFreeBytes(c.freeBytes);
        ASSERT_TRUE(job->run(request(c.folder / "Demo.mp4")));
        ASSERT_TRUE(test::waitForEnd(*job));
        ASSERT_EQ(job->state().kind, RenderState::Kind::failed) << c.folder;
        const QString message = job->state().message;
        EXPECT_TRUE(message.contains(ExportFolderCheck::shownFolder(c.folder))) << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.says))) << message.toStdString();
        EXPECT_EQ(job->progress(), 0.0) << c.folder;
        EXPECT_EQ(job->frameIndex(), 0) << c.folder;
    }
    EXPECT_TRUE(test::namesIn(full).empty());
}

TEST_F(RenderJobTest, AnExportFolderWrittenInTheSettingsStartsAtHomeOrIsRefused) {
    const fs::path home = QFile::encodeName(QDir::homePath()).toStdString();
    const struct {
        const char* setting;
        std::optional<fs::path> folder;  // none: refused
    } cases[] = {
        {"~", home},
        {"~/Videos/Renders", home / "Videos" / "Renders"},
        {"/srv/renders", fs::path("/srv/renders")},
        {"Renders", std::nullopt},
        {"./Renders", std::nullopt},
        {"~someone/Renders", std::nullopt},
    };
    for (const auto& c : cases) {
        const fs::path named = LibraryFolders::exportFolderNamed(QString::fromUtf8(c.setting));
        if (c.folder) {
            EXPECT_EQ(named, *c.folder) << c.setting;
            continue;
        }
        auto job = RenderJob::create(runs);
        ASSERT_TRUE(job->run(request(named / "Demo.mp4")));
        ASSERT_TRUE(test::waitForEnd(*job));
        ASSERT_EQ(job->state().kind, RenderState::Kind::failed) << c.setting;
        const QString message = job->state().message;
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.setting))) << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("not a full path"))) << message.toStdString();
        EXPECT_EQ(job->frameIndex(), 0) << c.setting;
        EXPECT_FALSE(fs::exists(fs::current_path() / named)) << c.setting;
    }
}

TEST_F(RenderJobTest, AWriteFailingPartWayNamesTheFolderAndLeavesNothing) {
    auto job = RenderJob::create(runs);
    {
        // No file may grow past 4 KiB, as on a disk that fills up after the first frames.
        const test::FileSizeLimit limit(4 * 1024);
        ASSERT_TRUE(job->run(request(exports / "Demo.mp4")));
        ASSERT_TRUE(test::waitForEnd(*job));
    }
    ASSERT_EQ(job->state().kind, RenderState::Kind::failed);
    EXPECT_TRUE(job->state().message.contains(ExportFolderCheck::shownFolder(exports.path())))
        << job->state().message.toStdString();
    EXPECT_FALSE(job->state().message.contains(QStringLiteral(".partial"))) << job->state().message.toStdString();
    EXPECT_TRUE(test::namesIn(exports.path()).empty());
}

TEST_F(RenderJobTest, StoppingOneJobLeavesAnotherRendering) {
    auto first = RenderJob::create(runs);
    auto second = RenderJob::create(runs);
    ASSERT_TRUE(first->run(request(exports / "first.mp4", std::nullopt)));
    ASSERT_TRUE(second->run(request(exports / "second.mp4", std::nullopt)));
    first->stop();
    ASSERT_TRUE(test::waitForEnd(*first));
    EXPECT_EQ(first->state(), RenderState::setup());
    EXPECT_TRUE(second->isRendering());
    EXPECT_FALSE(second->cancel().isCancelled());
    second->stop();
    ASSERT_TRUE(test::waitForEnd(*second));
}

TEST_F(RenderJobTest, ARenderGoesOnToItsFileWhenItsJobIsLetGo) {
    const fs::path file = exports / "Demo.mp4";
    auto job = RenderJob::create(runs);
    ASSERT_TRUE(job->run(request(file)));
    const std::weak_ptr<RenderJob> left = job;
    job.reset();
    ASSERT_TRUE(test::waitUntil([&] { return runs.running() == 0; }));
    EXPECT_TRUE(left.expired());
    EXPECT_TRUE(fs::is_regular_file(file));
}

}  // namespace
}  // namespace lumivid

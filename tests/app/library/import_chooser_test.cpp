// Import asks with the desktop's chooser, never holding the caller in a loop of its own, starting
// in Videos or where the last imported movie came from.

#include <QApplication>
#include <QFileDialog>
#include <QPointer>
#include <QSettings>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/library/reel_actions.h"
#include "app/library_model/import_job.h"
#include "app/polish/toaster.h"
#include "app/settings/settings_store.h"
#include "library_fixtures.h"
#include "support/media_tools.h"

namespace lumivid::test {
namespace {

// Lumivid's own chooser, which stands in once the desktop has said it has none of its own (a
// test run has no file-chooser portal), a moment after the call came back.
QFileDialog* openChooser(const QWidget& window) {
    QFileDialog* shown = nullptr;
    waitUntil(
        [&] {
            const QList<QFileDialog*> open = window.findChildren<QFileDialog*>();
            shown = open.isEmpty() ? nullptr : open.back();
            return shown != nullptr;
        },
        std::chrono::seconds(20));
    return shown;
}

// A home of the test's own, so "Videos" is a folder the test made.
class ScopedHome {
public:
    explicit ScopedHome(const fs::path& home) : before_(qgetenv("HOME")) {
        fs::create_directories(home / "Videos");
        qputenv("HOME", QByteArray::fromStdString(home.string()));
    }
    ~ScopedHome() { qputenv("HOME", before_); }
    ScopedHome(const ScopedHome&) = delete;
    ScopedHome& operator=(const ScopedHome&) = delete;

private:
    QByteArray before_;
};

TEST(ImportChooser, StartsInVideosOrTheLastFolderAndImportsTheChoice) {
    LibraryHarness harness;
    ScopedHome home(harness.temp() / "home");
    const QString videos = QString::fromStdString((harness.temp() / "home" / "Videos").string());
    const fs::path recordings = harness.temp() / "recordings";
    fs::create_directories(recordings);
    const QString recordingsFolder = QString::fromStdString(recordings.string());

    struct Case {
        const char* what;
        QString remembered;
        QString startsIn;
    };
    const Case cases[] = {
        {"nothing remembered", {}, videos},
        {"the last folder", recordingsFolder, recordingsFolder},
        {"a last folder since removed", QString::fromStdString((harness.temp() / "gone").string()), videos},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        harness.store().setValue(SettingsStore::importFolder, c.remembered);
        ReelActions actions(harness.library(), harness.toaster(), harness.store());
        QWidget window;
        window.show();
        actions.chooseAndImport(&window);
        // Back at once, the chooser still open: no event loop of its own.
        const QPointer<QFileDialog> chooser = openChooser(window);
        ASSERT_NE(chooser, nullptr);
        EXPECT_TRUE(chooser->isVisible());
        EXPECT_EQ(chooser->windowModality(), Qt::WindowModal);
        EXPECT_FALSE(chooser->testOption(QFileDialog::DontUseNativeDialog)) << "the desktop's chooser is allowed";
        EXPECT_EQ(chooser->directory().absolutePath(), c.startsIn);
        EXPECT_TRUE(chooser->nameFilters().front().startsWith(QStringLiteral("Movies (")));
        chooser->reject();
        EXPECT_EQ(harness.store().value(SettingsStore::importFolder), c.remembered) << "a cancel changes nothing";
    }

    // A movie chosen is imported, and the next chooser starts where it was found.
    const fs::path movie = recordings / "Team demo.mp4";
    ASSERT_TRUE(makeTestMovie(movie, 1.0, 320, 180, 30, false));
    harness.store().setValue(SettingsStore::importFolder, QString());
    ReelActions actions(harness.library(), harness.toaster(), harness.store());
    QWidget window;
    window.show();
    std::optional<Project> opened;
    QObject::connect(&actions, &ReelActions::openRequested, [&](const Project& reel) { opened = reel; });
    actions.chooseAndImport(&window);
    QFileDialog* chooser = openChooser(window);
    ASSERT_NE(chooser, nullptr);
    // As the chooser reports a choice, whichever chooser the desktop gave.
    emit chooser->fileSelected(QString::fromStdString(movie.string()));
    chooser->reject();
    EXPECT_EQ(harness.store().value(SettingsStore::importFolder), recordingsFolder);
    ASSERT_TRUE(waitUntil([&] { return opened.has_value(); })) << "the chosen movie was not imported";
    EXPECT_EQ(opened->info().name, "Team demo");
    EXPECT_EQ(harness.store().value(SettingsStore::importFolder), recordingsFolder);
    harness.toaster().dismiss();
}

// The patterns of the chooser's "Movies" filter.
QStringList moviePatterns() {
    const QString movies = ReelActions::importNameFilters().front();
    const qsizetype open = movies.indexOf(QLatin1Char('('));
    const qsizetype close = movies.lastIndexOf(QLatin1Char(')'));
    if (open < 0 || close < open) return {};
    return movies.mid(open + 1, close - open - 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// What the "Movies" filter offers is what opens: a movie of every kind it names, made with the
// codec such files usually hold, imports into a reel of the movie's length; and every kind of
// movie users bring that imports is offered, whatever the case of its name's ending.
TEST(ImportChooser, TheMoviesFilterOffersWhatOpens) {
    LibraryHarness harness;
    const std::vector<std::string> h264{"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"};
    const std::vector<std::string> mpeg2{"-r", "25", "-c:v", "mpeg2video"};
    const std::map<std::string, std::vector<std::string>> kinds{
        {"mov", h264},  {"mp4", h264},  {"m4v", h264},  {"mkv", h264},
        {"avi", h264},  {"ts", h264},   {"m2ts", h264}, {"mts", h264},
        {"3gp", h264},  {"3g2", h264},  {"webm", {"-c:v", "libvpx", "-b:v", "200k"}},
        {"gif", {}},    {"flv", {"-c:v", "flv1"}},      {"wmv", {"-c:v", "wmv2"}},
        {"asf", {"-c:v", "wmv2"}},      {"mpg", mpeg2}, {"mpeg", mpeg2},
        {"mxf", mpeg2}, {"ogv", {"-c:v", "libtheora"}},
    };
    const QStringList patterns = moviePatterns();
    std::set<std::string> offered;
    for (const QString& pattern : patterns) {
        ASSERT_TRUE(pattern.startsWith(QStringLiteral("*."))) << pattern.toStdString();
        const QString ending = pattern.mid(2);
        if (ending == ending.toLower()) {
            offered.insert(ending.toStdString());
            EXPECT_TRUE(patterns.contains(QStringLiteral("*.") + ending.toUpper())) << ending.toStdString();
        }
    }
    for (const auto& [ending, codec] : kinds) {
        EXPECT_TRUE(offered.contains(ending)) << "." << ending << " imports but is not offered";
    }
    for (const std::string& ending : offered) {
        SCOPED_TRACE(ending);
        const auto found = kinds.find(ending);
        ASSERT_NE(found, kinds.end()) << "." << ending << " is offered but no movie of the kind was tried";
        const fs::path movie = harness.temp() / ("A movie." + ending);
        std::vector<std::string> args{"-f", "lavfi", "-i", "testsrc2=size=160x96:rate=10:duration=1"};
        args.insert(args.end(), found->second.begin(), found->second.end());
        args.push_back(movie.string());
        ASSERT_TRUE(runFfmpeg(args));
        ImportJob* job = harness.library().imports().importVideo(movie);
        std::optional<Result<Project>> imported;
        QObject::connect(job, &ImportJob::finished, [&imported, job] { imported = *job->result(); });
        ASSERT_TRUE(waitUntil([&] { return imported.has_value(); }));
        ASSERT_TRUE(imported->ok()) << imported->error().describe();
        EXPECT_NEAR((*imported)->info().duration, 1.0, 0.1);
    }
}

}  // namespace
}  // namespace lumivid::test

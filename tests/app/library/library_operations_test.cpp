#include <QSettings>

#include "app/polish/toaster.h"
#include "core/model/recording_events.h"
#include "library_fixtures.h"
#include "platform/linux_platform.h"
#include "support/media_tools.h"

namespace lumivid::test {
namespace {

QString toastText() {
    const auto& toast = Toaster::shared().current();
    return toast ? toast->text : QString();
}

// Every reel folder under the library (one level of day folders).
std::vector<fs::path> reelFolders(const fs::path& root) {
    std::vector<fs::path> out;
    if (!fs::exists(root)) return out;
    for (const auto& day : fs::directory_iterator(root)) {
        if (!day.is_directory()) continue;
        for (const auto& reel : fs::directory_iterator(day.path())) out.push_back(reel.path());
    }
    return out;
}

class LibraryOperations : public ::testing::Test {
protected:
    void SetUp() override {
        privateSettings(harness.temp() / "config");
        QSettings().remove(QStringLiteral("defaultZoom"));
        QSettings().remove(QStringLiteral("defaultAspect"));
        Toaster::shared().dismiss();
    }
    LibraryHarness harness;
};

TEST_F(LibraryOperations, ImportsAMovieWithSound) {
    const fs::path movie = harness.temp() / "Team demo.mp4";
    ASSERT_TRUE(makeTestMovie(movie, 2.0, 320, 180, 30, true));
    Library& library = harness.library();
    library.importVideo(movie);
    ASSERT_TRUE(waitUntil([&] { return library.openProject().has_value(); }));

    const Project& reel = *library.openProject();
    EXPECT_EQ(reel.info().name, "Team demo");
    EXPECT_TRUE(reel.info().hasAudio);
    EXPECT_FALSE(reel.info().hasCamera);
    EXPECT_NEAR(reel.info().duration, 2.0, 0.1);
    EXPECT_EQ(reel.info().settings.aspect, AspectRatio::wide);
    EXPECT_EQ(readFile(reel.rawURL()), readFile(movie));
    EXPECT_TRUE(fs::exists(movie));
    const auto events = RecordingEvents::decodeFile(readFile(reel.eventsURL()));
    ASSERT_TRUE(events.ok());
    EXPECT_EQ(readFile(reel.eventsURL()), *RecordingEvents::empty().encodeFile());
    EXPECT_TRUE(events->cursor.empty() && events->clicks.empty());
    ASSERT_EQ(library.projects().size(), 1u);
    EXPECT_EQ(library.projects().front(), reel);
    EXPECT_FALSE(library.isBeingWritten(reel.folder()));
}

TEST_F(LibraryOperations, ImportingWithoutSoundAndWithSettings) {
    QSettings().setValue(QStringLiteral("defaultAspect"), QStringLiteral("9:16"));
    const fs::path movie = harness.temp() / "quiet.mov";
    ASSERT_TRUE(makeTestMovie(movie, 1.0));
    Library& library = harness.library();
    library.importVideo(movie);
    ASSERT_TRUE(waitUntil([&] { return library.openProject().has_value(); }));
    EXPECT_FALSE(library.openProject()->info().hasAudio);
    EXPECT_EQ(library.openProject()->info().settings.aspect, AspectRatio::tall);
}

TEST_F(LibraryOperations, RefusesAFileThatIsNotAMovie) {
    const fs::path notMovie = harness.temp() / "notes.mov";
    writeFile(notMovie, "these are notes, not a movie");
    Library& library = harness.library();
    library.importVideo(notMovie);
    ASSERT_TRUE(waitUntil([&] { return !toastText().isEmpty(); }));
    EXPECT_EQ(toastText(), QStringLiteral("“notes.mov” isn’t a video Lumivid can open"));
    EXPECT_TRUE(reelFolders(harness.root()).empty());
    EXPECT_FALSE(library.openProject().has_value());
    EXPECT_TRUE(library.projects().empty());
}

TEST_F(LibraryOperations, RegistrationThatFailsStillRescansAndGivesNone) {
    Library& library = harness.library();
    writeReel(harness.root() / "other", reelInfo("Other", std::chrono::system_clock::now()));
    const fs::path folder = library.newProjectFolder();
    writeFile(folder / "raw.mov", "no movie");
    std::optional<std::optional<Project>> result;
    library.registerRecording(folder, QStringLiteral("Rec"), false, 0, false,
                              [&](std::optional<Project> project) { result = std::move(project); });
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(result->has_value());
    EXPECT_EQ(names(library.projects()), (std::vector<std::string>{"Other"}));
}

TEST_F(LibraryOperations, RenameTrimsSavesAndToasts) {
    Library& library = harness.library();
    const Project reel = writeReel(harness.root() / "r", reelInfo("First", std::chrono::system_clock::now()));
    library.reload();
    library.setOpenProject(library.projects().front());

    for (const char* unchanged : {"   ", "First", " First \n"}) {
        library.rename(library.projects().front(), QString::fromUtf8(unchanged));
        EXPECT_TRUE(toastText().isEmpty()) << unchanged;
    }
    library.rename(library.projects().front(), QStringLiteral("  Second take \n"));
    EXPECT_EQ(toastText(), QStringLiteral("Renamed to “Second take”"));
    EXPECT_EQ(library.projects().front().info().name, "Second take");
    EXPECT_EQ(library.openProject()->info().name, "Second take");
    EXPECT_EQ(Project::load(reel.folder())->info().name, "Second take");
}

TEST_F(LibraryOperations, AFailedSaveSaysSoAndKeepsTheListAsOnDisk) {
    Library& library = harness.library();
    const Project reel = writeReel(harness.root() / "r", reelInfo("Kept", std::chrono::system_clock::now()));
    library.reload();
    library.setOpenProject(library.projects().front());
    // The folder gave way to a plain file: nothing can be written into it, not even by root.
    fs::remove_all(reel.folder());
    writeFile(reel.folder(), "in the way");
    library.rename(library.projects().front(), QStringLiteral("Lost"));
    EXPECT_EQ(toastText(), QStringLiteral("Couldn’t save “Lost”"));
    EXPECT_EQ(library.projects().front().info().name, "Kept");
    EXPECT_EQ(library.openProject()->info().name, "Kept");

    Project edited = library.projects().front();
    edited.info().name = "Edited";
    EXPECT_FALSE(library.update(edited));
    EXPECT_EQ(library.projects().front().info().name, "Kept");
}

TEST_F(LibraryOperations, UpdateReplacesInPlaceWithoutAddingOrSorting) {
    Library& library = harness.library();
    const auto now = std::chrono::system_clock::now();
    writeReel(harness.root() / "a", reelInfo("A", now));
    writeReel(harness.root() / "b", reelInfo("B", now - std::chrono::hours(1)));
    library.reload();
    library.setOpenProject(library.projects()[0]);

    Project changed = library.projects()[1];
    changed.info().created = now + std::chrono::hours(5);
    changed.info().name = "B2";
    EXPECT_TRUE(library.update(changed));
    EXPECT_EQ(names(library.projects()), (std::vector<std::string>{"A", "B2"}));
    EXPECT_EQ(library.openProject()->info().name, "A");

    const Project stranger = writeReel(harness.temp() / "stranger", reelInfo("S", now));
    EXPECT_TRUE(library.update(stranger));
    EXPECT_EQ(library.projects().size(), 2u);
}

TEST_F(LibraryOperations, TrashAndUndoRoundTrip) {
    Library& library = harness.library();
    const fs::path folder = harness.root() / "2024-05-10" / "09.00.00";
    writeReel(folder, reelInfo("Trashed", std::chrono::system_clock::now()));
    writeReel(harness.root() / "kept", reelInfo("Kept", std::chrono::system_clock::now() - std::chrono::hours(1)));
    library.reload();
    library.setOpenProject(library.projects().front());

    library.trash(library.projects().front());
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_FALSE(library.openProject().has_value());
    EXPECT_EQ(names(library.projects()), (std::vector<std::string>{"Kept"}));
    ASSERT_TRUE(Toaster::shared().current().has_value());
    EXPECT_EQ(toastText(), QStringLiteral("Moved “Trashed” to the Trash"));
    EXPECT_EQ(Toaster::shared().current()->actionTitle, std::optional<QString>(QStringLiteral("Undo")));

    // The day folder went away meanwhile: Undo makes it again.
    fs::remove_all(folder.parent_path());
    Toaster::shared().triggerAction(Toaster::shared().current()->id);
    EXPECT_TRUE(fs::exists(folder / "raw.mov"));
    // The rescan runs off the main thread; the list comes back when it is published.
    ASSERT_TRUE(waitUntil([&] { return !library.isLoading(); }));
    EXPECT_EQ(names(library.projects()), (std::vector<std::string>{"Trashed", "Kept"}));
    EXPECT_FALSE(library.openProject().has_value());
}

TEST(LibraryTrash, TheDesktopTrashRoundTrip) {
    TempDir dir;
    ScopedEnv data("XDG_DATA_HOME", (dir.path() / "data").string());
    ScopedEnv root("LUMIVID_LIBRARY_DIR", (dir.path() / "library").string());
    LibraryServices services;
    services.trash = LinuxPlatform::makeTrash();
    Library library(services);
    const fs::path folder = dir.path() / "library" / "2024-05-10" / "09.00.00";
    writeReel(folder, reelInfo("Round trip", std::chrono::system_clock::now()));
    library.reload();
    ASSERT_EQ(library.projects().size(), 1u);

    library.trash(library.projects().front());
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(library.projects().empty());
    EXPECT_TRUE(fs::exists(dir.path() / "data" / "Trash" / "files" / "09.00.00" / "raw.mov"));
    EXPECT_TRUE(fs::exists(dir.path() / "data" / "Trash" / "info" / "09.00.00.trashinfo"));

    Toaster::shared().triggerAction(Toaster::shared().current()->id);
    EXPECT_TRUE(fs::exists(folder / "project.json"));
    ASSERT_TRUE(waitUntil([&] { return !library.isLoading(); }));
    EXPECT_EQ(names(library.projects()), (std::vector<std::string>{"Round trip"}));
    EXPECT_FALSE(fs::exists(dir.path() / "data" / "Trash" / "info" / "09.00.00.trashinfo"));
}

TEST_F(LibraryOperations, AFailedUndoSaysSoAndLeavesTheList) {
    Library& library = harness.library();
    const fs::path folder = harness.root() / "r";
    writeReel(folder, reelInfo("Trashed", std::chrono::system_clock::now()));
    library.reload();
    library.trash(library.projects().front());
    // Something new took the reel's place: putting back would overwrite it.
    writeReel(folder, reelInfo("Newcomer", std::chrono::system_clock::now()));
    Toaster::shared().triggerAction(Toaster::shared().current()->id);
    EXPECT_EQ(toastText(), QStringLiteral("Couldn’t bring “Trashed” back from the Trash"));
    EXPECT_TRUE(library.projects().empty());
    EXPECT_EQ(Project::load(folder)->info().name, "Newcomer");
}

TEST_F(LibraryOperations, AFailedTrashChangesNothing) {
    Library& library = harness.library();
    writeReel(harness.root() / "r", reelInfo("Stays", std::chrono::system_clock::now()));
    library.reload();
    library.setOpenProject(library.projects().front());
    harness.trash().failure = Error{ErrorDomain::platform, "no", "test"};
    library.trash(library.projects().front());
    EXPECT_EQ(toastText(), QStringLiteral("Couldn’t move “Stays” to the Trash"));
    EXPECT_EQ(library.projects().size(), 1u);
    EXPECT_TRUE(library.openProject().has_value());
    EXPECT_TRUE(fs::exists(harness.root() / "r" / "raw.mov"));
}

class LibraryRecovery : public LibraryOperations {};

TEST_F(LibraryRecovery, RebuildsAGarbageProjectFileAndKeepsItAside) {
    Library& library = harness.library();
    const fs::path folder = harness.root() / "2024-05-10" / "09.30.00";
    fs::create_directories(folder);
    ASSERT_TRUE(makeTestMovie(folder / "raw.mov", 1.0));
    writeFile(folder / "project.json", "garbage {");
    library.reload();
    EXPECT_TRUE(library.projects().empty());
    ASSERT_TRUE(waitUntil([&] { return !library.projects().empty(); }));
    EXPECT_EQ(library.projects().front().info().name, "09.30.00");
    EXPECT_EQ(readFile(folder / "project-damaged.json"), "garbage {");
    EXPECT_EQ(toastText(), QStringLiteral("Recovered 1 reel with a damaged project file"));
}

TEST_F(LibraryRecovery, CountsOnlyWhatWasRebuiltAndKeepsTheOldestDamagedCopy) {
    Library& library = harness.library();
    const fs::path good = harness.root() / "day" / "good";
    const fs::path bad = harness.root() / "day" / "bad";
    const fs::path good2 = harness.root() / "day2" / "good";
    fs::create_directories(good);
    fs::create_directories(bad);
    fs::create_directories(good2);
    ASSERT_TRUE(makeTestMovie(good / "raw.mov", 1.0));
    ASSERT_TRUE(makeTestMovie(good2 / "raw.mov", 1.0));
    writeFile(bad / "raw.mov", "unreadable");
    writeFile(good / "project.json", "second damage");
    writeFile(good / "project-damaged.json", "first damage");
    library.reload();
    ASSERT_TRUE(waitUntil([&] { return library.projects().size() == 2; }));
    EXPECT_EQ(toastText(), QStringLiteral("Recovered 2 reels with a damaged project file"));
    EXPECT_EQ(readFile(good / "project-damaged.json"), "first damage");
    EXPECT_EQ(readFile(good / "project-damaged-2.json"), "second damage");
    EXPECT_FALSE(fs::exists(bad / "project.json"));
}

TEST_F(LibraryRecovery, SkipsFoldersStillBeingWritten) {
    Library& library = harness.library();
    const fs::path folder = library.newProjectFolder();
    ASSERT_TRUE(makeTestMovie(folder / "raw.mov", 1.0));
    library.reload();
    // Give a recovery, were one started, the time to finish.
    QThread::msleep(300);
    QApplication::processEvents();
    library.reload();
    EXPECT_FALSE(fs::exists(folder / "project.json"));
    EXPECT_TRUE(library.projects().empty());
    library.releaseProjectFolder(folder);
    library.reload();
    ASSERT_TRUE(waitUntil([&] { return library.projects().size() == 1; }));
}

}  // namespace
}  // namespace lumivid::test

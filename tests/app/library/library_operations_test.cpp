#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <QSettings>

#include <nlohmann/json.hpp>

#include "app/library/reel_actions.h"
#include "app/library_model/import_job.h"
#include "app/library_model/library_error.h"
#include "app/library_model/reel_pictures.h"
#include "app/library_model/thumbnail_cache.h"
#include "app/polish/toaster.h"
#include "app/settings/settings_store.h"
#include "core/common/atomic_file.h"
#include "core/common/json_helpers.h"
#include "core/common/uuid.h"
#include "core/export/movie_names.h"
#include "core/media/movie_probe.h"
#include "core/media/movie_writer.h"
#include "core/model/recording_events.h"
#include "core/model/recovery_copies.h"
#include "core/recording/capture_format.h"
#include "core/recording/recording_journal.h"
#include "library_fixtures.h"
#include "platform/linux_platform.h"
#include "support/brought_movies.h"
#include "support/media_tools.h"

namespace lumivid::test {
namespace {

QString toastText(const Toaster& toaster) {
    const auto& toast = toaster.current();
    return toast ? toast->text : QString();
}

// Waits for the job's end and gives it.
Result<Project> finished(ImportJob* job) {
    std::optional<Result<Project>> result;
    QObject::connect(job, &ImportJob::finished, [&result, job] { result = *job->result(); });
    EXPECT_TRUE(waitUntil([&] { return result.has_value(); }));
    return result ? std::move(*result) : Result<Project>(Error(ErrorDomain::lumivid, "no end"));
}

// The names in a folder, hidden ones included: a write that was not atomic leaves its
// temporary behind.
std::set<std::string> entriesOf(const fs::path& folder) {
    std::set<std::string> out;
    for (const auto& entry : fs::directory_iterator(folder)) out.insert(entry.path().filename().string());
    return out;
}

class LibraryOperations : public ::testing::Test {
protected:
    void SetUp() override {
        privateSettings(harness.temp() / "config");
        harness.store().open()->remove(QStringLiteral("defaultZoom"));
        harness.store().open()->remove(QStringLiteral("defaultAspect"));
        harness.toaster().dismiss();
    }
    LibraryHarness harness;
    ReelActions actions{harness.library(), harness.toaster(), harness.store()};
};

TEST_F(LibraryOperations, ImportsAMovieWithSound) {
    const fs::path movie = harness.temp() / "Team demo.mp4";
    ASSERT_TRUE(makeTestMovie(movie, 2.0, 320, 180, 30, true));
    Library& library = harness.library();
    std::optional<Project> opened;
    QObject::connect(&actions, &ReelActions::openRequested, [&](const Project& reel) { opened = reel; });
    ImportJob* job = actions.importFile(movie);
    std::optional<bool> beingWritten;
    QObject::connect(job, &ImportJob::begun,
                     [&beingWritten, &library, job] { beingWritten = library.folders().isBeingWritten(job->folder()); });
    const Result<Project> imported = finished(job);
    EXPECT_EQ(beingWritten, std::optional<bool>(true)) << "the new folder counts as being written while it copies";
    ASSERT_TRUE(imported.ok()) << imported.error().describe();
    ASSERT_TRUE(opened.has_value()) << "the view opens the new reel";

    const Project& reel = *imported;
    EXPECT_EQ(*opened, reel);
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
    // Every file written whole under its own name, no temporary left beside them.
    EXPECT_EQ(entriesOf(reel.folder()), (std::set<std::string>{"events.json", "project.json", "raw.mov"}));
    ASSERT_EQ(library.reels().projects().size(), 1u);
    EXPECT_EQ(library.reels().projects().front(), reel);
    EXPECT_FALSE(library.folders().isBeingWritten(reel.folder()));
    EXPECT_TRUE(toastText(harness.toaster()).isEmpty());
}

TEST_F(LibraryOperations, ImportingWithoutSoundAndWithSettings) {
    harness.store().open()->setValue(QStringLiteral("defaultAspect"), QStringLiteral("9:16"));
    const fs::path movie = harness.temp() / "quiet.mov";
    ASSERT_TRUE(makeTestMovie(movie, 1.0));
    const Result<Project> imported = finished(harness.library().imports().importVideo(movie));
    ASSERT_TRUE(imported.ok());
    EXPECT_FALSE(imported->info().hasAudio);
    EXPECT_EQ(imported->info().settings.aspect, AspectRatio::tall);
}

TEST_F(LibraryOperations, RefusesAFileThatIsNotAMovie) {
    const fs::path notMovie = harness.temp() / "notes.mov";
    writeFile(notMovie, "these are notes, not a movie");
    Library& library = harness.library();
    int opened = 0;
    QObject::connect(&actions, &ReelActions::openRequested, [&] { ++opened; });
    const Result<Project> imported = finished(actions.importFile(notMovie));
    ASSERT_FALSE(imported.ok());
    EXPECT_TRUE(imported.error().is(LibraryErrorCode::movieRefused)) << imported.error().describe();
    EXPECT_EQ(toastText(harness.toaster()),
              QStringLiteral("“notes.mov” isn’t a video Lumivid can open: its contents aren’t a movie in any format "
                             "Lumivid knows"));
    EXPECT_TRUE(reelFolders(harness.root()).empty());
    EXPECT_EQ(opened, 0);
    EXPECT_TRUE(library.reels().projects().empty());
}

// Movies as users bring them: each imports into a reel as long as its picture, with its sound,
// and a movie whose sound runs past the picture says so once as its reel opens; one that no
// reel can be made of is refused with the reason in the user's words, and leaves nothing.
TEST_F(LibraryOperations, ImportsMoviesAsUsersBringThemOrSaysWhyNot) {
    const std::map<test::Brought, QString> toasts{
        {test::Brought::soundPastPicture,
         QStringLiteral("The sound of “Long talk.mp4” runs 2.0 s past its picture. The reel ends with the picture, "
                        "without that sound.")},
        {test::Brought::soundPastPictureMkv,
         QStringLiteral("The sound of “Long talk.mkv” runs 1.5 s past its picture. The reel ends with the picture, "
                        "without that sound.")},
        {test::Brought::cutShort,
         QStringLiteral("“Cut short.mp4” isn’t a video Lumivid can open: it was cut short — a copy or download "
                        "stopped before its end, so its index is missing")},
        {test::Brought::soundOnly,
         QStringLiteral("“Voice memo.mp4” isn’t a video Lumivid can open: it holds only sound, no picture")},
    };
    const fs::path movies = harness.temp() / "movies";
    fs::create_directories(movies);
    std::size_t reels = 0;
    for (const test::BroughtMovie& brought : test::broughtMovies()) {
        SCOPED_TRACE(brought.name);
        harness.toaster().dismiss();
        const auto movie = test::makeBroughtMovie(brought.kind, movies);
        ASSERT_TRUE(movie.has_value());
        int opened = 0;
        const auto connection = QObject::connect(&actions, &ReelActions::openRequested, [&] { ++opened; });
        const Result<Project> imported = finished(actions.importFile(*movie));
        QObject::disconnect(connection);
        const auto toast = toasts.find(brought.kind);
        EXPECT_EQ(toastText(harness.toaster()), toast == toasts.end() ? QString() : toast->second);
        if (brought.pictureSeconds <= 0) {
            ASSERT_FALSE(imported.ok());
            EXPECT_TRUE(imported.error().is(LibraryErrorCode::movieRefused)) << imported.error().describe();
            EXPECT_EQ(opened, 0);
            EXPECT_EQ(reelFolders(harness.root()).size(), reels) << "no half-made reel";
            continue;
        }
        ASSERT_TRUE(imported.ok()) << imported.error().describe();
        ++reels;
        EXPECT_EQ(opened, 1);
        EXPECT_NEAR(imported->info().duration, brought.pictureSeconds, 0.034);
        EXPECT_EQ(imported->info().hasAudio, brought.sound);
    }
}

// A movie is copied a piece at a time on the library's threads: its progress is told as it
// goes, ending at the movie's size.
TEST_F(LibraryOperations, AnImportTellsItsProgress) {
    const fs::path movie = harness.temp() / "big.mov";
    const std::size_t size = 5 * ImportJob::copyChunkBytes + 123;
    writeFile(movie, std::string(size, 'x'));
    ImportJob* job = harness.library().imports().importVideo(movie);
    std::optional<std::uintmax_t> sizeAtBegin;
    std::vector<std::uintmax_t> told;
    QObject::connect(job, &ImportJob::begun, [&sizeAtBegin, &told, job] {
        EXPECT_TRUE(told.empty()) << "the size is told before any progress";
        sizeAtBegin = job->totalBytes();
    });
    QObject::connect(job, &ImportJob::progressed, [&told, job] { told.push_back(job->copiedBytes()); });
    (void)finished(job);
    EXPECT_EQ(sizeAtBegin, std::optional<std::uintmax_t>(size));
    ASSERT_GE(told.size(), 2u) << "more than one report for a movie of several pieces";
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
    EXPECT_EQ(told.back(), size);
}

// Cancelled while it copies (the cancel lands before the copy's end is taken in, wherever the
// copy has got to): the folder goes and nothing is registered.
TEST_F(LibraryOperations, ACancelledImportLeavesNothing) {
    const fs::path movie = harness.temp() / "Long take.mov";
    ASSERT_TRUE(makeTestMovie(movie, 1.0));
    Library& library = harness.library();
    ImportJob* job = library.imports().importVideo(movie);
    // Cancelled as soon as the folder is there, before the copy's end is taken in.
    fs::path folder;
    QObject::connect(job, &ImportJob::begun, [&folder, job] {
        folder = job->folder();
        EXPECT_TRUE(fs::is_directory(folder));
        EXPECT_TRUE(job->cancel());
    });
    const Result<Project> imported = finished(job);
    ASSERT_FALSE(folder.empty()) << "the folder was made";
    ASSERT_FALSE(imported.ok());
    EXPECT_EQ(imported.error().domain, ErrorDomain::cancelled);
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(reelFolders(harness.root()).empty());
    EXPECT_FALSE(library.folders().isBeingWritten(folder));
    library.waitForBackgroundWork();
    QApplication::processEvents();
    EXPECT_TRUE(library.reels().projects().empty());
}

// Quitting while a movie is copied: the import is cancelled, its folder goes, and the quit is
// told once the library's threads are idle.
TEST_F(LibraryOperations, QuittingCancelsAnImportThatCopies) {
    const fs::path movie = harness.temp() / "Long take.mov";
    ASSERT_TRUE(makeTestMovie(movie, 1.0));
    Library& library = harness.library();
    ImportJob* job = library.imports().importVideo(movie);
    bool told = false;
    std::optional<Result<Project>> imported;
    QObject::connect(job, &ImportJob::finished, [&imported, job] { imported = *job->result(); });
    // The quit comes once the folder is there, before the copy's end is taken in.
    fs::path folder;
    QObject::connect(job, &ImportJob::begun, [&] {
        folder = job->folder();
        EXPECT_TRUE(fs::is_directory(folder));
        library.finishBeforeQuit([&] { told = imported.has_value(); });
    });
    ASSERT_TRUE(test::waitUntil([&] { return told; })) << "told after the import's end";
    ASSERT_FALSE(folder.empty()) << "the folder was made";
    EXPECT_EQ(imported->error().domain, ErrorDomain::cancelled);
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(reelFolders(harness.root()).empty());
}

TEST_F(LibraryOperations, AnImportCannotBeCancelledOnceItRegisters) {
    const fs::path movie = harness.temp() / "Kept.mov";
    ASSERT_TRUE(makeTestMovie(movie, 1.0));
    ImportJob* job = harness.library().imports().importVideo(movie);
    bool refused = false;
    QObject::connect(job, &ImportJob::stageChanged, [&refused, job] {
        if (job->stage() == ImportJob::Stage::registering) refused = !job->cancel();
    });
    const Result<Project> imported = finished(job);
    EXPECT_TRUE(refused);
    ASSERT_TRUE(imported.ok());
    EXPECT_EQ(names(harness.library().reels().projects()), (std::vector<std::string>{"Kept"}));
}

// The words of an import's failures, as the view shows them on the import card.
TEST(ImportFailureWords, ByCause) {
    const fs::path file = "/movies/Team demo.mov";
    struct Case {
        Error error;
        QString text;
    };
    const Case cases[] = {
        {Error(LibraryErrorCode::copyFailed, "No space left on device"),
         QStringLiteral("The file “Team demo.mov” couldn’t be copied into the library: No space left on device")},
        {Error(LibraryErrorCode::pointerLogFailed, "Permission denied"),
         QStringLiteral("The pointer log of the new reel couldn’t be written.")},
        // Told by a toast, or not at all.
        {Error(LibraryErrorCode::notAMovie, "no video stream"), QString()},
        {Error(LibraryErrorCode::movieRefused, "it holds only sound, no picture"), QString()},
        {Error(ErrorDomain::cancelled, "Cancelled"), QString()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReelActions::importFailureText(c.error, file), c.text) << c.error.describe();
    }
}

TEST_F(LibraryOperations, RegistrationThatFailsStillRescansAndGivesWhy) {
    Library& library = harness.library();
    writeReel(harness.root() / "other", reelInfo("Other", std::chrono::system_clock::now()));
    const fs::path folder = library.folders().newProjectFolder();
    writeFile(folder / "raw.mov", "no movie");
    std::optional<Result<Project>> result;
    library.saves().registerRecording(folder, QStringLiteral("Rec"), false, 0, false, false,
                                      [&](Result<Project> project) { result = std::move(project); });
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    ASSERT_FALSE(result->ok());
    EXPECT_TRUE(result->error().is(LibraryErrorCode::notAMovie));
    EXPECT_EQ(names(library.reels().projects()), (std::vector<std::string>{"Other"}));
}

TEST_F(LibraryOperations, RenameTrimsSavesAndToasts) {
    Library& library = harness.library();
    const Project reel = writeReel(harness.root() / "r", reelInfo("First", std::chrono::system_clock::now()));
    library.scans().reload();

    for (const char* unchanged : {"   ", "First", " First \n"}) {
        const auto renamed = renameAndWait(library, library.reels().projects().front(), QString::fromUtf8(unchanged));
        ASSERT_TRUE(renamed.ok()) << unchanged;
        EXPECT_FALSE(renamed->has_value()) << unchanged << ": nothing to do";
        actions.rename(library.reels().projects().front(), QString::fromUtf8(unchanged));
        EXPECT_TRUE(toastText(harness.toaster()).isEmpty()) << unchanged;
    }
    actions.rename(library.reels().projects().front(), QStringLiteral("  Second take \n"));
    // The file is written on the library's threads; the toast comes with the answer.
    ASSERT_TRUE(waitUntil([&] { return !toastText(harness.toaster()).isEmpty(); }));
    EXPECT_EQ(toastText(harness.toaster()), QStringLiteral("Renamed to “Second take”"));
    EXPECT_EQ(library.reels().projects().front().info().name, "Second take");
    EXPECT_EQ(Project::load(reel.folder())->info().name, "Second take");

    const auto renamed = renameAndWait(library, library.reels().projects().front(), QStringLiteral("Third"));
    ASSERT_TRUE(renamed.ok() && renamed->has_value());
    EXPECT_EQ((*renamed)->info().name, "Third");
}

// A rename reads, writes and reads back the reel's file on the library's threads, never on the
// interface's; the list takes the new name with the answer. A name that changes nothing is
// answered at once, with no file touched.
TEST(LibraryRename, TheFileIsWrittenOffTheInterfaceThread) {
    const struct {
        const char* name;
        const char* to;
        int writes;
        bool answeredAtOnce;
        std::string listed;
    } cases[] = {
        {"a new name", "Second", 1, false, "Second"},
        {"the same name", " First ", 0, true, "First"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::thread::id interfaceThread = std::this_thread::get_id();
        std::atomic<int> writes{0};
        std::atomic<bool> onInterface{false};
        LibraryHarness harness([&](LibraryServices& services) {
            services.writeName = [&](const Project& reel, const std::string& name) {
                ++writes;
                if (std::this_thread::get_id() == interfaceThread) onInterface = true;
                return ReelSaves::writeName(reel, name);
            };
        });
        Library& library = harness.library();
        const Project reel = writeReel(harness.root() / "r", reelInfo("First", std::chrono::system_clock::now()));
        library.scans().reload();

        std::optional<Result<std::optional<Project>>> answer;
        library.saves().rename(library.reels().projects().front(), QString::fromUtf8(c.to),
                       [&answer](Result<std::optional<Project>> renamed) { answer = std::move(renamed); });
        EXPECT_EQ(answer.has_value(), c.answeredAtOnce);
        EXPECT_EQ(library.reels().projects().front().info().name, "First");
        ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
        ASSERT_TRUE(answer->ok());
        EXPECT_EQ(writes, c.writes);
        EXPECT_FALSE(onInterface);
        EXPECT_EQ(library.reels().projects().front().info().name, c.listed);
        EXPECT_EQ(Project::load(reel.folder())->info().name, c.listed);
    }
}

// What was written into the reel's file after the list read it (a render recording its movie,
// another program's key) outlives a rename from the library, in the file and in the list; a file
// that no longer reads as a reel is left as it is.
TEST_F(LibraryOperations, RenameChangesOnlyTheNameInTheFile) {
    Library& library = harness.library();
    const Project reel = writeReel(harness.root() / "r", reelInfo("First", std::chrono::system_clock::now()));
    library.scans().reload();
    const RenderedMovie movie = MovieNames::record(harness.root() / "First.mp4", reel.folder());
    ASSERT_TRUE(MovieNames::rememberInReel(reel, movie).ok());
    auto record = parseJson(*readWholeFile(reel.infoURL()));
    ASSERT_TRUE(record.ok());
    (*record)["writtenByAnotherProgram"] = 7;
    ASSERT_TRUE(writeFileAtomically(reel.infoURL(), *writeJson(*record, JsonLayout::pretty)).ok());

    const auto renamed = renameAndWait(library, library.reels().projects().front(), QStringLiteral("Second"));
    ASSERT_TRUE(renamed.ok() && renamed->has_value());
    const auto after = parseJson(*readWholeFile(reel.infoURL()));
    ASSERT_TRUE(after.ok());
    EXPECT_EQ((*after)["name"], "Second");
    EXPECT_EQ((*after)["writtenByAnotherProgram"], 7);
    const std::vector<RenderedMovie> movies = {movie};
    EXPECT_EQ(Project::load(reel.folder())->info().renderedMovies, movies);
    EXPECT_EQ(library.reels().projects().front().info().renderedMovies, movies);
    EXPECT_EQ(library.reels().projects().front().info().name, "Second");

    writeFile(reel.infoURL(), "{ not a reel");
    const auto refused = renameAndWait(library, library.reels().projects().front(), QStringLiteral("Third"));
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error().is(LibraryErrorCode::saveFailed));
    EXPECT_EQ(*readWholeFile(reel.infoURL()), "{ not a reel");
    EXPECT_EQ(library.reels().projects().front().info().name, "Second");
}

TEST_F(LibraryOperations, AFailedSaveSaysSoAndKeepsTheListAsOnDisk) {
    Library& library = harness.library();
    const Project reel = writeReel(harness.root() / "r", reelInfo("Kept", std::chrono::system_clock::now()));
    library.scans().reload();
    int changes = 0;
    QObject::connect(&library.reels(), &ReelList::reelChanged, [&] { ++changes; });
    // The folder gave way to a plain file: nothing can be written into it, not even by root.
    fs::remove_all(reel.folder());
    writeFile(reel.folder(), "in the way");
    actions.rename(library.reels().projects().front(), QStringLiteral("Lost"));
    ASSERT_TRUE(waitUntil([&] { return !toastText(harness.toaster()).isEmpty(); }));
    EXPECT_EQ(toastText(harness.toaster()), QStringLiteral("Couldn’t save “Lost”"));
    EXPECT_EQ(library.reels().projects().front().info().name, "Kept");

    Project edited = library.reels().projects().front();
    edited.info().name = "Edited";
    const Status saved = saveAsTheEditorDoes(library, edited);
    ASSERT_FALSE(saved.ok());
    EXPECT_TRUE(saved.error().is(LibraryErrorCode::saveFailed));
    EXPECT_FALSE(saved.error().cause.empty()) << "the log learns why";
    EXPECT_EQ(library.reels().projects().front().info().name, "Kept");
    EXPECT_EQ(changes, 0);
}

// A save of one reel (as the editor's are: written, then taken by the list) is that reel's news
// alone: the list as a whole does not change.
TEST_F(LibraryOperations, UpdateReplacesInPlaceAndTellsOnlyThatReel) {
    Library& library = harness.library();
    const auto now = std::chrono::system_clock::now();
    writeReel(harness.root() / "a", reelInfo("A", now));
    writeReel(harness.root() / "b", reelInfo("B", now - std::chrono::hours(1)));
    library.scans().reload();
    int listChanges = 0;
    std::vector<fs::path> reelChanges;
    QObject::connect(&library.reels(), &ReelList::listChanged, [&] { ++listChanges; });
    QObject::connect(&library.reels(), &ReelList::reelChanged, [&](const fs::path& f) { reelChanges.push_back(f); });

    Project changed = library.reels().projects()[1];
    changed.info().created = now + std::chrono::hours(5);
    changed.info().name = "B2";
    EXPECT_TRUE(saveAsTheEditorDoes(library, changed).ok());
    EXPECT_EQ(names(library.reels().projects()), (std::vector<std::string>{"A", "B2"}));
    EXPECT_EQ(reelChanges, (std::vector<fs::path>{harness.root() / "b"}));
    EXPECT_EQ(listChanges, 0);

    const Project stranger = writeReel(harness.temp() / "stranger", reelInfo("S", now));
    EXPECT_TRUE(saveAsTheEditorDoes(library, stranger).ok());
    EXPECT_EQ(library.reels().projects().size(), 2u);
    EXPECT_EQ(reelChanges.size(), 1u) << "a reel not listed is nobody's news";

    // A rescan that finds the same reels tells only those changed on disk. (B2 is the newest
    // now: the first rescan reorders the list.)
    library.scans().reload();
    EXPECT_EQ(names(library.reels().projects()), (std::vector<std::string>{"B2", "A"}));
    listChanges = 0;
    Project onDisk = library.reels().projects()[1];
    onDisk.info().name = "A, edited elsewhere";
    ASSERT_TRUE(onDisk.save().ok());
    library.scans().reload();
    EXPECT_EQ(reelChanges.back(), harness.root() / "a");
    EXPECT_EQ(reelChanges.size(), 2u);
    EXPECT_EQ(listChanges, 0);
}

TEST_F(LibraryOperations, TrashAndUndoRoundTrip) {
    Library& library = harness.library();
    const fs::path folder = harness.root() / "2024-05-10" / "09.00.00";
    writeReel(folder, reelInfo("Trashed", std::chrono::system_clock::now()));
    writeReel(harness.root() / "kept", reelInfo("Kept", std::chrono::system_clock::now() - std::chrono::hours(1)));
    library.scans().reload();
    std::vector<fs::path> trashed;
    QObject::connect(&library.trash(), &ReelTrash::reelTrashed, [&](const fs::path& f) { trashed.push_back(f); });

    actions.trash(library.reels().projects().front());
    // The Trash is asked on the library's threads; the toast tells once it has answered.
    ASSERT_TRUE(waitUntil([&] { return harness.toaster().current().has_value(); }));
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_EQ(trashed, (std::vector<fs::path>{folder}));
    EXPECT_EQ(names(library.reels().projects()), (std::vector<std::string>{"Kept"}));
    EXPECT_EQ(toastText(harness.toaster()), QStringLiteral("Moved “Trashed” to the Trash"));
    EXPECT_EQ(harness.toaster().current()->actionTitle, std::optional<QString>(QStringLiteral("Undo")));

    // The day folder went away meanwhile: Undo makes it again.
    fs::remove_all(folder.parent_path());
    harness.toaster().triggerAction(harness.toaster().current()->id);
    // The Trash puts the folder back, then the rescan, both off the main thread: the list comes
    // back when it is shown.
    ASSERT_TRUE(waitUntil([&] { return trashSettled(library); }));
    EXPECT_TRUE(fs::exists(folder / "raw.mov"));
    EXPECT_EQ(names(library.reels().projects()), (std::vector<std::string>{"Trashed", "Kept"}));
}

// Every path under `root`, folders and files.
std::set<fs::path> everythingUnder(const fs::path& root) {
    std::set<fs::path> out;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        out.insert(it->path());
    }
    return out;
}

// The disk work of an import (its folder named and made, the movie's size read) and of Move to
// Trash and its Undo (the folder renamed into the Trash, its record, the folders above made
// again) runs on the library's threads. While they are held, as a disk that does not answer
// holds them, the window's thread asks for each and goes on at once, and nothing has changed on
// the disk; once the threads run again, each ends as ever.
TEST_F(LibraryOperations, AHeldDiskNeverHoldsTheWindowsThread) {
    Library& library = harness.library();
    const fs::path folder = harness.root() / "2024-05-10" / "09.00.00";
    writeReel(folder, reelInfo("Kept", std::chrono::system_clock::now() - std::chrono::hours(1)));
    library.scans().reload();
    const fs::path movie = harness.temp() / "Held.mov";
    ASSERT_TRUE(makeTestMovie(movie, 1.0));
    std::optional<Project> opened;
    QObject::connect(&actions, &ReelActions::openRequested, [&](const Project& reel) { opened = reel; });
    ImportJob* job = nullptr;
    std::function<void()> undo;  // the Undo of the toast that tells of the move to the Trash
    const auto toastIs = [&](const char* text) { return toastText(harness.toaster()) == QString::fromUtf8(text); };

    // The library's folder and the Trash's.
    const auto disk = [&] {
        std::set<fs::path> out = everythingUnder(harness.root());
        out.merge(everythingUnder(harness.temp() / "trash"));
        return out;
    };

    struct Case {
        const char* name;
        std::function<void()> prepare;  // before the threads are held
        std::function<void()> ask;      // on the window's thread, with the library's threads held
        std::function<bool()> done;     // what the ask came to once they run again
    };
    const Case cases[] = {
        {"an import",
         [] {},
         [&] {
             job = actions.importFile(movie);
             EXPECT_EQ(job->totalBytes(), 0u) << "the movie's size is read on the library's threads";
         },
         [&] { return opened.has_value() && opened->info().name == "Held"; }},
        {"Move to Trash",
         [&] { ASSERT_NE(library.reels().find(folder), nullptr); },
         [&] { actions.trash(*library.reels().find(folder)); },
         [&] {
             if (fs::exists(folder) || !toastIs("Moved “Kept” to the Trash")) return false;
             // Kept, not read from the toast later: a busy machine may have hidden it by then.
             undo = harness.toaster().current()->action;
             return true;
         }},
        {"its Undo, with the day's folder gone",
         [&] {
             ASSERT_TRUE(undo);
             fs::remove_all(folder.parent_path());
         },
         [&] { undo(); },
         [&] { return fs::exists(folder / "raw.mov"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        if (::testing::Test::HasFatalFailure()) return;
        HeldLibraryThreads held(library);
        ASSERT_TRUE(held.held());
        const std::set<fs::path> before = disk();
        c.ask();
        // The threads the asks went to never ran: anything on the disk changed came from the
        // window's thread.
        EXPECT_EQ(disk(), before);
        held.release();
        ASSERT_TRUE(waitUntil(c.done));
        ASSERT_TRUE(waitUntil([&] { return trashSettled(library); }));
    }
    ASSERT_NE(job, nullptr);
    EXPECT_NE(library.reels().find(folder), nullptr) << "the Undo's rescan lists the reel again";
}

// Through the desktop's own Trash, for a plain folder name and one that is not UTF-8 (which
// Qt's file functions cannot name): the folder leaves, its record says where it came from,
// and it comes back byte for byte.
TEST(LibraryTrash, TheDesktopTrashRoundTrip) {
    struct Case {
        const char* folder;
        const char* recordedName;  // the folder's name as the trash record writes it
    };
    for (const Case& c : {Case{"09.00.00", "09.00.00"}, Case{"\xff\xfe reel", "%FF%FE%20reel"}}) {
        SCOPED_TRACE(c.recordedName);
        TempDir dir;
        ScopedEnv data("XDG_DATA_HOME", (dir.path() / "data").string());
        ScopedEnv root("LUMIVID_LIBRARY_DIR", (dir.path() / "library").string());
        LibraryServices services;
        services.trash = LinuxPlatform::makeTrash();
        Library library(services);
        const fs::path folder = dir.path() / "library" / "2024-05-10" / c.folder;
        writeReel(folder, reelInfo("Round trip", std::chrono::system_clock::now()));
        library.scans().reload();
        ASSERT_EQ(library.reels().projects().size(), 1u);

        const auto trashed = trashAndWait(library, library.reels().projects().front());
        ASSERT_TRUE(trashed.ok()) << trashed.error().cause;
        EXPECT_EQ(trashed->project.folder(), folder);
        EXPECT_FALSE(fs::exists(folder));
        EXPECT_TRUE(library.reels().projects().empty());
        const fs::path trash = dir.path() / "data" / "Trash";
        EXPECT_TRUE(fs::exists(trash / "files" / c.folder / "raw.mov"));
        const fs::path record = trash / "info" / (std::string(c.folder) + ".trashinfo");
        EXPECT_NE(readFile(record).find(std::string("/2024-05-10/") + c.recordedName + "\n"), std::string::npos)
            << readFile(record);

        EXPECT_TRUE(restoreAndWait(library, *trashed).ok());
        EXPECT_TRUE(fs::exists(folder / "project.json"));
        ASSERT_TRUE(waitUntil([&] { return !library.scans().isLoading(); }));
        EXPECT_EQ(names(library.reels().projects()), (std::vector<std::string>{"Round trip"}));
        EXPECT_FALSE(fs::exists(record));
    }
}

TEST_F(LibraryOperations, AFailedUndoSaysSoAndLeavesTheList) {
    Library& library = harness.library();
    const fs::path folder = harness.root() / "r";
    writeReel(folder, reelInfo("Trashed", std::chrono::system_clock::now()));
    library.scans().reload();
    actions.trash(library.reels().projects().front());
    ASSERT_TRUE(waitUntil([&] { return harness.toaster().current().has_value(); }));
    // Something new took the reel's place: putting back would overwrite it.
    writeReel(folder, reelInfo("Newcomer", std::chrono::system_clock::now()));
    harness.toaster().triggerAction(harness.toaster().current()->id);
    ASSERT_TRUE(waitUntil([&] {
        return toastText(harness.toaster()) == QStringLiteral("Couldn’t bring “Trashed” back from the Trash");
    }));
    EXPECT_TRUE(library.reels().projects().empty());
    EXPECT_EQ(Project::load(folder)->info().name, "Newcomer");

    // What the operation itself says, with a Trash that kept no place for the reel as well.
    const Project gone(folder, reelInfo("Gone", std::chrono::system_clock::now()));
    for (const std::optional<fs::path>& location :
         {std::optional<fs::path>(harness.temp() / "trash" / "r"), std::optional<fs::path>()}) {
        const Status restored = restoreAndWait(library, ReelTrash::Trashed{gone, location});
        ASSERT_FALSE(restored.ok());
        EXPECT_TRUE(restored.error().is(LibraryErrorCode::restoreFailed));
    }
    EXPECT_FALSE(library.scans().isLoading()) << "nothing to rescan";
}

TEST_F(LibraryOperations, AFailedTrashChangesNothing) {
    Library& library = harness.library();
    writeReel(harness.root() / "r", reelInfo("Stays", std::chrono::system_clock::now()));
    library.scans().reload();
    int trashed = 0;
    QObject::connect(&library.trash(), &ReelTrash::reelTrashed, [&] { ++trashed; });
    harness.trash().failure = Error{ErrorDomain::platform, "no", "test"};
    const auto refused = trashAndWait(library, library.reels().projects().front());
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error().is(LibraryErrorCode::trashFailed));
    actions.trash(library.reels().projects().front());
    ASSERT_TRUE(waitUntil([&] { return harness.toaster().current().has_value(); }));
    EXPECT_EQ(toastText(harness.toaster()), QStringLiteral("Couldn’t move “Stays” to the Trash"));
    EXPECT_EQ(library.reels().projects().size(), 1u);
    EXPECT_EQ(trashed, 0);
    EXPECT_TRUE(fs::exists(harness.root() / "r" / "raw.mov"));
}

class LibraryRecovery : public LibraryOperations {};

TEST_F(LibraryRecovery, RebuildsAGarbageProjectFileAndKeepsItAside) {
    Library& library = harness.library();
    const fs::path folder = harness.root() / "2024-05-10" / "09.30.00";
    fs::create_directories(folder);
    ASSERT_TRUE(makeTestMovie(folder / "raw.mov", 1.0));
    writeFile(folder / "project.json", "garbage {");
    std::vector<int> recovered;
    QObject::connect(&library.recovery(), &ReelRecovery::reelsRecovered, [&](int count) { recovered.push_back(count); });
    library.scans().reload();
    EXPECT_TRUE(library.reels().projects().empty());
    ASSERT_TRUE(waitUntil([&] { return !library.reels().projects().empty(); }));
    EXPECT_EQ(library.reels().projects().front().info().name, "09.30.00");
    EXPECT_EQ(readFile(folder / "project-damaged.json"), "garbage {");
    EXPECT_EQ(recovered, std::vector<int>{1});
    EXPECT_EQ(toastText(harness.toaster()), QStringLiteral("Recovered 1 reel with a damaged project file"));
}

// Edits the editor could not save are kept as a copy that belongs to the recording; a project
// file rebuilt from the movie (damaged, or gone) gets a new identity, and the copy must come with
// it: the rebuilt reel offers the copy of its movie (its length and picture size), wherever the
// copy was kept. A copy of another reel listed now, over a movie of the same length and size,
// stays that reel's.
TEST(LibraryRecoveryCopies, ARebuiltReelOffersTheUnsavedEditsOfItsRecording) {
    enum class Damage { garbage, gone };
    enum class Kept { inTheCache, besideTheReel, onlyForAnotherListedReel };
    const struct {
        const char* what;
        Damage damage;
        Kept kept;
    } cases[] = {
        {"damaged, the copy in the cache", Damage::garbage, Kept::inTheCache},
        {"gone (a folder stood in its place, since removed), the copy beside the reel", Damage::gone,
         Kept::besideTheReel},
        {"damaged, a copy of another reel with a movie alike", Damage::garbage, Kept::onlyForAnotherListedReel},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir copiesDir;
        const RecoveryCopies copies({copiesDir.path() / "recovery"}, RecoveryCopies::Beside::allowed);
        LibraryHarness harness([&copies](LibraryServices& services) { services.recoveryCopies = copies; });
        Library& library = harness.library();
        const auto registered = [&](const fs::path& folder, const char* name, int hour) {
            fs::create_directories(folder);
            EXPECT_TRUE(makeTestMovie(folder / "raw.mov", 1.0));
            Project::Registration registration;
            registration.name = name;
            // Recorded long before the rebuild, as a recording is: its movie's file is younger.
            registration.created = std::chrono::system_clock::time_point(std::chrono::hours(24 * 365 * 50 + hour));
            const auto reel = Project::registerReel(folder, registration);
            EXPECT_TRUE(reel.ok());
            return reel ? *reel : Project(folder, ProjectInfo{});
        };
        const Project damaged = registered(harness.root() / "2024-05-10" / "09.30.00", "Onboarding", 1);
        const Project other = registered(harness.root() / "2024-05-10" / "10.30.00", "Other", 2);
        const Project& owner = c.kept == Kept::onlyForAnotherListedReel ? other : damaged;
        ProjectInfo edited = owner.info();
        edited.settings.aspect = AspectRatio::square;
        const std::string bytes = edited.encodeFile().value();
        if (c.kept == Kept::besideTheReel) {
            writeFile(RecoveryCopies::besideFile(owner.folder()), bytes);
        } else {
            ASSERT_TRUE(copies.write(owner, bytes).ok());
        }

        library.scans().reload();
        ASSERT_EQ(library.reels().projects().size(), 2u);
        if (c.damage == Damage::garbage) {
            writeFile(damaged.infoURL(), "garbage {");
        } else {
            fs::remove(damaged.infoURL());
        }
        std::vector<int> recovered;
        QObject::connect(&library.recovery(), &ReelRecovery::reelsRecovered,
                         [&](int count) { recovered.push_back(count); });
        library.scans().reload();
        ASSERT_TRUE(waitUntil([&] { return recovered.size() == 1 && library.reels().projects().size() == 2; },
                              std::chrono::seconds(20)))
            << recovered.size() << " recoveries, " << library.reels().projects().size() << " reels";
        const auto rebuilt = Project::load(damaged.folder());
        ASSERT_TRUE(rebuilt.ok());
        ASSERT_NE(RecoveryCopies::identityOf(rebuilt->info()), RecoveryCopies::identityOf(damaged.info()))
            << "the rebuilt record has an identity of its own";
        const auto offered = copies.edits(*rebuilt);
        const auto othersCopy = copies.edits(other);
        if (c.kept == Kept::onlyForAnotherListedReel) {
            EXPECT_FALSE(offered) << "another reel's copy was taken";
            ASSERT_TRUE(othersCopy) << "the other reel's copy stays its own";
            EXPECT_EQ(othersCopy->settings.aspect, AspectRatio::square);
        } else {
            ASSERT_TRUE(offered) << "the rebuilt reel offers nothing";
            EXPECT_EQ(offered->settings.aspect, AspectRatio::square);
            EXPECT_FALSE(othersCopy);
        }
    }
}

// A project file only larger than Lumivid reads holds every edit: it is listed as it is, said to
// be too large (never damaged), and never rebuilt over.
TEST_F(LibraryRecovery, AProjectFileTooLargeToReadIsListedAsItIsNeverRebuilt) {
    Library& library = harness.library();
    const fs::path folder = harness.root() / "2024-05-10" / "09.45.00";
    fs::create_directories(folder);
    ASSERT_TRUE(makeTestMovie(folder / "raw.mov", 1.0));
    writeFile(folder / "project.json", "{");
    fs::resize_file(folder / "project.json", Project::kFileLimitBytes + 1);
    std::vector<int> recovered;
    QObject::connect(&library.recovery(), &ReelRecovery::reelsRecovered, [&](int count) { recovered.push_back(count); });
    library.scans().reload();
    ASSERT_EQ(library.reels().projects().size(), 1u);
    EXPECT_TRUE(library.reels().isDamaged(folder));
    EXPECT_TRUE(library.reels().isTooLarge(folder));
    EXPECT_EQ(library.reels().projects().front().info().name, "09.45.00");
    // A recovery would have begun as the list was shown.
    EXPECT_FALSE(library.recovery().progress().has_value());
    EXPECT_TRUE(recovered.empty());
    EXPECT_FALSE(fs::exists(folder / "project-damaged.json"));
    EXPECT_EQ(fs::file_size(folder / "project.json"), Project::kFileLimitBytes + 1);
}

// A project file with one value that does not read (a number no double holds, as another
// program may write one, or text in a number's place) is rebuilt around it: the reel keeps its
// edits, its name, its movies and the keys it does not know, takes the key that did not read
// from its movie, and the file as it was is kept aside.
TEST_F(LibraryRecovery, RepairsTheKeyThatDoesNotReadAndKeepsTheEdits) {
    struct Case {
        const char* key;
        const char* bad;
        std::function<void(const ProjectInfo& repaired)> check;
    };
    const Case table[] = {
        {"duration", "1e400", [](const ProjectInfo& r) { EXPECT_NEAR(r.duration, 2.0, 0.1) << "from the movie"; }},
        {"width", R"("wide")", [](const ProjectInfo& r) { EXPECT_EQ(r.width, 320); }},
        {"cameraOffset", "-1e400", [](const ProjectInfo& r) { EXPECT_EQ(r.cameraOffset, 0); }},
    };
    ProjectInfo stored = reelInfo("Checkout flow", at(QDateTime(QDate(2024, 5, 10), QTime(9, 30))), 2.0);
    stored.settings.padding = 0.3;
    stored.settings.trimStart = 0.25;
    stored.settings.cuts = {CutSegment{Uuid::random(), 0.5, 0.75}};
    stored.renderedMovies = {RenderedMovie{"/v/Checkout flow.mp4", std::nullopt}};
    stored.unknownKeys = R"({"thumbnail":"x.png"})";
    Library& library = harness.library();
    std::map<std::string, std::string> written;
    for (const Case& c : table) {
        const fs::path folder = harness.root() / "2024-05-10" / c.key;
        fs::create_directories(folder);
        ASSERT_TRUE(makeTestMovie(folder / "raw.mov", 2.0));
        nlohmann::json record = nlohmann::json::parse(*stored.encodeFile());
        record[c.key] = "@bad@";
        std::string text = record.dump(2);
        text.replace(text.find("\"@bad@\""), 7, c.bad);
        writeFile(folder / "project.json", text);
        written[c.key] = text;
    }
    library.scans().reload();
    ASSERT_TRUE(waitUntil([&] { return library.reels().projects().size() == std::size(table); }));
    for (const Case& c : table) {
        SCOPED_TRACE(c.key);
        const fs::path folder = harness.root() / "2024-05-10" / c.key;
        const Project* listed = library.reels().find(folder);
        ASSERT_NE(listed, nullptr);
        EXPECT_FALSE(library.reels().isDamaged(folder));
        const ProjectInfo& repaired = listed->info();
        EXPECT_EQ(repaired.settings, stored.settings) << "every edit kept";
        EXPECT_EQ(repaired.name, stored.name);
        EXPECT_EQ(repaired.created, stored.created);
        EXPECT_EQ(repaired.renderedMovies, stored.renderedMovies);
        EXPECT_EQ(repaired.unknownKeys, stored.unknownKeys);
        c.check(repaired);
        EXPECT_EQ(Project::load(folder).value().info(), repaired) << "as the file now reads";
        EXPECT_EQ(readFile(folder / "project-damaged.json"), written[c.key]);
    }
    EXPECT_EQ(toastText(harness.toaster()), QStringLiteral("Recovered 3 reels with a damaged project file"));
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
    library.scans().reload();
    // The movie that does not read is listed too, as a damaged reel, and not counted as rebuilt.
    ASSERT_TRUE(waitUntil([&] { return library.reels().projects().size() == 3; }));
    EXPECT_TRUE(library.reels().isDamaged(bad));
    EXPECT_FALSE(library.reels().isDamaged(good));
    EXPECT_EQ(toastText(harness.toaster()), QStringLiteral("Recovered 2 reels with a damaged project file"));
    EXPECT_EQ(readFile(good / "project-damaged.json"), "first damage");
    EXPECT_EQ(readFile(good / "project-damaged-2.json"), "second damage");
    EXPECT_FALSE(fs::exists(bad / "project.json"));
}

TEST_F(LibraryRecovery, SkipsFoldersStillBeingWritten) {
    Library& library = harness.library();
    const fs::path folder = library.folders().newProjectFolder();
    ASSERT_TRUE(makeTestMovie(folder / "raw.mov", 1.0));
    library.scans().reload();
    // A recovery, were one started, has finished once the library's work is done.
    library.waitForBackgroundWork();
    QApplication::processEvents();
    library.scans().reload();
    EXPECT_FALSE(fs::exists(folder / "project.json"));
    EXPECT_TRUE(library.reels().projects().empty());
    library.folders().releaseProjectFolder(folder);
    library.scans().reload();
    ASSERT_TRUE(waitUntil([&] { return library.reels().projects().size() == 1; }));
}

// The journal a recording cut short leaves beside raw.mov: its header and name, then `records`.
void writeJournal(const fs::path& folder, const std::string& name, const std::vector<std::string>& records,
                  const std::string& tornEnd = {}) {
    std::string bytes = RecordingJournal::header() + '\n' + RecordingJournal::nameRecord(name) + '\n';
    for (const std::string& record : records) bytes += record + '\n';
    writeFile(RecordingJournal::pathIn(folder), bytes + tornEnd);
}

using Recovered = std::vector<std::pair<int, ReelRecovery::Kind>>;

TEST_F(LibraryRecovery, RebuildsAnInterruptedRecordingFromItsJournal) {
    Library& library = harness.library();
    const fs::path folder = harness.root() / "2024-05-10" / "09.30.00";
    const fs::path damaged = harness.root() / "2024-05-10" / "10.00.00";
    fs::create_directories(folder);
    fs::create_directories(damaged);
    ASSERT_TRUE(makeTestMovie(folder / "raw.mov", 2.0));
    ASSERT_TRUE(makeTestMovie(folder / "camera.mov", 1.0));
    ASSERT_TRUE(makeTestMovie(damaged / "raw.mov", 1.0));
    writeFile(damaged / "project.json", "garbage {");
    // The first frame at host 500 s, a pause of 10 s, and a last click torn by the crash.
    writeJournal(folder, "Recording May 10, 09:30",
                 {RecordingJournal::devicesRecord(true, false), RecordingJournal::sampleRecord({499.9, 0.1, 0.1}),
                  RecordingJournal::firstFrameRecord(500), RecordingJournal::cameraRecord(0.25),
                  RecordingJournal::clickRecord({500.5, 0.5, 0.5}), RecordingJournal::sampleRecord({500.5, 0.5, 0.5}),
                  RecordingJournal::pauseRecord(500.8), RecordingJournal::resumeRecord(510.8),
                  RecordingJournal::clickRecord({511.25, 0.25, 0.75})},
                 "c 511.5 0.2");
    Recovered recovered;
    QObject::connect(&library.recovery(), &ReelRecovery::reelsRecovered,
                     [&](int count, ReelRecovery::Kind kind) { recovered.emplace_back(count, kind); });
    library.scans().reload();
    ASSERT_TRUE(waitUntil([&] { return library.reels().projects().size() == 2; }));

    const auto reel = Project::load(folder);
    ASSERT_TRUE(reel.ok());
    EXPECT_EQ(reel->info().name, "Recording May 10, 09:30");
    EXPECT_TRUE(reel->info().hasCamera);
    EXPECT_DOUBLE_EQ(reel->info().cameraOffset, 0.25);
    EXPECT_FALSE(reel->info().hasAudio);
    EXPECT_FALSE(reel->info().settings.zooms.empty()) << "the clicks give the reel its zooms";
    const RecordingEvents events = reel->loadEvents();
    ASSERT_EQ(events.clicks.size(), 2u);
    EXPECT_NEAR(events.clicks[0][0], 0.5, 1e-9);
    EXPECT_NEAR(events.clicks[1][0], 1.25, 1e-9) << "the pause is taken out";
    EXPECT_EQ(events.clicks[1][2], 0.75);
    EXPECT_EQ(events.cursor.size(), 2u);
    EXPECT_FALSE(fs::exists(RecordingJournal::pathIn(folder))) << "nothing is left to recover";
    EXPECT_EQ(Project::load(damaged)->info().name, "10.00.00");
    EXPECT_EQ(recovered,
              (Recovered{{1, ReelRecovery::Kind::interruptedRecording}, {1, ReelRecovery::Kind::damagedProject}}));
}

TEST_F(LibraryRecovery, KeepsEventsTheStopHadWrittenAndAJournalWithoutCamera) {
    Library& library = harness.library();
    const fs::path folder = harness.root() / "day" / "r";
    fs::create_directories(folder);
    ASSERT_TRUE(makeTestMovie(folder / "raw.mov", 1.0));
    ASSERT_TRUE(makeTestMovie(folder / "camera.mov", 1.0));
    const RecordingEvents written(1.0, {{0.5, 0.5, 0.5}}, {{0.5, 0.5, 0.5}});
    writeFile(folder / "events.json", *written.encodeFile());
    // Killed between events.json and project.json; the camera never delivered.
    writeJournal(folder, "Demo", {RecordingJournal::devicesRecord(true, false), RecordingJournal::firstFrameRecord(7)});
    library.scans().reload();
    ASSERT_TRUE(waitUntil([&] { return library.reels().projects().size() == 1; }));
    const auto reel = Project::load(folder);
    ASSERT_TRUE(reel.ok());
    EXPECT_EQ(reel->info().name, "Demo");
    EXPECT_FALSE(reel->info().hasCamera) << "no camera offset was ever known";
    EXPECT_EQ(readFile(folder / "events.json"), *written.encodeFile());
    EXPECT_EQ(toastText(harness.toaster()), QStringLiteral("Recovered a recording that was interrupted"));
}

// What a recording killed after its first frame reached the encoder, before the frame's
// fragment reached the disk, leaves of its movie: the writer's header and nothing after it
// (754 bytes for a 1440 × 900 screen without a microphone).
void writeBareRecordingHeader(const fs::path& movie) {
    const auto format = CaptureFormat::make(1440, 900, 60, VideoCodec::h264);
    ASSERT_TRUE(format);
    const auto writer = MovieWriter::create(movie, format->writerSettings(SoundTrack::none));
    ASSERT_TRUE(writer);
}  // let go unfinished, as a kill leaves it

// Whatever recovery makes of a folder, it is never left out of sight: rebuilt into a reel,
// listed as a damaged reel (its files as they were, for the user to delete), or removed when
// it provably holds nothing.
TEST_F(LibraryRecovery, RemovesRecordingsCutShortBeforeAnyPictureReachedTheDisk) {
    struct Case {
        const char* name = "";
        bool playable = false;
        std::string rawBytes = {};  // when not playable
        bool journal = false;
        bool setAsideProject = false;
        bool removed = false;
        bool firstFrameInJournal = false;
        bool bareHeader = false;  // raw.mov is the recording's header alone, in place of rawBytes
        bool events = false;      // an events.json beside it
        bool unreadable = false;  // raw.mov may not be read (as anyone but the superuser)
        bool noMovie = false;     // no raw.mov at all
    };
    const Case table[] = {
        {"empty movie and a journal", false, "", true, false, true},
        {"empty movie alone", false, "", false, false, true},
        {"unplayable movie and a journal", false, std::string(600, '\0'), true, false, true},
        {"unplayable movie alone", false, "not a movie", false, false, false},
        {"a project file the user worked in", false, "", true, true, false},
        {"playable movie and a journal", true, "", true, false, false},
        {"playable movie alone", true, "", false, false, false},
        // The journal saw a frame written: whatever the movie says now, it is not thrown away.
        {"unplayable movie whose journal saw its first frame", false, std::string(600, '\0'), true, false, false, true},
        // Killed between the first frame and the first fragment: the journal saw the frame, the
        // disk never got it.
        {.name = "a bare header, its journal that saw the first frame and events.json",
         .journal = true,
         .removed = true,
         .firstFrameInJournal = true,
         .bareHeader = true,
         .events = true},
        {.name = "a bare header alone", .removed = true, .bareHeader = true},
        {.name = "a bare header and a project file the user worked in",
         .journal = true,
         .setAsideProject = true,
         .firstFrameInJournal = true,
         .bareHeader = true},
        {.name = "garbage whose journal saw its first frame",
         .rawBytes = "garbage, not a movie",
         .journal = true,
         .firstFrameInJournal = true},
        {.name = "an unreadable movie whose journal saw its first frame",
         .rawBytes = std::string(4096, 'x'),
         .journal = true,
         .firstFrameInJournal = true,
         .unreadable = true},
        {.name = "an unreadable movie alone", .rawBytes = std::string(4096, 'x'), .unreadable = true},
        {.name = "an empty movie whose journal saw its first frame",
         .journal = true,
         .removed = true,
         .firstFrameInJournal = true},
        // Killed in its first tenth of a second, before raw.mov was begun.
        {.name = "a journal alone", .journal = true, .removed = true, .noMovie = true},
        {.name = "a journal alone that saw its first frame",
         .journal = true,
         .removed = true,
         .firstFrameInJournal = true,
         .noMovie = true},
    };
    Library& library = harness.library();
    for (const Case& c : table) {
        const fs::path folder = harness.root() / "day" / c.name;
        fs::create_directories(folder);
        if (c.playable) {
            ASSERT_TRUE(makeTestMovie(folder / "raw.mov", 1.0));
        } else if (c.bareHeader) {
            writeBareRecordingHeader(folder / "raw.mov");
            ASSERT_GT(fs::file_size(folder / "raw.mov"), 0u);
            ASSERT_FALSE(probeMovie(folder / "raw.mov") && probeMovie(folder / "raw.mov")->durationSeconds > 0)
                << "no picture in it";
        } else if (!c.noMovie) {
            writeFile(folder / "raw.mov", c.rawBytes);
        }
        if (c.events) writeFile(folder / "events.json", *RecordingEvents(0, {}, {}).encodeFile());
        if (c.journal) {
            std::vector<std::string> records{RecordingJournal::devicesRecord(false, false)};
            if (c.firstFrameInJournal) records.push_back(RecordingJournal::firstFrameRecord(100));
            writeJournal(folder, c.name, records);
        }
        if (c.setAsideProject) writeFile(folder / "project-damaged.json", "{");
        if (c.unreadable) fs::permissions(folder / "raw.mov", fs::perms::none);
    }
    library.scans().reload();
    // Done once every folder is either gone or listed.
    const auto settled = [&](const Library& shown) {
        for (const Case& c : table) {
            const fs::path folder = harness.root() / "day" / c.name;
            if (fs::exists(folder) && shown.reels().find(folder) == nullptr) return false;
        }
        return !shown.recovery().progress().has_value();
    };
    ASSERT_TRUE(waitUntil([&] { return settled(library); }));
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        const fs::path folder = harness.root() / "day" / c.name;
        EXPECT_EQ(fs::exists(folder), !c.removed);
        if (c.removed) continue;
        ASSERT_NE(library.reels().find(folder), nullptr) << "never kept out of sight";
        EXPECT_EQ(library.reels().isDamaged(folder), !c.playable) << "listed as damaged unless it plays";
        if (c.playable) {
            EXPECT_TRUE(Project::load(folder).ok()) << "recovered as a reel";
        } else {
            EXPECT_TRUE(fs::exists(folder / "raw.mov")) << "its movie kept";
            EXPECT_FALSE(fs::exists(folder / "project.json")) << "nothing written that would hide the damage";
        }
    }
    // The next start tries them again, and lists them again.
    Library restarted(harness.services());
    restarted.scans().reload();
    ASSERT_TRUE(waitUntil([&] { return settled(restarted); }));
    for (const Case& c : table) {
        if (c.removed) continue;
        SCOPED_TRACE(c.name);
        EXPECT_EQ(restarted.reels().isDamaged(harness.root() / "day" / c.name), !c.playable);
    }
}

// A folder cut short before any picture is cleared only of what the recording wrote, file by
// file: one that holds anything else is the user's and is listed as damaged, every file kept.
TEST_F(LibraryRecovery, ClearsOnlyTheFilesARecordingWrites) {
    struct Case {
        const char* name = "";
        std::vector<std::pair<std::string, std::string>> files = {};  // beside an empty raw.mov
        bool journal = true;
        bool bareCamera = false;  // camera.mov is the recording's header alone
        const char* subfolder = nullptr;
        bool liveTemporary = false;  // a temporary of ours a writer still holds
        bool removed = false;
    };
    // A temporary left by a writer that is gone: its pid names no process.
    const std::string staleTemporary = ".lumivid-999999999-0123abcd.tmp";
    const Case table[] = {
        {.name = "files of the user's beside the movie",
         .files = {{"notes.txt", "my notes"}, {"keep-me.gif", "GIF89a"}},
         .journal = false},
        {.name = "only what a recording writes", .files = {{"events.json", "{}"}}, .removed = true},
        {.name = "an empty camera movie", .files = {{"camera.mov", ""}}, .removed = true},
        {.name = "a camera movie of a bare header", .bareCamera = true, .removed = true},
        {.name = "a camera movie that does not play", .files = {{"camera.mov", "not a movie, but bytes"}}},
        {.name = "a subfolder", .subfolder = "Screenshots"},
        {.name = "a hidden file", .files = {{".notes", "hidden"}}},
        {.name = "a temporary of ours left behind", .files = {{staleTemporary, "half"}}, .removed = true},
        {.name = "a temporary a writer still holds", .liveTemporary = true},
    };
    Library& library = harness.library();
    std::vector<PendingFile> held;
    std::map<std::string, std::set<std::string>> written;
    for (const Case& c : table) {
        const fs::path folder = harness.root() / "2026-12-01" / c.name;
        fs::create_directories(folder);
        writeFile(folder / "raw.mov", "");
        for (const auto& [file, bytes] : c.files) writeFile(folder / file, bytes);
        if (c.journal) writeJournal(folder, c.name, {RecordingJournal::devicesRecord(true, false)});
        if (c.bareCamera) writeBareRecordingHeader(folder / "camera.mov");
        if (c.subfolder) fs::create_directories(folder / c.subfolder);
        if (c.liveTemporary) {
            auto pending = PendingFile::create(folder / "events.json", "{}");
            ASSERT_TRUE(pending.ok());
            held.push_back(std::move(*pending));
        }
        written[c.name] = entriesOf(folder);
    }
    library.scans().reload();
    const auto settled = [&] {
        for (const Case& c : table) {
            const fs::path folder = harness.root() / "2026-12-01" / c.name;
            if (fs::exists(folder) && library.reels().find(folder) == nullptr) return false;
        }
        return !library.recovery().progress().has_value();
    };
    ASSERT_TRUE(waitUntil(settled));
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        const fs::path folder = harness.root() / "2026-12-01" / c.name;
        EXPECT_EQ(fs::exists(folder), !c.removed);
        if (c.removed) {
            EXPECT_EQ(library.reels().find(folder), nullptr);
            continue;
        }
        EXPECT_EQ(entriesOf(folder), written[c.name]) << "every file kept";
        ASSERT_NE(library.reels().find(folder), nullptr) << "never kept out of sight";
        EXPECT_TRUE(library.reels().isDamaged(folder));
    }
    // Listed once in this run: another scan lists them again and does not recover them anew.
    library.scans().reload();
    EXPECT_FALSE(library.recovery().progress().has_value());
    for (const Case& c : table) {
        if (c.removed) continue;
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(library.reels().isDamaged(harness.root() / "2026-12-01" / c.name));
    }
}

TEST_F(LibraryRecovery, TellsWhichKindOfLossWasRecovered) {
    struct Case {
        int count;
        ReelRecovery::Kind kind;
        QString text;
    };
    const Case table[] = {
        {1, ReelRecovery::Kind::interruptedRecording, QStringLiteral("Recovered a recording that was interrupted")},
        {3, ReelRecovery::Kind::interruptedRecording, QStringLiteral("Recovered 3 recordings that were interrupted")},
        {1, ReelRecovery::Kind::damagedProject, QStringLiteral("Recovered 1 reel with a damaged project file")},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.text.toStdString());
        harness.toaster().dismiss();
        emit harness.library().recovery().reelsRecovered(c.count, c.kind);
        EXPECT_EQ(toastText(harness.toaster()), c.text);
    }
}

// A reel folder whose name is not valid UTF-8 (a QString cannot hold it) is a reel like any
// other: each operation finds, changes or moves that very folder.
TEST_F(LibraryOperations, AReelFolderNamedWithBytesThatAreNotUTF8) {
    const fs::path movie = harness.temp() / "movie.mp4";
    ASSERT_TRUE(makeTestMovie(movie, 1.0));
    Library& library = harness.library();
    struct Operation {
        const char* name;
        std::function<void(const fs::path& folder)> run;
    };
    const Operation operations[] = {
        {"its thumbnail arrives under its folder",
         [&](const fs::path& folder) {
             writeReel(folder, reelInfo("Bytes", std::chrono::system_clock::now()), readFile(movie));
             library.scans().reload();
             const Project* reel = library.reels().find(folder);
             ASSERT_NE(reel, nullptr);
             std::vector<fs::path> arrived;
             const QObject listening;
             QObject::connect(&library.pictures(), &ReelPictures::thumbnailChanged, &listening,
                              [&](const fs::path& f) { arrived.push_back(f); });
             library.pictures().requestThumbnail(*reel);
             ASSERT_TRUE(waitUntil([&] { return !arrived.empty(); }));
             EXPECT_EQ(arrived.front(), folder);
             EXPECT_TRUE(library.pictures().thumbnail(folder).has_value());
         }},
        {"its picture is kept in a cache folder of raw bytes too",
         [&](const fs::path& folder) {
             const Project reel = writeReel(folder, reelInfo("Kept", std::chrono::system_clock::now()));
             ThumbnailCache cache(folder.parent_path() / "\xfe cache");
             QImage picture(32, 18, QImage::Format_ARGB32_Premultiplied);
             picture.fill(Qt::darkCyan);
             cache.store(reel, picture);
             const auto loaded = cache.load(reel);
             ASSERT_TRUE(loaded.has_value());
             EXPECT_EQ(loaded->size(), picture.size());
         }},
        {"a damaged project file is rebuilt",
         [&](const fs::path& folder) {
             fs::create_directories(folder);
             fs::copy_file(movie, folder / "raw.mov");
             writeFile(folder / "project.json", "garbage {");
             library.scans().reload();
             ASSERT_TRUE(waitUntil([&] { return library.reels().find(folder) != nullptr; }));
             // The name is the folder's, readable: each byte that is not UTF-8 shows as U+FFFD.
             EXPECT_EQ(library.reels().find(folder)->info().name, "\xEF\xBF\xBD\xEF\xBF\xBD reel");
             EXPECT_EQ(readFile(folder / "project-damaged.json"), "garbage {");
         }},
        {"a rename is saved into its project file",
         [&](const fs::path& folder) {
             writeReel(folder, reelInfo("Before", std::chrono::system_clock::now()));
             library.scans().reload();
             ASSERT_NE(library.reels().find(folder), nullptr);
             const auto renamed = renameAndWait(library, *library.reels().find(folder), QStringLiteral("After"));
             ASSERT_TRUE(renamed.ok() && renamed->has_value());
             EXPECT_EQ(Project::load(folder)->info().name, "After");
         }},
        {"the Trash takes it and Undo brings it back",
         [&](const fs::path& folder) {
             writeReel(folder, reelInfo("Trashed", std::chrono::system_clock::now()));
             library.scans().reload();
             std::vector<fs::path> trashed;
             const QObject listening;
             QObject::connect(&library.trash(), &ReelTrash::reelTrashed, &listening,
                              [&](const fs::path& f) { trashed.push_back(f); });
             actions.trash(*library.reels().find(folder));
             ASSERT_TRUE(waitUntil([&] { return !trashed.empty(); }));
             EXPECT_FALSE(fs::exists(folder));
             EXPECT_EQ(trashed, std::vector<fs::path>{folder});
             ASSERT_TRUE(harness.toaster().current().has_value());
             harness.toaster().triggerAction(harness.toaster().current()->id);
             ASSERT_TRUE(waitUntil([&] { return trashSettled(library); }));
             EXPECT_TRUE(fs::exists(folder / "raw.mov"));
             EXPECT_NE(library.reels().find(folder), nullptr);
         }},
    };
    for (const Operation& operation : operations) {
        SCOPED_TRACE(operation.name);
        const fs::path folder = harness.root() / operation.name / "\xff\xfe reel";
        operation.run(folder);
        library.waitForBackgroundWork();
        QCoreApplication::processEvents();
        fs::remove_all(harness.root() / operation.name);
        library.scans().reload();
    }
}

}  // namespace
}  // namespace lumivid::test

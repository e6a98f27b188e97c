#include <gtest/gtest.h>
#include <QSignalSpy>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <future>
#include <mutex>
#include <thread>

#include "app/editor/editor_presenter.h"
#include "app/editor/reel_saver.h"
#include "core/common/atomic_file.h"
#include "editor_harness.h"

namespace lumivid {
namespace {

using test::EditorHarness;
using test::settingsWith;

class EditorLoading : public ::testing::Test, public EditorHarness {};
class EditorClosing : public ::testing::Test, public EditorHarness {};
class EditorSaving : public ::testing::Test, public EditorHarness {};

const Error noVideo{LumividCode::noVideoTrack, "The recording has no video track."};

void cutMiddle(EditorModel& model, double end) {
    model.edit([end](ProjectSettings& s) { s.cuts = {CutSegment{Uuid::random(), 4, end}}; });
}

TEST_F(EditorLoading, OnlyTheNewestBuildSaysWhetherTheReelCanBePlayed) {
    const struct {
        const char* name;
        std::optional<Error> first;
        std::optional<Error> second;
        std::optional<QString> loadError;
    } cases[] = {
        {"the first fails after the second is asked for", noVideo, std::nullopt, std::nullopt},
        {"the second fails", std::nullopt, noVideo, QStringLiteral("The recording has no video track.")},
        {"both fail", noVideo, noVideo, QStringLiteral("The recording has no video track.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first build is of the settings without cuts, the second of those with.
        buildFails = [&c](const ProjectSettings& s) { return s.cuts.empty() ? c.first : c.second; };
        auto model = open();
        cutMiddle(*model, 8);
        // One build at a time: the second waits for the first, whose result is dropped.
        ASSERT_EQ(work->held(EditorJob::composition), 1u);
        work->runOne(EditorJob::composition, 0);
        EXPECT_FALSE(model->loadError());
        EXPECT_EQ(player->replaces, 0);
        ASSERT_EQ(work->held(EditorJob::composition), 1u);
        work->runOne(EditorJob::composition, 0);
        EXPECT_EQ(model->loadError(), c.loadError);
        // Only a build that succeeded and was still wanted reaches the player.
        EXPECT_EQ(player->replaces, c.second ? 0 : 1);
        model->close();
        settle();
        forget();
    }
}

TEST_F(EditorLoading, TimelinesAskedForWhileABuildRunsMakeOneMoreBuildOfTheNewest) {
    auto model = open();
    for (double end : {6.0, 8.0, 12.0}) cutMiddle(*model, end);
    EXPECT_EQ(work->held(EditorJob::composition), 1u);
    work->run(EditorJob::composition);
    // The first, superseded, hands over to one build of the newest timeline.
    EXPECT_EQ(work->held(EditorJob::composition), 1u);
    work->run(EditorJob::composition);
    EXPECT_EQ(builds, 2);
    EXPECT_EQ(player->replaces, 1);
    EXPECT_EQ(work->held(EditorJob::composition), 0u);
    EXPECT_DOUBLE_EQ(model->map().compDuration(), model->duration() - 8);
}

TEST_F(EditorLoading, ABuildThatSucceedsClearsAnEarlierFailure) {
    buildFails = [](const ProjectSettings& s) { return s.cuts.empty() ? std::optional(noVideo) : std::nullopt; };
    auto model = open();
    work->run(EditorJob::composition);
    EXPECT_EQ(model->loadError(), QStringLiteral("The recording has no video track."));
    EXPECT_FALSE(player->item);
    cutMiddle(*model, 8);
    work->run(EditorJob::composition);
    EXPECT_FALSE(model->loadError());
    EXPECT_TRUE(player->item);
    // The map is the new composition's.
    EXPECT_DOUBLE_EQ(model->map().compDuration(), 26);
}

TEST_F(EditorLoading, MoviesThatCannotBeOpenedAreALoadError) {
    const Error unopened(ErrorDomain::ffmpeg, "The recording could not be opened.");
    const struct {
        const char* name;
        std::optional<Error> openFails;
        std::optional<Error> replaceFails;
    } cases[] = {
        {"opened with the build", unopened, std::nullopt},
        {"opened by the player", std::nullopt, unopened},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        player->openFails = c.openFails;
        player->replaceFails = c.replaceFails;
        auto model = open();
        work->run(EditorJob::composition);
        EXPECT_EQ(model->loadError(), QStringLiteral("The recording could not be opened."));
        EXPECT_FALSE(player->item);
        model->close();
        settle();
        forget();
    }
}

TEST_F(EditorLoading, TheMoviesAreOpenedOffTheMainThreadWithTheNewestBuildOnly) {
    auto model = open();
    cutMiddle(*model, 8);
    ASSERT_EQ(work->held(EditorJob::composition), 1u);
    // The first build, superseded before it ran, opens nothing.
    work->runOne(EditorJob::composition, 0);
    EXPECT_EQ(player->opens, 0);
    // The newest opens the movies as it runs; the main thread only hands them to the player.
    work->runWithoutDelivering(EditorJob::composition, 0);
    EXPECT_EQ(player->opens, 1);
    EXPECT_EQ(player->replaces, 0);
    work->deliver();
    EXPECT_EQ(player->replaces, 1);
    EXPECT_EQ(player->replacedWithOpened, 1);
    EXPECT_EQ(player->opens, 1);
}

TEST_F(EditorLoading, ANewTimelineWhilePlayingPlaysOnFromThePlayhead) {
    auto model = openReady();
    model->seek(10);
    model->togglePlay();
    cutMiddle(*model, 8);
    work->run(EditorJob::composition);
    EXPECT_TRUE(player->playing);
    EXPECT_TRUE(model->clock().isPlaying());
    EXPECT_DOUBLE_EQ(player->seeks.back(), 6);  // source 10, 4 s cut before it
}

TEST_F(EditorClosing, CloseWritesTheWaitingSaveAtOnceAndNothingArrivesAfterIt) {
    auto model = open();
    settle();
    model->setAspect(AspectRatio::square);  // a save waits; Look previews asked for in 0.35 s
    cutMiddle(*model, 8);                   // a build
    model->seek(15);
    model->splitAtPlayhead();  // thumbnails
    // Results on their way: made, not yet delivered.
    work->runWithoutDelivering(EditorJob::composition, 0);
    work->runWithoutDelivering(EditorJob::thumbnails, 0);
    forget();
    const auto thumbs = model->thumbs();

    model->close();
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].settings, model->settings());
    EXPECT_EQ(saves[0].atMs, clock.nowMs());

    work->deliver();
    clock.advance(5000);
    settle();
    EXPECT_EQ(saves.size(), 1u);
    EXPECT_EQ(player->replaces, 0);
    EXPECT_TRUE(lookRequests.empty());
    EXPECT_EQ(model->thumbs().size(), thumbs.size());
    EXPECT_FALSE(player->playing);
    EXPECT_EQ(clock.pendingCount(), 0u);

    // Nothing changes a closed model.
    const ProjectSettings closedWith = model->settings();
    model->setAspect(AspectRatio::tall);
    model->undo();
    EXPECT_EQ(model->settings(), closedWith);
}

// A reel of tens of thousands of zooms has a record of megabytes: each encoding or reading of it
// takes a while, and the application's end waits for the close. The close encodes the edits once
// and tells the file apart by its bytes; only a file this editor never wrote is read as a reel.
TEST_F(EditorClosing, TheCloseEncodesTheEditsOnceAndReadsNoFileThisEditorWrote) {
    const struct {
        const char* name;
        bool savedBefore;  // the autosave wrote an edit before the last one
        std::int64_t watch;
        bool otherLayout;  // the file as opened is laid out by another program
        std::uint64_t decodesAtClose;
    } cases[] = {
        {"an edit not saved yet", false, 0, false, 0},
        {"an edit after an autosave", true, 0, false, 0},
        {"an edit after an autosave, the file watched", true, 1000, false, 0},
        {"the file as opened laid out by another program", false, 0, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        watchMs = c.watch;
        saves.clear();
        auto model = open();
        const auto opened = model->project().info().encodeFile();
        ASSERT_TRUE(opened);
        projectFile = c.otherLayout ? *opened + "\n" : *opened;
        settle();
        if (c.savedBefore) {
            cutMiddle(*model, 8);
            const ProjectInfo::FileCodings before = ProjectInfo::fileCodings();
            clock.advance(ReelSaver::kSaveDelayMs);
            ASSERT_EQ(saves.size(), 1u);
            EXPECT_EQ(ProjectInfo::fileCodings().encodes - before.encodes, 1u);
            EXPECT_EQ(ProjectInfo::fileCodings().decodes, before.decodes);
        }
        cutMiddle(*model, 9);
        const ProjectInfo::FileCodings before = ProjectInfo::fileCodings();
        model->close();
        const ProjectInfo::FileCodings after = ProjectInfo::fileCodings();
        EXPECT_EQ(after.encodes - before.encodes, 1u);
        EXPECT_EQ(after.decodes - before.decodes, c.decodesAtClose);
        // The edit is kept all the same.
        ASSERT_FALSE(saves.empty());
        EXPECT_EQ(saves.back().settings, model->settings());
        const auto written = ProjectInfo::decodeFile(projectFile.value_or(""));
        ASSERT_TRUE(written);
        EXPECT_EQ(written->settings, model->settings());
        settle();
        forget();
    }
}

TEST_F(EditorClosing, AReelClosedWhilePlayingStopsItsClock) {
    auto model = openReady();
    model->togglePlay();
    ASSERT_TRUE(model->clock().isPlaying());
    model->close();
    EXPECT_FALSE(player->playing);
    EXPECT_FALSE(model->clock().isPlaying());
    EXPECT_EQ(clock.pendingCount(), 0u) << "the stop asks for no work after the close";
}

TEST_F(EditorClosing, ALookPreviewRenderedAsTheModelClosesIsDropped) {
    auto model = openReady();
    model->seek(5);
    clock.advance(350);
    ASSERT_EQ(work->held(EditorJob::lookPreviews), 1u);
    work->runWithoutDelivering(EditorJob::lookPreviews, 0);
    const qint64 shown = model->lookThumbs().begin()->second.cacheKey();
    model->close();
    work->deliver();
    EXPECT_EQ(model->lookThumbs().begin()->second.cacheKey(), shown);
    EXPECT_EQ(lookRequests, std::vector<double>{5});
}

// Pictures being made as the reel closes (a quit waits for them) hear the close and stop: the
// thumbnails before their next frame, the Look previews before their next Look.
TEST_F(EditorClosing, PicturesBeingMadeAreToldToStop) {
    auto model = openReady();
    forget();
    model->seek(5);
    clock.advance(350);
    model->splitAtPlayhead();
    work->runWithoutDelivering(EditorJob::lookPreviews, 0);
    work->runWithoutDelivering(EditorJob::thumbnails, 0);
    ASSERT_EQ(pictureStops.size(), 2u);
    for (const auto& stop : pictureStops) {
        ASSERT_TRUE(stop);
        EXPECT_FALSE(stop->load());
    }
    model->close();
    for (const auto& stop : pictureStops) EXPECT_TRUE(stop->load());
}

TEST_F(EditorClosing, ResultsForAModelAlreadyGoneAreDropped) {
    auto model = open();
    work->runWithoutDelivering(EditorJob::composition, 0);
    work->runWithoutDelivering(EditorJob::thumbnails, 0);
    model.reset();
    work->deliver();
    EXPECT_EQ(player->replaces, 0);
    // A model dropped without close() still wrote the reel.
    EXPECT_EQ(saves.size(), 1u);
}

TEST_F(EditorSaving, AFailedSaveIsToldOnceAndTriedAgainWithTheNextChangeAndAtClose) {
    auto model = openReady();
    saveFails = Error(ErrorDomain::fileSystem, "No space left on device");
    model->setAspect(AspectRatio::square);
    clock.advance(600);
    ASSERT_EQ(saves.size(), 1u);
    ASSERT_TRUE(toaster.current());
    EXPECT_EQ(toaster.current()->text,
              QStringLiteral("Couldn’t save your edits to “Onboarding”: the disk is full. Free some space, and your "
                             "next change saves them. Until then they stay here and in a recovery copy."));
    // Kept as the recovery copy at once: a crash before the next try must not take them.
    ASSERT_EQ(keptAside.size(), 1u);
    EXPECT_EQ(keptAside.back().settings.aspect, AspectRatio::square);

    // Still failing: tried again, told no more.
    toaster.dismiss();
    model->setAspect(AspectRatio::tall);
    clock.advance(600);
    EXPECT_EQ(saves.size(), 2u);
    EXPECT_FALSE(toaster.current());

    // The close is the last try: a failure there is told whatever came before, and no longer
    // says the edits stay here: the editor is gone.
    model->setAspect(AspectRatio::classic);
    model->close();
    EXPECT_EQ(saves.size(), 3u);
    ASSERT_TRUE(toaster.current());
    EXPECT_EQ(toaster.current()->text,
              QStringLiteral("Couldn’t save your edits to “Onboarding”: the disk is full. They are kept as a recovery "
                             "copy, offered when you open the reel again."));
    EXPECT_EQ(saves.back().settings.aspect, AspectRatio::classic);
    // Nothing is left to try again: the edits are the reel's recovery copy, each failed save's.
    ASSERT_EQ(keptAside.size(), 3u);
    EXPECT_EQ(keptAside.back().settings.aspect, AspectRatio::classic);
}

// Each toast of a failed save says where the edits are as it shows: in the editor alone, with a
// recovery copy, or with one that only memory holds (the runtime folder, cleared at logout); at
// the close, a copy offered at the next open, one that lasts until logout, or none. None says the
// next change saves them while the disk is still full without saying that space comes first.
TEST_F(EditorSaving, EveryToastOfAFailedSaveSaysWhereTheEditsAre) {
    enum class Copy { onDisk, inMemoryOnly, none };
    const struct {
        const char* what;
        Copy copy;
        const char* whileOpen;  // the end of the toast while the editor is open
        const char* atClose;    // the end of the toast as it closes
    } cases[] = {
        {"a copy on disk", Copy::onDisk, "Until then they stay here and in a recovery copy.",
         "They are kept as a recovery copy, offered when you open the reel again."},
        {"a copy in memory only", Copy::inMemoryOnly,
         "Until then they stay here and in a recovery copy that lasts only until you log out.",
         "The disk took no recovery copy, so they are kept in memory only, until you log out: open the reel again "
         "before then to get them back."},
        {"no copy", Copy::none, "Until then they are only here, in the editor.",
         "No recovery copy could be kept either, so these edits are lost."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        saves.clear();
        keptAside.clear();
        toaster.dismiss();
        keepFails.reset();
        keepsUntilLogout = c.copy == Copy::inMemoryOnly;
        if (c.copy == Copy::none)
            keepFails = Error::fromLibrary(ErrorDomain::fileSystem, ENOSPC, "Couldn’t write", "cache");
        auto model = openReady();
        saveFails = Error(ErrorDomain::fileSystem, "No space left on device");
        model->setAspect(AspectRatio::square);
        clock.advance(600);
        ASSERT_TRUE(toaster.current());
        const QString open = toaster.current()->text;
        EXPECT_TRUE(
            open.startsWith(QStringLiteral("Couldn’t save your edits to “Onboarding”: the disk is full. Free "
                                           "some space, and your next change saves them.")))
            << open.toStdString();
        EXPECT_TRUE(open.endsWith(QString::fromUtf8(c.whileOpen))) << open.toStdString();
        EXPECT_EQ(toaster.current()->needs, QString()) << "the editor is open: it promises no offer";
        EXPECT_EQ(model->saver().keptUntilLogout(), c.copy == Copy::inMemoryOnly);

        toaster.dismiss();
        model->close();
        ASSERT_TRUE(toaster.current());
        const QString closed = toaster.current()->text;
        EXPECT_TRUE(closed.endsWith(QString::fromUtf8(c.atClose))) << closed.toStdString();
        EXPECT_FALSE(closed.contains(QStringLiteral("stay here")));
        // A promise of an offer names the copy it rests on, for a start that shows it later.
        EXPECT_EQ(toaster.current()->needs.isEmpty(), c.copy == Copy::none);
    }
    saveFails.reset();
    keepFails.reset();
    keepsUntilLogout = false;
}

// Another program holding the reel's project file open for writing (writing nothing) makes each
// save wait a moment and try again. Held past a few seconds, the edits go to the recovery copy,
// once until the next change, and the editor says the reel is not saved and why; the saves go on
// trying, and once the program lets go the next one writes the edits and the problem goes. A
// real file, held by a real descriptor, saved the way the application saves it.
TEST_F(EditorSaving, AFileHeldOpenForWritingKeepsTheEditsAsideUntilItIsLetGo) {
    const struct {
        const char* what;
        std::int64_t heldMs;
        bool told;
        bool closedWhileHeld = false;  // the editor closes with the file still held
    } cases[] = {
        {"let go within a moment", 1000, false},
        {"held for seconds", 6000, true},
        {"held as the editor closes", 1000, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        keptAside.clear();
        toaster.dismiss();
        const std::filesystem::path folder = dir / c.what;
        std::filesystem::create_directories(folder);
        ProjectInfo info;
        info.name = "Onboarding";
        info.duration = 30;
        info.width = reelSize.width();
        info.height = reelSize.height();
        info.created = created;
        const Project reel(folder, info);
        ASSERT_TRUE(reel.save().ok());
        EditorServices real = services();
        real.save = [](const Project& project, const std::string& bytes, const Project::Expected& expected) {
            return project.saveEncoded(bytes, expected);
        };
        auto model = std::make_unique<EditorModel>(reel, real);
        present(*model);
        settle();
        clock.advance(1000);
        settle();

        const int holder = ::open(reel.infoURL().c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(holder, 0);
        model->setAspect(AspectRatio::square);
        clock.advance(EditorModel::kSaveDelayMs);
        for (std::int64_t held = 0; held < c.heldMs; held += 200) {
            clock.advance(200);
            if (!c.told) {
                EXPECT_FALSE(model->saveProblem()) << "a moment's wait is no failure";
                EXPECT_FALSE(toaster.current());
            }
        }
        EXPECT_EQ(keptAside.size(), c.told ? 1u : 0u) << "kept once, not at every try";
        if (c.closedWhileHeld) {
            // The close runs out of tries: the edits go to a recovery copy, and the user hears
            // where they are, not that they are saved later.
            model->close();
            ASSERT_EQ(keptAside.size(), 1u);
            EXPECT_EQ(keptAside.back().settings.aspect, AspectRatio::square);
            ASSERT_TRUE(toaster.current());
            const QString told = toaster.current()->text;
            EXPECT_TRUE(told.contains(QStringLiteral("recovery copy"))) << told.toStdString();
            EXPECT_FALSE(told.contains(QStringLiteral("once that program lets go"))) << told.toStdString();
            ::close(holder);
            continue;
        }
        ASSERT_EQ(model->saveProblem().has_value(), c.told);
        if (c.told) {
            EXPECT_TRUE(model->saveProblem()->is(LumividCode::projectBusy));
            ASSERT_TRUE(toaster.current());
            const QString told = toaster.current()->text;
            EXPECT_TRUE(told.contains(QStringLiteral("another program keeps its project file open for writing")))
                << told.toStdString();
            EXPECT_TRUE(told.contains(QStringLiteral("once that program lets go of the file"))) << told.toStdString();
            EXPECT_TRUE(told.endsWith(QStringLiteral("Until then they stay here and in a recovery copy.")));
            EXPECT_EQ(keptAside.back().settings.aspect, AspectRatio::square);
            // A change while it is held is kept too.
            model->setAspect(AspectRatio::tall);
            clock.advance(EditorModel::kSaveDelayMs);
            EXPECT_EQ(keptAside.size(), 2u);
            EXPECT_EQ(keptAside.back().settings.aspect, AspectRatio::tall);
        }
        ::close(holder);
        clock.advance(400);
        EXPECT_FALSE(model->saveProblem()) << "saved by itself once let go";
        const auto bytes = readWholeFile(reel.infoURL());
        ASSERT_TRUE(bytes.ok());
        const auto saved = ProjectInfo::decodeFile(*bytes);
        ASSERT_TRUE(saved.ok());
        EXPECT_EQ(saved->settings.aspect, c.told ? AspectRatio::tall : AspectRatio::square);
        model->close();
    }
}

// Leaving the reel (the library, another reel, closing the window, Quit) while its edits can be
// kept nowhere, neither in its file nor in a recovery copy: the model stays open with the edits
// and says why, until a try keeps them or the user drops them. A close that cannot ask (a
// signal) says they are lost, and never that they stay.
TEST_F(EditorSaving, EditsThatCanBeKeptNowhereKeepTheEditorOpenUntilTheUserChooses) {
    enum class Then { tryAgainWithRoom, discard, forcedClose };
    const struct {
        const char* what;
        bool saveWorks;
        bool keepWorks;
        std::optional<Then> then;  // when the leave is refused
        bool closedAtLeave;
        std::size_t copies;  // recovery copies written in all
    } cases[] = {
        {"saved", true, true, std::nullopt, true, 0},
        {"kept as a copy", false, true, std::nullopt, true, 1},
        {"kept nowhere, then the disk has room", false, false, Then::tryAgainWithRoom, false, 0},
        {"kept nowhere, then discarded", false, false, Then::discard, false, 0},
        {"kept nowhere, then a signal", false, false, Then::forcedClose, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        saves.clear();
        keptAside.clear();
        toaster.dismiss();
        saveFails.reset();
        keepFails.reset();
        auto model = openReady();
        if (!c.saveWorks) saveFails = Error::fromLibrary(ErrorDomain::fileSystem, ENOSPC, "Couldn’t write", "disk");
        if (!c.keepWorks) keepFails = Error::fromLibrary(ErrorDomain::fileSystem, ENOSPC, "Couldn’t write", "cache");
        model->setAspect(AspectRatio::square);
        const std::optional<Error> refused = model->closeIfKept();
        EXPECT_EQ(model->isClosed(), c.closedAtLeave);
        EXPECT_EQ(refused.has_value(), !c.closedAtLeave);
        EXPECT_EQ(keptAside.size(), c.copies);
        if (c.closedAtLeave) continue;
        // Still the editor it was: the edits are there, it saves after a change.
        EXPECT_EQ(model->settings().aspect, AspectRatio::square);
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->code, ENOSPC);
        switch (*c.then) {
            case Then::tryAgainWithRoom: {
                saveFails.reset();
                EXPECT_FALSE(model->closeIfKept());
                EXPECT_TRUE(model->isClosed());
                EXPECT_EQ(saves.back().settings.aspect, AspectRatio::square);
                break;
            }
            case Then::discard: {
                const std::size_t before = saves.size();
                model->discardAndClose();
                EXPECT_TRUE(model->isClosed());
                EXPECT_EQ(saves.size(), before);
                break;
            }
            case Then::forcedClose: {
                toaster.dismiss();
                model->close();
                EXPECT_TRUE(model->isClosed());
                ASSERT_TRUE(toaster.current());
                EXPECT_TRUE(toaster.current()->text.endsWith(
                    QStringLiteral("No recovery copy could be kept either, so these edits are lost.")));
                EXPECT_FALSE(toaster.current()->text.contains(QStringLiteral("stay here")));
                break;
            }
        }
    }
    saveFails.reset();
    keepFails.reset();
}

// A reel's folder renamed or moved in a file manager while the reel is open: the editor finds
// it by its identity and its saves (and the watch's reads) follow it; a folder that is gone
// fails the save, says so, and the close keeps the edits as the recovery copy.
TEST_F(EditorSaving, TheSavesFollowTheReelsFolderWhereverItMoves) {
    enum class Move { rename, intoAnotherFolder, remove };
    const struct {
        const char* what;
        Move move;
        bool byTheWatch;  // found by the watch's look before any save
    } cases[] = {
        {"renamed, found by the save", Move::rename, false},
        {"renamed, found by the watch", Move::rename, true},
        {"moved into another folder", Move::intoAnotherFolder, false},
        {"deleted", Move::remove, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        saves.clear();
        keptAside.clear();
        toaster.dismiss();
        namespace fs = std::filesystem;
        fs::remove_all(dir / "reel");
        fs::remove_all(dir / "elsewhere");
        fs::create_directories(dir / "reel");
        watchMs = c.byTheWatch ? 250 : 0;
        auto model = openReady();
        QSignalSpy moved(model.get(), &EditorModel::folderMoved);
        fs::path now;
        switch (c.move) {
            case Move::rename: now = dir / "reel, take 2"; break;
            case Move::intoAnotherFolder:
                fs::create_directories(dir / "elsewhere");
                now = dir / "elsewhere" / "reel";
                break;
            case Move::remove: break;
        }
        fs::remove_all(dir / "reel, take 2");
        if (now.empty()) {
            fs::remove_all(dir / "reel");
        } else {
            fs::rename(dir / "reel", now);
        }
        if (c.byTheWatch) {
            clock.advance(watchMs);
            work->run(EditorJob::projectFile);
            EXPECT_EQ(model->project().folder(), now);
            EXPECT_TRUE(saves.empty());
        }
        model->setAspect(AspectRatio::square);
        clock.advance(EditorModel::kSaveDelayMs);
        if (!now.empty()) {
            ASSERT_EQ(saves.size(), 1u);
            EXPECT_EQ(saves.back().folder, now);
            EXPECT_EQ(model->project().folder(), now);
            EXPECT_EQ(moved.size(), 1);
            EXPECT_FALSE(model->saveProblem());
            model->close();
            EXPECT_TRUE(keptAside.empty());
            continue;
        }
        EXPECT_TRUE(saves.empty()) << "nothing is written where the folder was";
        ASSERT_TRUE(model->saveProblem());
        ASSERT_TRUE(toaster.current());
        EXPECT_TRUE(toaster.current()->text.contains(QStringLiteral("its folder is gone")));
        // Kept aside as the save failed, and again by the close.
        ASSERT_EQ(keptAside.size(), 1u);
        model->close();
        ASSERT_EQ(keptAside.size(), 2u);
        EXPECT_EQ(keptAside.back().settings.aspect, AspectRatio::square);
    }
    watchMs = 0;
}

TEST_F(EditorSaving, AFailedSaveSaysItsCauseInPlainWordsAndNamesTheReel) {
    const struct {
        Error error;
        const char* says;
    } cases[] = {
        {Error::fromLibrary(ErrorDomain::fileSystem, ENOSPC, "Couldn’t write", "disk"), "the disk is full"},
        {Error(ErrorDomain::lumivid, "The reel could not be saved.", "FileSystem 30: Read-only file system"),
         "it’s read-only"},
        {Error(ErrorDomain::lumivid, "The reel could not be saved.", "FileSystem 13: Permission denied"),
         "it’s read-only"},
        {Error::fromLibrary(ErrorDomain::fileSystem, ENOENT, "Couldn’t write"), "its folder is gone"},
        {Error(ErrorDomain::lumivid, "The project holds a number that is not finite."), "the project holds a number"},
    };
    for (const auto& c : cases) {
        const QString text = EditorPresenter::saveFailureText(QStringLiteral("Demo"), c.error);
        EXPECT_TRUE(text.startsWith(QStringLiteral("Couldn’t save your edits to “Demo”: "))) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.says))) << text.toStdString();
    }
}

TEST_F(EditorSaving, ASaveThatWorksAgainEndsTheFailure) {
    auto model = openReady();
    saveFails = Error(ErrorDomain::fileSystem, "No space left on device");
    model->setAspect(AspectRatio::square);
    clock.advance(600);
    saveFails.reset();
    toaster.dismiss();
    model->setAspect(AspectRatio::tall);
    clock.advance(600);
    EXPECT_EQ(saves.back().settings.aspect, AspectRatio::tall);
    EXPECT_FALSE(toaster.current());
    // A later failure is news again.
    saveFails = Error(ErrorDomain::fileSystem, "Permission denied");
    model->setAspect(AspectRatio::classic);
    clock.advance(600);
    ASSERT_TRUE(toaster.current());
    EXPECT_EQ(toaster.current()->text,
              EditorPresenter::saveFailureText(QStringLiteral("Onboarding"), *saveFails,
                                               EditorPresenter::EditsAre::inTheEditorAndACopy));
}

// The disk is never the main thread's: a save that hangs (a network folder, a busy disk) leaves
// the editor working, and the close waits for it so the edits are on disk when the reel goes.
TEST_F(EditorSaving, ASaveRunsOnTheWriterThreadAndTheCloseWaitsForIt) {
    std::promise<void> diskFree;
    std::shared_future<void> disk = diskFree.get_future().share();
    std::atomic<int> started = 0;
    std::atomic<int> finished = 0;
    EditorServices services = this->services();
    services.saveOffMainThread = true;
    std::vector<ProjectSettings> savedOnMain;
    services.save = [&](const Project&, const std::string&, const Project::Expected&) -> Status {
        ++started;
        disk.wait();
        ++finished;
        return success();
    };
    services.saved = [&](const Project& project) { savedOnMain.push_back(project.info().settings); };
    ProjectInfo info;
    info.duration = 30;
    auto model = std::make_unique<EditorModel>(Project(dir / "reel", info), services);
    settle();

    model->setAspect(AspectRatio::square);
    clock.advance(EditorModel::kSaveDelayMs);
    // The main thread goes on while the save hangs: more edits, undo, play.
    ASSERT_TRUE(QTest::qWaitFor([&] { return started == 1; }));
    model->setAspect(AspectRatio::tall);
    model->undo();
    model->togglePlay();
    model->togglePlay();
    EXPECT_EQ(finished, 0);
    EXPECT_TRUE(savedOnMain.empty());

    // The close hands over the last edits and waits for them; the disk frees up meanwhile.
    std::thread freeing([&] { diskFree.set_value(); });
    model->close();
    freeing.join();
    EXPECT_EQ(finished, started.load());
    ASSERT_FALSE(savedOnMain.empty());
    EXPECT_EQ(savedOnMain.back().aspect, AspectRatio::square);
}

// SIGTERM just after an edit of a large reel comes while its autosave is being written: the close
// waits for that save and writes again only what it does not hold, so the quit does not encode and
// write the same record twice.
TEST_F(EditorSaving, TheCloseWritesOnlyWhatTheSaveUnderWayDoesNotHold) {
    const struct {
        const char* name;
        bool editWhileWriting;  // another edit while the autosave writes
        bool autosaveFails;
        int writes;  // saves that ran, the autosave's included
    } cases[] = {
        {"the autosave holds the last edit", false, false, 1},
        {"an edit made while the autosave writes", true, false, 2},
        {"the autosave fails", false, true, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::promise<void> diskFree;
        std::shared_future<void> disk = diskFree.get_future().share();
        std::atomic<int> started = 0;
        std::mutex writtenLock;
        std::vector<ProjectSettings> written;
        EditorServices services = this->services();
        services.saveOffMainThread = true;
        services.save = [&](const Project& project, const std::string&, const Project::Expected&) -> Status {
            const bool first = ++started == 1;
            disk.wait();
            if (first && c.autosaveFails) return Error{ErrorDomain::lumivid, "The disk is full."};
            const std::lock_guard guard(writtenLock);
            written.push_back(project.info().settings);
            return success();
        };
        ProjectInfo info;
        info.duration = 30;
        auto model = std::make_unique<EditorModel>(Project(dir / "reel", info), services);
        settle();

        model->setAspect(AspectRatio::square);
        clock.advance(EditorModel::kSaveDelayMs);
        ASSERT_TRUE(QTest::qWaitFor([&] { return started == 1; }));
        if (c.editWhileWriting) model->setAspect(AspectRatio::tall);

        std::thread freeing([&] { diskFree.set_value(); });
        model->close();
        freeing.join();
        EXPECT_EQ(started, c.writes);
        const std::lock_guard guard(writtenLock);
        ASSERT_FALSE(written.empty());
        EXPECT_EQ(written.back(), model->settings());
        EXPECT_FALSE(model->saveProblem().has_value());
        model.reset();
        settle();
    }
}

}  // namespace
}  // namespace lumivid

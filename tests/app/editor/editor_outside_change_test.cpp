#include <gtest/gtest.h>
#include <QCoreApplication>

#include <algorithm>
#include <cerrno>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/common/json_helpers.h"
#include "core/common/uuid.h"
#include "core/export/movie_names.h"
#include "core/model/segments.h"
#include "support/temp_dir.h"

#include "app/editor/editor_presenter.h"
#include "app/theme/alert_view.h"
#include "app/theme/dark_button.h"
#include "core/model/recovery_copies.h"
#include "editor_harness.h"

namespace lumivid {
namespace {

using test::EditorHarness;

// The watch looks more often than the model saves, so an edit can still be unsaved when
// another program's change is found.
constexpr std::int64_t kWatchMs = 250;

class EditorOutsideChange : public ::testing::Test, public EditorHarness {
public:
    // The project file as another program writes it: the reel as it is open, changed.
    static std::string theirFile(const EditorModel& model, const std::function<void(ProjectInfo&)>& change) {
        ProjectInfo info = model.project().info();
        info.settings = model.settings();
        change(info);
        return info.encodeFile().value();
    }

protected:
    EditorOutsideChange() { watchMs = kWatchMs; }

    // Moves the clock on and lets the watch's reads of the file, held as background work, run.
    void passAndLook(std::int64_t ms) {
        clock.advance(ms);
        work->run(EditorJob::projectFile);
    }

    static QString toastText(const Toaster& toaster) {
        return toaster.current() ? toaster.current()->text : QString();
    }
};

TEST_F(EditorOutsideChange, AChangeFromAnotherProgramIsTakenInOrAskedAboutNeverLost) {
    enum class Answer { none, keepMine, useTheirs, closeUnanswered };
    const struct {
        const char* what;
        bool unsavedEdit;  // the user changed the aspect to tall just before
        Answer answer;
        AspectRatio shownAfter;
        AspectRatio savedAfter;  // what the file holds in the end
        int undoSteps;           // steps in the history after it all
    } cases[] = {
        {"nothing unsaved: taken in as one step", false, Answer::none, AspectRatio::square, AspectRatio::square, 1},
        {"unsaved edit, keep mine", true, Answer::keepMine, AspectRatio::tall, AspectRatio::tall, 1},
        {"unsaved edit, use theirs", true, Answer::useTheirs, AspectRatio::square, AspectRatio::square, 2},
        // The file keeps theirs; mine are kept aside for the next open to offer.
        {"unsaved edit, closed unanswered", true, Answer::closeUnanswered, AspectRatio::tall, AspectRatio::square, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        saves.clear();
        keptAside.clear();
        projectFile.reset();
        toaster.dismiss();
        auto model = openReady();
        EditorPresenter* presenter = model->findChild<EditorPresenter*>();
        ASSERT_NE(presenter, nullptr);
        if (c.unsavedEdit) model->setAspect(AspectRatio::tall);
        projectFile = theirFile(*model, [](ProjectInfo& info) { info.settings.aspect = AspectRatio::square; });
        passAndLook(kWatchMs);

        if (c.answer == Answer::none) {
            EXPECT_EQ(toastText(toaster), QStringLiteral("Took in the changes another program made to “Onboarding”"));
            EXPECT_FALSE(presenter->clashAlert());
        } else {
            ASSERT_TRUE(presenter->clashAlert());
            EXPECT_EQ(presenter->clashAlert()->title(),
                      QStringLiteral("“Onboarding” was changed by another program"));
            // Neither side is written while the user chooses.
            passAndLook(5 * EditorModel::kSaveDelayMs);
            EXPECT_TRUE(saves.empty());
            EXPECT_TRUE(model->hasOutsideClash());
            if (c.answer == Answer::closeUnanswered) {
                const std::string theirs = *projectFile;
                model->close();
                EXPECT_TRUE(saves.empty());
                EXPECT_EQ(projectFile, theirs);
                EXPECT_EQ(ProjectInfo::decodeFile(*projectFile)->settings.aspect, c.savedAfter);
                ASSERT_EQ(keptAside.size(), 1u);
                EXPECT_EQ(keptAside.back().settings.aspect, c.shownAfter);
                // The copy says it was kept for another program's change, so the next open's
                // question names that, not a failed save.
                ProjectInfo marked = keptRecords.back();
                marked.unknownKeys.clear();
                RecoveryCopies::markCause(marked, RecoveryCopies::Cause::outsideChange);
                EXPECT_EQ(keptRecords.back().unknownKeys, marked.unknownKeys);
                EXPECT_EQ(model->reel().undoDepth(), c.undoSteps);
                continue;
            }
            DarkButton* button = c.answer == Answer::keepMine ? presenter->clashAlert()->okButton()
                                                               : presenter->clashAlert()->secondaryButton();
            button->click();
            EXPECT_FALSE(model->hasOutsideClash());
        }
        passAndLook(EditorModel::kSaveDelayMs + kWatchMs);
        EXPECT_EQ(model->settings().aspect, c.shownAfter);
        // The file holds it: written by the editor, or, taken in, as the other program left it
        // (writing it back could only put it over a newer change of theirs).
        ASSERT_TRUE(projectFile);
        EXPECT_EQ(ProjectInfo::decodeFile(*projectFile)->settings.aspect, c.savedAfter);
        if (c.answer == Answer::none) {
            EXPECT_TRUE(saves.empty());
        }
        EXPECT_EQ(model->reel().undoDepth(), c.undoSteps);
        // The step taken in is undone like any other, and the undone reel is saved again.
        model->undo();
        clock.advance(EditorModel::kSaveDelayMs);
        ASSERT_FALSE(saves.empty());
        EXPECT_NE(saves.back().settings.aspect, c.shownAfter);
        model->close();
    }
}

TEST_F(EditorOutsideChange, ItsOwnSavesAndFilesThatDoNotReadAreNoNews) {
    // The file as the editor last saved it, with a movie a render remembered there.
    const auto aMovieRemembered = [](const EditorModel& m) {
        ProjectInfo i = m.project().info();
        i.renderedMovies.push_back({"/videos/Onboarding.mp4", std::nullopt});
        return i.encodeFile().value();
    };
    const struct {
        const char* what;
        std::function<std::string(const EditorModel&)> file;
        std::string name;  // the reel's name afterwards
        bool editUnsaved = false;  // the aspect changed again just before
        std::vector<RenderedMovie> movies = {};  // the reel's movies afterwards
    } cases[] = {
        {"its own save", [](const EditorModel& m) { ProjectInfo i = m.project().info(); i.settings = m.settings(); return i.encodeFile().value(); }, "Onboarding"},
        {"half a file", [](const EditorModel&) { return std::string("{ \"name\": \"Onb"); }, "Onboarding"},
        {"a new name only", [this](const EditorModel& m) { return theirFile(m, [](ProjectInfo& i) { i.name = "Signup"; }); }, "Signup"},
        {"a movie remembered", aMovieRemembered, "Onboarding", false, {{"/videos/Onboarding.mp4", std::nullopt}}},
        {"a movie remembered, an edit unsaved", aMovieRemembered, "Onboarding", true,
         {{"/videos/Onboarding.mp4", std::nullopt}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        toaster.dismiss();
        auto model = openReady();
        model->setAspect(AspectRatio::tall);
        clock.advance(EditorModel::kSaveDelayMs);
        if (c.editUnsaved) model->setAspect(AspectRatio::classic);
        const AspectRatio edited = model->settings().aspect;
        const std::size_t saved = saves.size();
        const int steps = model->reel().undoDepth();
        projectFile = c.file(*model);
        passAndLook(2 * kWatchMs);
        EXPECT_EQ(model->project().info().name, c.name);
        EXPECT_EQ(model->project().info().renderedMovies, c.movies);
        EXPECT_EQ(model->settings().aspect, edited);
        EXPECT_EQ(model->reel().undoDepth(), steps);
        EXPECT_FALSE(model->hasOutsideClash());
        EXPECT_EQ(saves.size(), saved);
        EXPECT_FALSE(toaster.current());
        model->close();
    }
}

// Another program may write the file after the watch's last look and before the editor's save:
// the save looks at the file itself just before it writes, and writes over nothing but what this
// editor last read or wrote (or a file that does not read at all).
TEST_F(EditorOutsideChange, ASaveWritesOverNothingTheEditorHasNotSeen) {
    // No look in between: only the save itself can find the change.
    watchMs = 0;
    const struct {
        const char* what;
        std::function<std::string(const EditorModel&)> file;  // written just before
        bool closeInstead;       // the change lands just before the last save, as the editor closes
        bool saved;              // the edit reached the file
        bool asked;              // the clash sheet came
        bool keptAside;          // the edit went to the recovery copy
        AspectRatio fileAfter;   // what the file holds in the end
        std::string nameAfter;   // the reel's name in the file in the end
    } cases[] = {
        {"nothing changed", nullptr, false, true, false, false, AspectRatio::tall, "Onboarding"},
        {"new settings", [](const EditorModel& m) {
             return theirFile(m, [](ProjectInfo& i) { i.settings.aspect = AspectRatio::square; });
         }, false, false, true, false, AspectRatio::square, "Onboarding"},
        {"a new name only", [](const EditorModel& m) {
             return theirFile(m, [](ProjectInfo& i) {
                 i.name = "Signup";
                 i.settings.aspect = AspectRatio::wide;
             });
         }, false, true, false, false, AspectRatio::tall, "Signup"},
        {"half a file", [](const EditorModel&) { return std::string("{ \"name\": \"Onb"); },
         false, true, false, false, AspectRatio::tall, "Onboarding"},
        {"new settings as it closes", [](const EditorModel& m) {
             return theirFile(m, [](ProjectInfo& i) { i.settings.aspect = AspectRatio::square; });
         }, true, false, false, true, AspectRatio::square, "Onboarding"},
        {"a new name only as it closes", [](const EditorModel& m) {
             return theirFile(m, [](ProjectInfo& i) {
                 i.name = "Signup";
                 i.settings.aspect = AspectRatio::wide;
             });
         }, true, true, false, false, AspectRatio::tall, "Signup"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        saves.clear();
        keptAside.clear();
        toaster.dismiss();
        auto model = openReady();
        EditorPresenter* presenter = model->findChild<EditorPresenter*>();
        ASSERT_NE(presenter, nullptr);
        // The file as the library read it has the wide aspect the other program's copy starts from.
        test::writeSettings(*model, test::settingsWith([](ProjectSettings& s) { s.aspect = AspectRatio::wide; }));
        clock.advance(EditorModel::kSaveDelayMs);
        saves.clear();
        model->setAspect(AspectRatio::tall);
        if (c.file) projectFile = c.file(*model);
        if (c.closeInstead) {
            model->close();
        } else {
            clock.advance(EditorModel::kSaveDelayMs);
        }
        EXPECT_EQ(!saves.empty() && saves.back().settings.aspect == AspectRatio::tall, c.saved);
        EXPECT_EQ(presenter->clashAlert() != nullptr, c.asked);
        EXPECT_EQ(!keptAside.empty() && keptAside.back().settings.aspect == AspectRatio::tall, c.keptAside);
        const auto file = ProjectInfo::decodeFile(*projectFile);
        ASSERT_TRUE(file.ok());
        EXPECT_EQ(file->settings.aspect, c.fileAfter);
        EXPECT_EQ(file->name, c.nameAfter);
        // The edit is never lost: on screen still, whatever the file holds.
        EXPECT_EQ(model->settings().aspect, AspectRatio::tall);
        model->close();
    }
}

// Another program leaves a file the editor cannot read (larger than a project file may be, not
// the user's to read): the editor writes nothing over it, keeps its edits as the recovery copy
// and says so; once the file reads again, what it holds is news like any other change.
TEST_F(EditorOutsideChange, AFileThatCannotBeReadIsNeverWrittenOver) {
    const struct {
        const char* what;
        int errorNumber;
        const char* says;
    } cases[] = {
        {"too large", EFBIG, "larger than 16.0 MiB"},
        {"not the user's to read", EACCES, "can’t read it now"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        saves.clear();
        keptAside.clear();
        toaster.dismiss();
        projectFileProblem.reset();
        auto model = openReady();
        EditorPresenter* presenter = model->findChild<EditorPresenter*>();
        ASSERT_NE(presenter, nullptr);
        const std::string before = *projectFile;
        model->setAspect(AspectRatio::tall);
        projectFileProblem = Error::fromLibrary(ErrorDomain::fileSystem, c.errorNumber, "Cannot read", "project.json");
        // Found by the watch first, then by the save itself.
        passAndLook(kWatchMs);
        passAndLook(EditorModel::kSaveDelayMs);
        EXPECT_TRUE(saves.empty());
        EXPECT_EQ(*projectFile, before);
        ASSERT_FALSE(keptAside.empty());
        EXPECT_EQ(keptAside.back().settings.aspect, AspectRatio::tall);
        ASSERT_TRUE(model->saveProblem());
        EXPECT_TRUE(model->saveProblem()->is(LumividCode::projectUnreadable));
        ASSERT_TRUE(toaster.current());
        EXPECT_TRUE(toastText(toaster).contains(QString::fromUtf8(c.says))) << toastText(toaster).toStdString();
        EXPECT_FALSE(presenter->clashAlert());

        // It reads again, with the other program's settings: asked about once, as any clash.
        projectFileProblem.reset();
        projectFile = theirFile(*model, [](ProjectInfo& info) { info.settings.aspect = AspectRatio::square; });
        passAndLook(kWatchMs);
        ASSERT_TRUE(presenter->clashAlert());
        EXPECT_EQ(model->settings().aspect, AspectRatio::tall);
        model->close();
    }
    projectFileProblem.reset();
}

// A reel whose file holds the record in other bytes than this editor writes (settings left
// out, as a script or an older version writes them), edited right after it opens: the watch reads
// the file as opened just before the first save replaces it and tells it just after. That is no
// other program's change: nothing is asked or taken in, the edit stays and is saved.
TEST_F(EditorOutsideChange, TheFileAsOpenedIsNoOtherProgramsChangeWhenItsReadRacesTheFirstSave) {
    auto model = openReady();
    EditorPresenter* presenter = model->findChild<EditorPresenter*>();
    ASSERT_NE(presenter, nullptr);
    auto record = parseJson(*projectFile, HugeNumbers::readAsNull).value();
    record["settings"] = nlohmann::json::object();
    projectFile = record.dump(2);
    ASSERT_EQ(ProjectInfo::decodeFile(*projectFile)->settings, model->settings());
    ASSERT_NE(*projectFile, model->project().info().encodeFile().value());

    clock.advance(50);
    model->setAspect(AspectRatio::square);
    // The watch's look reads the file as opened; its news waits while the save writes.
    clock.advance(kWatchMs - 50);
    ASSERT_EQ(work->held(EditorJob::projectFile), 1u);
    work->runWithoutDelivering(EditorJob::projectFile, 0);
    clock.advance(EditorModel::kSaveDelayMs);
    ASSERT_EQ(saves.size(), 1u);
    work->deliver();

    EXPECT_FALSE(presenter->clashAlert());
    EXPECT_FALSE(model->hasOutsideClash());
    EXPECT_EQ(toastText(toaster), QString());
    EXPECT_EQ(model->settings().aspect, AspectRatio::square);
    passAndLook(EditorModel::kSaveDelayMs + kWatchMs);
    EXPECT_EQ(ProjectInfo::decodeFile(*projectFile)->settings.aspect, AspectRatio::square);
    model->close();
}

// Another program rewrites the file in the last moment before a save replaces it (after the
// save's own read): the save is checked again as it replaces the file, so nothing of theirs is
// written over, the sheet comes once, and answering it brings no second one. A program busy
// writing the file at that moment only delays the save.
TEST_F(EditorOutsideChange, AWriteRacingTheSaveIsCaughtAsTheFileIsReplaced) {
    enum class Racer { writesNewSettings, isStillWriting };
    const struct {
        const char* what;
        Racer racer;
        bool useTheirs;
        AspectRatio fileAfter;
    } cases[] = {
        {"new settings, use theirs", Racer::writesNewSettings, true, AspectRatio::square},
        {"new settings, keep mine", Racer::writesNewSettings, false, AspectRatio::tall},
        {"still writing", Racer::isStillWriting, false, AspectRatio::tall},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        saves.clear();
        toaster.dismiss();
        auto model = openReady();
        EditorPresenter* presenter = model->findChild<EditorPresenter*>();
        ASSERT_NE(presenter, nullptr);
        int sheets = 0;
        model->setAspect(AspectRatio::tall);
        if (c.racer == Racer::writesNewSettings) {
            beforeReplace = [&] {
                projectFile = theirFile(*model, [](ProjectInfo& info) { info.settings.aspect = AspectRatio::square; });
            };
        } else {
            saveFails = Error{LumividCode::projectBusy, "Another program is writing the project file."};
        }
        clock.advance(EditorModel::kSaveDelayMs);
        if (c.racer == Racer::isStillWriting) {
            // Not a failure to tell: tried again a moment later, once the other program is done.
            EXPECT_FALSE(model->saveProblem());
            EXPECT_EQ(toastText(toaster), QString());
            saveFails.reset();
            saves.clear();
            clock.advance(1000);
        } else {
            EXPECT_TRUE(saves.empty());
            ASSERT_TRUE(presenter->clashAlert());
            ++sheets;
            DarkButton* button = c.useTheirs ? presenter->clashAlert()->secondaryButton()
                                             : presenter->clashAlert()->okButton();
            button->click();
            QCoreApplication::processEvents();
        }
        // Some looks and saves later: no second sheet, nothing lost.
        for (int i = 0; i < 4; ++i) {
            passAndLook(kWatchMs);
            if (presenter->clashAlert()) ++sheets;
        }
        EXPECT_EQ(sheets, c.racer == Racer::writesNewSettings ? 1 : 0);
        EXPECT_EQ(ProjectInfo::decodeFile(*projectFile)->settings.aspect, c.fileAfter);
        EXPECT_EQ(model->settings().aspect, c.fileAfter);
        model->close();
    }
}

// A burst of another program's writes, read by the watch now and then, ends with the editor on
// the last of them: taking one in never writes it back over the next, and a content seen before
// is news again when it comes back.
TEST_F(EditorOutsideChange, ABurstOfOutsideWritesEndsOnTheLast) {
    const AspectRatio aspects[] = {AspectRatio::square, AspectRatio::tall, AspectRatio::classic, AspectRatio::wide};
    const struct {
        const char* what;
        int writes;
        int looksEvery;  // a look after every this many writes
    } cases[] = {
        {"a look after each", 12, 1},
        {"forty writes, a look after every third", 40, 3},
        {"seventy writes, a look after every seventh", 70, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        saves.clear();
        toaster.dismiss();
        auto model = openReady();
        std::string last;
        for (int i = 0; i < c.writes; ++i) {
            const AspectRatio aspect = aspects[i % 4];
            // Back and forth between a few versions, as a sync tool or a script may write.
            const double padding = 0.05 * double(i % 3);
            last = theirFile(*model, [&](ProjectInfo& info) {
                info.settings.aspect = aspect;
                info.settings.padding = padding;
            });
            projectFile = last;
            if ((i + 1) % c.looksEvery == 0) passAndLook(kWatchMs);
        }
        passAndLook(kWatchMs);
        passAndLook(EditorModel::kSaveDelayMs);
        const auto theirs = ProjectInfo::decodeFile(last);
        ASSERT_TRUE(theirs.ok());
        EXPECT_EQ(model->settings(), theirs->settings);
        EXPECT_EQ(projectFile, last) << "taking their version in wrote over it";
        EXPECT_TRUE(saves.empty());
        EXPECT_FALSE(model->hasOutsideClash());
        // The next edit is made on their last version and saved over it.
        model->edit([](ProjectSettings& settings) { settings.padding = 0.3; });
        passAndLook(EditorModel::kSaveDelayMs);
        ASSERT_FALSE(saves.empty());
        EXPECT_EQ(saves.back().settings.aspect, theirs->settings.aspect);
        EXPECT_DOUBLE_EQ(saves.back().settings.padding, 0.3);
        model->close();
    }
}

// A headless render's record of its movie, made on the reel's file by the code the render runs:
// the file as it is, with the movie added to its list.
std::string recordedByARender(const std::string& file, const RenderedMovie& movie) {
    test::TempDir dir;
    test::writeFile(dir / "project.json", file);
    const Status recorded = MovieNames::rememberInFile(dir / "project.json", movie);
    EXPECT_TRUE(recorded.ok()) << recorded.error().describe();
    return test::readFile(dir / "project.json");
}

// A headless render of the open reel records its movie in the reel's file while the user edits:
// the movie is taken in quietly, and the user's canvas stays, saved or not; no "Took in the
// changes" toast, no sheet, nothing reverted. A record that lands in the last moment before the
// editor's own save (of an edit, or of a movie the Render sheet made) is found and kept too.
TEST_F(EditorOutsideChange, ARendersRecordIsTakenInQuietlyAndTheEditsStay) {
    const RenderedMovie headless{"/videos/Onboarding.mp4", std::nullopt};
    const RenderedMovie fromTheSheet{"/videos/Onboarding (square).mp4", std::nullopt};
    enum class When { afterTheSave, beforeTheSave, inTheSavesLastMoment, inTheSheetMoviesSave };
    const struct {
        const char* what;
        When when;
        std::vector<RenderedMovie> movies;  // the file's list in the end
    } cases[] = {
        {"the edit saved, then the record", When::afterTheSave, {headless}},
        {"the record while the edit waits for its save", When::beforeTheSave, {headless}},
        {"the record in the last moment before the save", When::inTheSavesLastMoment, {headless}},
        {"the record as the Render sheet's movie is saved", When::inTheSheetMoviesSave, {headless, fromTheSheet}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        saves.clear();
        toaster.dismiss();
        auto model = openReady();
        EditorPresenter* presenter = model->findChild<EditorPresenter*>();
        ASSERT_NE(presenter, nullptr);
        const int steps = model->reel().undoDepth();
        model->setAspect(AspectRatio::tall);
        model->edit([](ProjectSettings& settings) { settings.speeds = {SpeedSegment{Uuid::random(), 2.0, 4.0, 2.0}}; });
        const ProjectSettings edited = model->settings();
        const auto record = [&] { projectFile = recordedByARender(*projectFile, headless); };
        switch (c.when) {
            case When::afterTheSave:
                clock.advance(EditorModel::kSaveDelayMs);
                record();
                break;
            case When::beforeTheSave: record(); break;
            case When::inTheSavesLastMoment: beforeReplace = record; break;
            case When::inTheSheetMoviesSave:
                clock.advance(EditorModel::kSaveDelayMs);
                beforeReplace = record;
                ASSERT_TRUE(model->rememberMovie(fromTheSheet));
                break;
        }
        passAndLook(EditorModel::kSaveDelayMs + kWatchMs);
        passAndLook(EditorModel::kSaveDelayMs + kWatchMs);

        EXPECT_EQ(toastText(toaster), QString()) << "no other program's change to tell";
        EXPECT_FALSE(presenter->clashAlert());
        EXPECT_FALSE(model->hasOutsideClash());
        EXPECT_EQ(model->settings(), edited) << "the user's canvas and speed stay";
        EXPECT_EQ(model->reel().undoDepth(), steps + 2) << "the user's two edits, nothing taken in";
        const auto file = ProjectInfo::decodeFile(*projectFile);
        ASSERT_TRUE(file.ok());
        EXPECT_EQ(file->settings, edited);
        std::vector<RenderedMovie> listed = file->renderedMovies;
        std::vector<RenderedMovie> expected = c.movies;
        const auto byPath = [](const RenderedMovie& a, const RenderedMovie& b) { return a.path < b.path; };
        std::sort(listed.begin(), listed.end(), byPath);
        std::sort(expected.begin(), expected.end(), byPath);
        EXPECT_EQ(listed, expected);
        model->close();
    }
}

}  // namespace
}  // namespace lumivid

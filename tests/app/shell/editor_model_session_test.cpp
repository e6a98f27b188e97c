#include <QApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "app/editor/editor_model.h"
#include "app/editor/recovery_at_close.h"
#include "app/editor_window/editor_view.h"
#include "app/hooks/editor_registry.h"
#include "app/polish/manual_clock.h"
#include "app/polish/toaster.h"
#include "app/render_model/render_runs.h"
#include "app/settings/settings_store.h"
#include "app/shell/editor_holder.h"
#include "app/shell/editor_model_session.h"
#include "app/shell/navigation.h"
#include "app/theme/alert_view.h"
#include "core/model/recovery_copies.h"
#include "support/temp_dir.h"

namespace lumivid {
namespace {

namespace fs = std::filesystem;

// Work that never runs: the session's life is all this test follows.
class IdleWork final : public EditorWork {
public:
    void start(EditorJob, Job) override {}
};

TEST(EditorModelSession, OpeningAReelMakesItsModelAndLettingItGoWritesTheReel) {
    ManualClock clock;
    Toaster toaster(clock);
    test::TempDir settingsDir;
    SettingsStore settings(QString::fromStdString((settingsDir / "settings.ini").string()));
    Navigation navigation;
    std::vector<std::filesystem::path> saved;
    std::vector<std::string> savedNames;
    const auto services = [&] {
        EditorServices services;
        services.work = std::make_shared<IdleWork>();
        services.clock = &clock;
        services.toaster = &toaster;
        services.settings = &settings;
        services.save = [&](const Project& project, const std::string&, const Project::Expected&) {
            saved.push_back(project.folder());
            savedNames.push_back(project.info().name);
            return success();
        };
        return services;
    };
    const auto reel = [](const char* folder, const char* name = "Onboarding") {
        ProjectInfo info;
        info.name = name;
        info.duration = 10;
        return Project(folder, info);
    };

    RenderRuns runs;
    EditorHolder holder(EditorModelSession::factory(navigation, services, runs));
    auto& first = dynamic_cast<EditorModelSession&>(holder.editor(reel("/reels/a")));
    EXPECT_EQ(EditorRegistry::current(), &first.model());
    EXPECT_EQ(&holder.editor(reel("/reels/a")), &first);
    const std::unique_ptr<QWidget> page(first.makeView(nullptr));
    EXPECT_NE(page, nullptr);

    // Renamed while open: the editor's save keeps the new name.
    first.model().setAspect(AspectRatio::square);
    navigation.setOpenProject(reel("/reels/a", "Onboarding, take 2"));
    navigation.setOpenProject(reel("/reels/b", "Another reel"));
    EXPECT_EQ(first.model().project().info().name, "Onboarding, take 2");
    EXPECT_EQ(first.model().settings().aspect, AspectRatio::square);

    holder.editor(reel("/reels/b"));
    EXPECT_EQ(saved, std::vector<std::filesystem::path>{"/reels/a"});
    EXPECT_EQ(savedNames, std::vector<std::string>{"Onboarding, take 2"});
    holder.drop();
    EXPECT_EQ(saved, (std::vector<std::filesystem::path>{"/reels/a", "/reels/b"}));
    EXPECT_EQ(EditorRegistry::current(), nullptr);
}

// The save as the editor lets a reel go is the last: when it fails (a full disk, a folder gone),
// the edits wait in a recovery copy for the next open. A save that fails while the reel stays
// open leaves none: the editor tries again at each change and at the close. Closed while the
// user has not answered whether to keep another program's change to the reel or its own edits,
// the editor writes nothing over the other program's file and keeps its edits as the copy.
TEST(EditorModelSession, EditsTheSaveAtCloseCouldNotWriteAreKeptAsACopy) {
    // A copy left by an earlier close is out of date once a save works.
    const struct {
        const char* name;
        bool earlierCopy;
        bool failWhileOpen;
        bool failAtClose;
        bool unansweredClash;  // another program changed the reel while an edit was unsaved
        bool copiesWritable;
        bool kept;
        // Left through the editor's Library button (or Ctrl+[), which closes the model itself,
        // instead of the session letting it go (a window closed, Ctrl+Q, a signal, a relaunch).
        bool byLibraryButton = false;
    } cases[] = {
        {"the save at close fails", false, false, true, false, true, true},
        {"the save at close fails, left by the Library button", false, false, true, false, true, true, true},
        {"every save fails, left by the Library button", false, true, true, false, true, true, true},
        {"every save works, left by the Library button", true, false, false, false, true, false, true},
        {"the save at close fails again", true, false, true, false, true, true},
        {"every save fails", false, true, true, false, true, true},
        {"saves fail while open, the one at close works", true, true, false, false, true, false},
        {"every save works", true, false, false, false, true, false},
        {"another program's change unanswered at close", false, false, false, true, true, true},
        {"another program's change unanswered, an earlier copy", true, false, false, true, true, true},
        // Of the two losses the user's own work is the worse: written into the reel after all.
        {"another program's change unanswered, no copy can be kept", false, false, false, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ManualClock clock;
        Toaster toaster(clock);
        Navigation navigation;
        test::TempDir dir;
        // Copies under a file are copies that can never be written.
        test::writeFile(dir / "a file", "");
        const RecoveryCopies copies({c.copiesWritable ? dir / "recovery" : dir / "a file" / "recovery"},
                                    RecoveryCopies::Beside::never);
        SettingsStore settings(QString::fromStdString((dir / "settings.ini").string()));
        // The saves run on the editor's writer thread.
        std::atomic<bool> failing = c.failWhileOpen;
        std::atomic<int> saves = 0;
        // Written saves whose report has come back to the main thread.
        int reported = 0;
        const auto services = [&] {
            EditorServices services;
            services.work = std::make_shared<IdleWork>();
            services.clock = &clock;
            services.toaster = &toaster;
            services.settings = &settings;
            services.save = [&](const Project&, const std::string&, const Project::Expected&) -> Status {
                ++saves;
                if (failing) return Error{ErrorDomain::fileSystem, "No space left on device"};
                return success();
            };
            services.saved = [&](const Project&) { ++reported; };
            return services;
        };
        ProjectInfo info;
        info.name = "Onboarding";
        info.duration = 10;
        const Project reel(dir / "reel", info);

        if (c.earlierCopy) {
            ProjectInfo earlier = info;
            earlier.settings.aspect = AspectRatio::tall;
            ASSERT_TRUE(copies.write(reel, *earlier.encodeFile()).ok());
        }

        RenderRuns runs;
        EditorHolder holder(EditorModelSession::factory(navigation, services, runs, copies));
        auto& session = dynamic_cast<EditorModelSession&>(holder.editor(reel));
        session.model().setAspect(AspectRatio::square);
        clock.advance(EditorModel::kSaveDelayMs);
        ASSERT_TRUE(QTest::qWaitFor([&] { return saves == 1; })) << "the edit was saved while the reel was open";
        // Its report comes back to the main thread, which the recovery copy follows; the
        // counter moves on the writer thread before the report is on its way.
        // The close then writes once more: an autosave still on its way when the editor closes
        // would be waited for instead of written twice.
        if (!c.failWhileOpen) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return reported == 1; }));
            EXPECT_TRUE(QTest::qWaitFor([&] { return !copies.find(reel).has_value(); }));
        }

        AspectRatio edited = AspectRatio::square;
        if (c.unansweredClash) {
            edited = AspectRatio::classic;
            session.model().setAspect(edited);
            ProjectInfo theirs = session.model().project().info();
            theirs.settings.aspect = AspectRatio::tall;
            session.model().takeOutsideChange(theirs.encodeFile().value());
            ASSERT_TRUE(session.model().hasOutsideClash());
        }

        failing = c.failAtClose;
        if (c.byLibraryButton) {
            const std::unique_ptr<QWidget> page(session.makeView(nullptr));
            dynamic_cast<EditorView&>(*page).goToLibrary();
        }
        holder.drop();
        // The question goes with the editor: nothing is left to answer over the library.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (QWidget* window : QApplication::topLevelWidgets()) {
            EXPECT_EQ(window->findChild<AlertView*>(), nullptr) << "a question outlived its editor";
        }
        // The close waits for its save; with the question open it writes no save at all.
        ASSERT_EQ(saves, c.unansweredClash && c.copiesWritable ? 1 : 2);
        const auto kept = copies.edits(reel);
        ASSERT_EQ(kept.has_value(), c.kept);
        if (kept) {
            EXPECT_EQ(kept->settings.aspect, edited);
        }
    }
}

// What the application logs while the keeper runs, with each line's kind.
class KeeperLog {
public:
    KeeperLog() {
        lines().clear();
        previous_ = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            lines().emplace_back(type, text.toStdString());
        });
    }
    ~KeeperLog() { qInstallMessageHandler(previous_); }
    KeeperLog(const KeeperLog&) = delete;
    KeeperLog& operator=(const KeeperLog&) = delete;

    static std::vector<std::pair<QtMsgType, std::string>>& lines() {
        static std::vector<std::pair<QtMsgType, std::string>> heard;
        return heard;
    }

private:
    QtMessageHandler previous_ = nullptr;
};

// The log says where the kept edits went, and which places did not take them. When none did,
// the edits are lost: one critical line names the reel and every place's failure, and the
// error says why in the user's words.
TEST(EditorModelSession, TheKeeperLogsWhereTheEditsWentOrWhyNoPlaceTookThem) {
    const struct {
        const char* name;
        bool cacheWritable;
        bool besideWritable;
        QtMsgType logged;
    } cases[] = {
        {"the cache takes them", true, true, QtWarningMsg},
        {"only beside the reel", false, true, QtWarningMsg},
        {"no place", false, false, QtCriticalMsg},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        // Folders under a file can never be made, even by root.
        test::writeFile(dir / "a file", "");
        const fs::path cache = c.cacheWritable ? dir / "recovery" : dir / "a file" / "recovery";
        const fs::path folder = c.besideWritable ? dir / "reel" : dir / "a file" / "reel";
        fs::create_directories(dir / "reel");
        ProjectInfo info;
        info.name = "Onboarding";
        info.duration = 10;
        const Project reel(folder, info);
        const RecoveryAtClose recovery(RecoveryCopies({cache}, RecoveryCopies::Beside::allowed));

        Result<EditorServices::KeptCopy> kept = EditorServices::KeptCopy{};
        {
            const KeeperLog log;
            kept = recovery.keeper()(reel);
        }
        ASSERT_EQ(KeeperLog::lines().size(), 1u);
        const auto& [type, line] = KeeperLog::lines().front();
        EXPECT_EQ(type, c.logged) << line;
        EXPECT_NE(line.find(folder.string()), std::string::npos) << line;
        EXPECT_NE(line.find(cache.string()), std::string::npos) << "where they went, or why not: " << line;
        if (c.cacheWritable) {
            ASSERT_TRUE(kept.ok());
            EXPECT_NE(line.find(RecoveryCopies({cache}, RecoveryCopies::Beside::never).fileFor(reel).string()),
                      std::string::npos)
                << line;
        } else if (c.besideWritable) {
            ASSERT_TRUE(kept.ok());
            EXPECT_NE(line.find(RecoveryCopies::besideFile(folder).string()), std::string::npos) << line;
            EXPECT_NE(line.find("Not a directory"), std::string::npos) << "why the cache did not take them: " << line;
        } else {
            ASSERT_FALSE(kept.ok());
            EXPECT_EQ(kept.error().message, "Your edits couldn’t be kept for the next open.");
            EXPECT_NE(line.find(RecoveryCopies::besideFile(folder).string()), std::string::npos) << line;
        }
    }
}

// An open reel's session whose model saves nowhere and builds nothing, for the page's tests.
struct OpenReel {
    ManualClock clock;
    Toaster toaster{clock};
    test::TempDir dir;
    SettingsStore settings{QString::fromStdString((dir / "settings.ini").string())};
    Navigation navigation;
    RenderRuns runs;
    EditorHolder holder{EditorModelSession::factory(
        navigation,
        [this] {
            EditorServices services;
            services.work = std::make_shared<IdleWork>();
            services.clock = &clock;
            services.toaster = &toaster;
            services.settings = &settings;
            services.save = [](const Project&, const std::string&, const Project::Expected&) { return success(); };
            return services;
        },
        runs)};

    EditorModelSession& open() {
        ProjectInfo info;
        info.name = "Onboarding";
        info.duration = 10;
        info.width = 1920;
        info.height = 1080;
        return dynamic_cast<EditorModelSession&>(holder.editor(Project("/reels/a", info)));
    }
    ~OpenReel() { holder.drop(); }
};

// The open reel shows in the editor window; its Library button writes the reel and brings the
// library back, once the click that asked is over.
TEST(EditorModelSession, TheReelShowsInTheEditorAndLibraryLetsItGo) {
    OpenReel reel;
    ProjectInfo info;
    info.name = "Onboarding";
    info.duration = 10;
    reel.navigation.setOpenProject(Project("/reels/a", info));
    auto& session = reel.open();
    const std::unique_ptr<QWidget> page(session.makeView(nullptr));
    auto* editor = dynamic_cast<EditorView*>(page.get());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->title(), QStringLiteral("Onboarding"));

    editor->goToLibrary();
    EXPECT_TRUE(session.model().isClosed());
    EXPECT_TRUE(reel.navigation.openProject().has_value()) << "not inside the click that asked";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !reel.navigation.openProject().has_value(); }));
}

}  // namespace
}  // namespace lumivid

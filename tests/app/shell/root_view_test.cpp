#include <QApplication>
#include <QLabel>

#include <gtest/gtest.h>

#include "app/library/library_view.h"
#include "app/polish/manual_clock.h"
#include "app/polish/motion.h"
#include "app/shell/cross_fade.h"
#include "app/shell/editor_holder.h"
#include "app/shell/root_view.h"
#include "app/theme/toast_host.h"
#include "shell/shell_fixture.h"

namespace lumivid {
namespace {

// An editor session that records its life in a shared log.
class LoggedSession : public EditorSession {
public:
    LoggedSession(Project project, QStringList& log) : project_(std::move(project)), log_(log) {
        log_ << "open " + name();
    }
    ~LoggedSession() override { log_ << "release " + name(); }
    const Project& project() const override { return project_; }
    void close() override { log_ << "close " + name(); }
    QWidget* makeView(QWidget* parent) override { return new QLabel(name(), parent); }

private:
    QString name() const { return QString::fromStdString(project_.info().name); }
    Project project_;
    QStringList& log_;
};

EditorFactory loggedFactory(QStringList& log) {
    return [&log](const Project& project) { return std::make_unique<LoggedSession>(project, log); };
}

Project reel(const std::string& folder, const std::string& name) {
    ProjectInfo info;
    info.name = name;
    return Project(folder, info);
}

TEST(EditorHolder, KeepsOneSessionPerFolderAndClosesWhatItDrops) {
    QStringList log;
    {
        EditorHolder holder(loggedFactory(log));
        EditorSession& a = holder.editor(reel("/reels/a", "A"));
        EXPECT_EQ(&holder.editor(reel("/reels/a", "A renamed")), &a) << "same folder, same session";
        holder.editor(reel("/reels/b", "B"));
        holder.drop();
        EXPECT_EQ(holder.held(), nullptr);
        holder.editor(reel("/reels/a", "A"));
    }
    EXPECT_EQ(log, (QStringList{"open A", "close A", "release A", "open B", "close B", "release B", "open A", "close A",
                                "release A"}))
        << "a session is closed before it is released, also when the holder goes";
}

class RootViewTest : public ::testing::Test {
protected:
    std::unique_ptr<RootView> makeView() {
        auto view =
            std::make_unique<RootView>(shell.library(), shell.navigation(), loggedFactory(log), RootView::Sheets{});
        view->resize(1320, 800);
        view->show();
        QApplication::processEvents();
        return view;
    }
    void settle(std::int64_t ms = 2000) {
        clock.advance(ms);
        QApplication::processEvents();
    }

    ManualClock clock;
    ScopedAnimationClock scope{clock};
    test::ShellHarness shell;
    QStringList log;
};

TEST_F(RootViewTest, SwitchesBetweenLibraryAndEditorByTheOpenReel) {
    auto view = makeView();
    EXPECT_TRUE(view->libraryView()->isVisible());
    EXPECT_TRUE(view->toastHost()->isVisible());

    shell.navigation().setOpenProject(reel("/reels/a", "A"));
    ASSERT_NE(view->editorView(), nullptr);
    EXPECT_FALSE(view->libraryView()->isVisible());
    EXPECT_FALSE(view->toastHost()->isVisible()) << "the editor shows its own toasts";
    EXPECT_TRUE(view->crossFade()->isRunning());
    settle();
    EXPECT_FALSE(view->crossFade()->isVisible());

    shell.navigation().setOpenProject(reel("/reels/b", "B"));
    shell.navigation().setOpenProject(std::nullopt);
    EXPECT_EQ(view->editorView(), nullptr);
    EXPECT_TRUE(view->libraryView()->isVisible());
    EXPECT_TRUE(view->toastHost()->isVisible());
    EXPECT_EQ(view->holder().held(), nullptr);
    EXPECT_EQ(log, (QStringList{"open A", "close A", "release A", "open B", "close B", "release B"}));
}

TEST_F(RootViewTest, ANewNameOfTheOpenReelNeitherSwitchesNorRebuilds) {
    auto view = makeView();
    shell.navigation().setOpenProject(reel("/reels/a", "A"));
    settle();
    QWidget* editor = view->editorView();
    shell.navigation().setOpenProject(reel("/reels/a", "A renamed"));
    EXPECT_EQ(view->editorView(), editor);
    EXPECT_FALSE(view->crossFade()->isRunning());
    EXPECT_EQ(log, QStringList{"open A"});
}

TEST_F(RootViewTest, SpringsWithScaleOrFadesPlainlyWithReducedMotion) {
    for (const bool reduced : {false, true}) {
        test::ScopedVariable motion("LUMIVID_REDUCED_MOTION", reduced ? "1" : "0");
        auto view = makeView();
        shell.navigation().setOpenProject(reel("/reels/a", "A"));
        EXPECT_EQ(view->crossFade()->animation(), reduced ? Motion::fade() : Animation::spring(0.3, 1.0));
        settle();
        shell.navigation().setOpenProject(std::nullopt);
        settle();
    }
}

TEST_F(RootViewTest, ClosingTheWindowClosesTheOpenReelsSession) {
    shell.navigation().setOpenProject(reel("/reels/a", "A"));
    auto view = makeView();
    ASSERT_NE(view->editorView(), nullptr) << "a reel open before the window shows in it";
    view.reset();
    EXPECT_EQ(log, (QStringList{"open A", "close A", "release A"}));
}

}  // namespace
}  // namespace lumivid

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include "app/editor/editor_model.h"
#include "app/editor_window/editor_view.h"
#include "app/hooks/editor_registry.h"
#include "app/polish/manual_clock.h"
#include "app/polish/toaster.h"
#include "app/shell/editor_holder.h"
#include "app/shell/editor_model_session.h"
#include "app/shell/navigation.h"

namespace lumivid {
namespace {

// Work that never runs: the session's life is all this test follows.
class IdleWork final : public EditorWork {
public:
    void start(EditorJob, Job) override {}
};

TEST(EditorModelSession, OpeningAReelMakesItsModelAndLettingItGoWritesTheReel) {
    ManualClock clock;
    Toaster toaster(clock);
    Navigation navigation;
    std::vector<std::filesystem::path> saved;
    std::vector<std::string> savedNames;
    const auto services = [&] {
        EditorServices services;
        services.work = std::make_shared<IdleWork>();
        services.clock = &clock;
        services.toaster = &toaster;
        services.save = [&](const Project& project) {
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

    EditorHolder holder(EditorModelSession::factory(navigation, services));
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

// An open reel's session whose model saves nowhere and builds nothing, for the page's tests.
struct OpenReel {
    ManualClock clock;
    Toaster toaster{clock};
    Navigation navigation;
    EditorHolder holder{EditorModelSession::factory(navigation, [this] {
        EditorServices services;
        services.work = std::make_shared<IdleWork>();
        services.clock = &clock;
        services.toaster = &toaster;
        services.save = [](const Project&) { return success(); };
        return services;
    })};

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

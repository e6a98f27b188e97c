#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include "app/editor/editor_model.h"
#include "app/hooks/editor_registry.h"
#include "app/polish/manual_clock.h"
#include "app/polish/toaster.h"
#include "app/shell/editor_holder.h"
#include "app/shell/editor_model_session.h"
#include "app/shell/navigation.h"
#include "app/editor/preview_view.h"
#include "app/render_sheet/render_sheet.h"
#include "app/theme/sheet.h"
#include "app/theme/dark_button.h"
#include "app/theme/ink.h"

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

// Until the editor window lands, the reel's page is its live preview: the model's frames reach
// the preview, Space plays and pauses, and the play button says which.
TEST(EditorModelSession, TheReelsPageShowsTheModelsFramesAndSpacePlays) {
    OpenReel reel;
    auto& session = reel.open();
    const std::unique_ptr<QWidget> page(session.makeView(nullptr));
    QPalette dark = page->palette();
    dark.setColor(QPalette::Window, Ink::canvas());
    page->setPalette(dark);
    page->setAutoFillBackground(true);
    page->resize(960, 600);
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));

    auto* preview = page->findChild<PreviewView*>(QStringLiteral("preview"));
    auto* play = page->findChild<DarkButton*>(QStringLiteral("playButton"));
    ASSERT_NE(preview, nullptr);
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(preview->image(), nullptr) << "nothing before the first frame";

    auto frame = std::make_shared<QImage>(session.model().previewSize(), QImage::Format_ARGB32_Premultiplied);
    {
        frame->fill(QColor(0x2b, 0x2d, 0x31));
        QPainter painter(frame.get());
        painter.fillRect(frame->rect().adjusted(120, 120, -120, -120), QColor(0x8f, 0x7b, 0xff));
    }
    emit session.model().frameReady(frame);
    EXPECT_EQ(preview->image().get(), frame.get()) << "the frame is shown as handed over, not copied";

    page->setFocus();
    QTest::keyClick(page.get(), Qt::Key_Space);
    EXPECT_TRUE(session.model().clock().isPlaying());
    EXPECT_EQ(play->text(), QStringLiteral("Pause"));
    QDir().mkpath(QStringLiteral(LUMIVID_SHOTS_DIR));
    page->grab().save(QStringLiteral(LUMIVID_SHOTS_DIR "/reel-preview-page.png"));
    QTest::keyClick(page.get(), Qt::Key_Space);
    EXPECT_FALSE(session.model().clock().isPlaying());
    EXPECT_EQ(play->text(), QStringLiteral("Play"));
}

// Render on the reel's page opens the sheet for the edit as it stands, once at a time; the
// model says so while it is open.
TEST(EditorModelSession, RenderOpensTheSheetForTheEditAsItStands) {
    OpenReel reel;
    auto& session = reel.open();
    session.model().setAspect(AspectRatio::tall);  // not saved yet: the sheet renders it anyway

    QWidget window;
    window.resize(1100, 760);
    QWidget* page = session.makeView(&window);
    page->resize(window.size());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::mouseClick(page->findChild<DarkButton*>(QStringLiteral("renderButton")), Qt::LeftButton);
    auto* sheet = qobject_cast<RenderSheet*>(Sheet::topSheet(&window));
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(session.model().showExport());
    EXPECT_TRUE(sheet->view()->summary().contains(QStringLiteral("×1920"))) << sheet->view()->summary().toStdString();

    QTest::mouseClick(page->findChild<DarkButton*>(QStringLiteral("renderButton")), Qt::LeftButton);
    EXPECT_EQ(Sheet::topSheet(&window), sheet) << "no second sheet over the first";
    sheet->reject();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !session.model().showExport(); }));
}

}  // namespace
}  // namespace lumivid

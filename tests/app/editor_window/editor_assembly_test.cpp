// The whole editor as the application builds it: the side panel and the storyboard in their
// places, the sections brought forward by Ctrl+number, the storyboard and the inspector following
// one selection.

#include <QTest>

#include <gtest/gtest.h>

#include "app/editor_window/panel_group.h"
#include "app/editor_window/side_panel.h"
#include "app/settings/settings_store.h"
#include "app/storyboard/scrubber.h"
#include "app/storyboard/storyboard_view.h"
#include "editor_window_fixture.h"

namespace lumivid {
namespace {

using test::shotsAt;

// Opens the editor as the application assembles it, with the real side panel and storyboard, and
// reaches the side panel as its concrete type.
class EditorAssemblyTest : public test::EditorWindowTest {
protected:
    // The view is opened, and every pending update is then settled, so the side panel and
    // storyboard have their final geometry and content before any test reads them.
    void openWhole(const ProjectSettings& settings) {
        openView(settings, 30, true);
        settleAll();
    }
    // This dereferences the cast directly, so it relies on the assembled view holding a SidePanel;
    // the first test asserts exactly that.
    SidePanel& side() const { return *dynamic_cast<SidePanel*>(view->sidePanel()); }
};

TEST_F(EditorAssemblyTest, TheSidePanelAndTheStoryboardTakeTheirPlaces) {
    openWhole(shotsAt({10, 20}));
    ASSERT_NE(dynamic_cast<SidePanel*>(view->sidePanel()), nullptr);
    auto* storyboard = dynamic_cast<StoryboardView*>(view->storyboard());
    ASSERT_NE(storyboard, nullptr);
    EXPECT_EQ(view->sidePanel()->width(), EditorView::sidePanelWidth);
    EXPECT_EQ(storyboard->height(), EditorView::storyboardHeight);
    EXPECT_NE(storyboard->scrubber(), nullptr);
    for (PanelSection section : kPanelSections) {
        // Streaming the section's name makes a failure say which of the kPanelSections has no
        // group.
        EXPECT_NE(side().group(section), nullptr) << panelSectionName(section).toStdString();
    }
}

TEST_F(EditorAssemblyTest, CtrlAndANumberOpensItsSection) {
    openWhole(shotsAt({10, 20}));
    const struct {
        Qt::Key key;
        PanelSection section;
        BoolSetting setting;
    } cases[] = {
        {Qt::Key_3, PanelSection::camera, SettingsStore::panelCamera},
        {Qt::Key_4, PanelSection::speed, SettingsStore::panelSpeed},
    };
    // For each case the section starts closed, Ctrl+number opens it, and the store's BoolSetting
    // records it as open.
    for (const auto& c : cases) {
        SCOPED_TRACE(panelSectionName(c.section).toStdString());
        ASSERT_FALSE(side().group(c.section)->isOpen()) << "closed at first";
        press(c.key, Qt::ControlModifier);
        settleAll();
        EXPECT_TRUE(side().group(c.section)->isOpen());
        EXPECT_TRUE(store->value(c.setting)) << "remembered";
    }
}

TEST_F(EditorAssemblyTest, PicturesOfTheWholeEditor) {
    // The zoom spans 10–20 s, which is the second of the shots split at 10 and 20, the same shot
    // selected below at index 1.
    openWhole(shotsAt({10, 20}, [](ProjectSettings& s) {
        s.zooms.push_back({Uuid::random(), 10, 20, 2.0});
        s.speeds.push_back({Uuid::random(), 20, 30, 2.0});
    }));
    saveShot(view.get(), "editor-whole.png");
    model->select(model->shots().at(1), true);
    settleAll();
    saveShot(view.get(), "editor-whole-zoom-shot.png");
    const std::pair<Qt::Key, const char*> sections[] = {{Qt::Key_3, "editor-whole-camera.png"},
                                                         {Qt::Key_4, "editor-whole-speed.png"}};
    // Camera is opened before speed, so speed is the section left open after the last picture.
    for (const auto& [key, picture] : sections) {
        press(key, Qt::ControlModifier);
        settleAll();
        saveShot(view.get(), picture);
    }
    EXPECT_TRUE(side().group(PanelSection::speed)->isOpen());
}

}  // namespace
}  // namespace lumivid

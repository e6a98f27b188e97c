#include "app/editor_window/panel_group.h"
#include "app/editor_window/shot_section.h"
#include "app/editor_window/side_panel.h"
#include "app/settings/settings_store.h"
#include "panel_fixture.h"

namespace lumivid {
namespace {

// Pictures of the side panel to be looked at: a zoomed shot picked in the inspector, and each
// section open on its own. The Look, Pointer and Camera sections show their empty places.
class SidePanelPictures : public test::PanelFixture {
protected:
    SidePanelPictures() : PanelFixture({304, 720}) {}
};

TEST_F(SidePanelPictures, EachSectionOpen) {
    const struct {
        PanelSection section;
        const char* picture;
    } cases[] = {
        {PanelSection::look, "side-panel-look"},
        {PanelSection::pointer, "side-panel-pointer"},
        {PanelSection::camera, "side-panel-camera"},
        {PanelSection::speed, "side-panel-speed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        for (PanelSection section : kPanelSections) {
            store->setValue(BoolSetting{panelSectionKey(section).toUtf8().constData(), false}, section == c.section);
        }
        SidePanel panel(openReel(), *store, stage_.window());
        panel.setGeometry(stage_.window()->rect());
        stage_.show();
        selectAt(22.5);
        settleMotion();
        for (PanelSection section : kPanelSections) EXPECT_EQ(panel.group(section)->isOpen(), section == c.section);
        save(&panel, QString::fromUtf8(c.picture));
    }
}

TEST_F(SidePanelPictures, InspectorWithAZoomShot) {
    SidePanel panel(openReel(), *store, stage_.window());
    panel.setGeometry(stage_.window()->rect());
    stage_.show();
    settleMotion();
    ASSERT_FALSE(panel.shotSection()->showsShot());
    save(&panel, QStringLiteral("side-panel-no-shot"));

    selectAt(7.5);
    model().seek(8);
    settleMotion();
    ASSERT_TRUE(panel.shotSection()->showsShot());
    save(panel.shotSection(), QStringLiteral("shot-inspector-zoom"));
    save(&panel, QStringLiteral("side-panel-zoom-shot"));

    // Midway from one shot to the next: the old face leaves by the top as the new one comes.
    selectAt(12.5);
    stage_.advance(80);
    save(panel.shotSection(), QStringLiteral("shot-inspector-changing"));
}

}  // namespace
}  // namespace lumivid

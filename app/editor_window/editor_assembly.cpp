/*
 * Builds the editor view over one model, then fills its side panel with the Look, Pointer and
 * Camera sections and adds the storyboard.
 */
#include "app/editor_window/editor_assembly.h"

#include "app/editor/editor_model.h"
#include "app/editor_window/camera_panel.h"
#include "app/editor_window/editor_view.h"
#include "app/editor_window/look_panel.h"
#include "app/editor_window/pointer_panel.h"
#include "app/editor_window/side_panel.h"
#include "app/storyboard/storyboard_view.h"

namespace lumivid {

EditorView* assembleEditor(EditorModel& model, Toaster& toaster, SettingsStore& settings, RenderRuns& runs,
                           Library* library, QWidget* parent) {
    auto* view = new EditorView(model, toaster, settings, runs, library, parent);
    // Made without a parent; setSidePanel gives it to the view's slot, which deletes whatever the
    // slot held before.
    auto* side = new SidePanel(model, settings);
    side->setSectionContent(PanelSection::look, new LookPanel(model, settings));
    side->setSectionContent(PanelSection::pointer, new PointerPanel(model));
    side->setSectionContent(PanelSection::camera, new CameraPanel(model));
    view->setSidePanel(side);
    // Ctrl+1 to Ctrl+4 make the view emit sectionAsked, and the side panel's reveal answers it.
    QObject::connect(view, &EditorView::sectionAsked, side, &SidePanel::reveal);
    view->setStoryboard(new StoryboardView(model, model.clock(), toaster));
    return view;
}

}  // namespace lumivid

#pragma once

#include <functional>

class QWidget;

namespace lumivid {

class EditorModel;
class Navigation;

// The open reel's page until the editor window takes its place: the live preview of the edit
// with play and pause (Space), the way back to the library and Render. `render` opens the
// Render sheet over the page.
QWidget* makeReelPreviewPage(Navigation& navigation, EditorModel& model, std::function<void(QWidget* page)> render,
                             QWidget* parent);

}  // namespace lumivid

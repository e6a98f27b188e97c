#pragma once

class QWidget;

namespace lumivid {

class EditorModel;
class EditorView;
class RenderRuns;
class Library;
class SettingsStore;
class Toaster;

// The whole editor over an open reel: the window with its side panel (the shot inspector and
// the Look, Pointer, Camera and Speed sections) and its storyboard, Ctrl+1 to Ctrl+4 bringing
// the sections forward; its Render sheet renders on `runs`. The views hold the model by
// reference: delete them before it. `library` shows a rendered movie in Files.
EditorView* assembleEditor(EditorModel& model, Toaster& toaster, SettingsStore& settings, RenderRuns& runs,
                           Library* library = nullptr,
                           QWidget* parent = nullptr);

}  // namespace lumivid

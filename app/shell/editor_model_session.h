#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "app/editor/editor_services.h"
#include "app/editor/recovery_at_close.h"
#include "app/shell/editor_session.h"

namespace lumivid {

class EditorModel;
class Library;
class Navigation;
class RenderRuns;
class SettingsStore;
class Toaster;

// A reel open in the editor: its EditorModel, made as the reel opens and closed (its edits
// written) as the root view lets the reel go. When that last save fails, or must not be made
// (another program changed the reel and the user has not chosen between the two), the edits go
// to `recovery` (when given), for the next open of the reel to offer. The model's toasts go to
// the services' toaster, which the session needs; its view reads the services' settings, which
// it needs once a view is made, and its Render sheet renders on `runs`.
class EditorModelSession : public EditorSession {
public:
    // `library`: where the editor's Render sheet shows a movie in Files.
    EditorModelSession(Navigation& navigation, const Project& project, EditorServices services, RenderRuns& runs,
                       std::optional<RecoveryCopies> recovery = std::nullopt, Library* library = nullptr);
    ~EditorModelSession() override;

    const Project& project() const override;
    void close() override;
    std::optional<Error> closeIfKept() override;
    void discardAndClose() override;
    QWidget* makeView(QWidget* parent) override;

    EditorModel& model() { return *model_; }

    // Sessions with the services `services` makes, once for each reel opened.
    static EditorFactory factory(Navigation& navigation, std::function<EditorServices()> services, RenderRuns& runs,
                                 std::optional<RecoveryCopies> recovery = std::nullopt, Library* library = nullptr);

private:
    Navigation& navigation_;
    // Where the model's toasts go, shown by the editor's stage.
    Toaster& toaster_;
    // What the editor's panels and its Render sheet read and keep.
    SettingsStore* settings_ = nullptr;
    // Where its Render sheet's renders run, beyond the session.
    RenderRuns& runs_;
    // Where the Render sheet shows a movie in Files.
    Library* library_ = nullptr;
    // Watches the model's saves, so made before it.
    RecoveryAtClose recovery_;
    std::unique_ptr<EditorModel> model_;
};

}  // namespace lumivid

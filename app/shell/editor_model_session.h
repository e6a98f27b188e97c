#pragma once

#include <functional>
#include <memory>

#include "app/editor/editor_services.h"
#include "app/shell/editor_session.h"

namespace lumivid {

class EditorModel;
class Navigation;
class Toaster;

// A reel open in the editor: its EditorModel, made as the reel opens and closed (its edits
// written) as the root view lets the reel go.
class EditorModelSession : public EditorSession {
public:
    EditorModelSession(Navigation& navigation, const Project& project, EditorServices services);
    ~EditorModelSession() override;

    const Project& project() const override;
    void close() override;
    QWidget* makeView(QWidget* parent) override;

    EditorModel& model() { return *model_; }

    // Sessions with the services `services` makes, once for each reel opened.
    static EditorFactory factory(Navigation& navigation, std::function<EditorServices()> services);

private:
    Navigation& navigation_;
    // Where the model's toasts go, shown by the editor's stage.
    Toaster* toaster_ = nullptr;
    std::unique_ptr<EditorModel> model_;
};

}  // namespace lumivid

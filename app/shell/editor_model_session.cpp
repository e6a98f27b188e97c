#include "app/shell/editor_model_session.h"

#include "app/editor/editor_model.h"
#include "app/shell/navigation.h"
#include "app/shell/reel_preview_page.h"

namespace lumivid {

EditorModelSession::EditorModelSession(Navigation& navigation, const Project& project, EditorServices services)
    : navigation_(navigation), model_(std::make_unique<EditorModel>(project, std::move(services))) {
    // A rename saved while the reel is open must survive the editor's next save.
    QObject::connect(&navigation_, &Navigation::openProjectChanged, model_.get(), [this] {
        if (const auto& open = navigation_.openProject()) model_->takeProject(*open);
    });
}

EditorModelSession::~EditorModelSession() = default;

const Project& EditorModelSession::project() const { return model_->project(); }

void EditorModelSession::close() { model_->close(); }

QWidget* EditorModelSession::makeView(QWidget* parent) {
    // The reel's live preview until the editor window shows the model.
    return makeReelPreviewPage(navigation_, *model_, nullptr, parent);
}

EditorFactory EditorModelSession::factory(Navigation& navigation, std::function<EditorServices()> services) {
    return [&navigation, services = std::move(services)](const Project& project) {
        return std::make_unique<EditorModelSession>(navigation, project, services());
    };
}

}  // namespace lumivid

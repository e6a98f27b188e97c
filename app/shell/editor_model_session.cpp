#include "app/shell/editor_model_session.h"

#include "app/editor/editor_model.h"
#include "app/render_sheet/render_sheet.h"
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
    return makeReelPreviewPage(navigation_, *model_, [this](QWidget* page) { openRenderSheet(page); }, parent);
}

void EditorModelSession::openRenderSheet(QWidget* page) {
    if (model_->showExport()) return;  // one sheet at a time
    // The edit as it stands, saved or not: what the preview shows is what renders.
    RenderSource source{model_->project(), model_->settings(), model_->wallpaper(), model_->map()};
    auto* sheet = RenderSheet::present(std::move(source), RenderSheetServices::platform(), page);
    if (!sheet) return;
    model_->setShowExport(true);
    QObject::connect(sheet, &Sheet::finished, model_.get(), [model = model_.get()] { model->setShowExport(false); });
}

EditorFactory EditorModelSession::factory(Navigation& navigation, std::function<EditorServices()> services) {
    return [&navigation, services = std::move(services)](const Project& project) {
        return std::make_unique<EditorModelSession>(navigation, project, services());
    };
}

}  // namespace lumivid

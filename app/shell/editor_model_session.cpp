#include "app/shell/editor_model_session.h"

#include "app/editor/editor_model.h"
#include "app/editor/editor_presenter.h"
#include "app/editor_window/editor_assembly.h"
#include "app/editor_window/editor_view.h"
#include "app/hooks/editor_registry.h"
#include "app/shell/navigation.h"

namespace lumivid {

namespace {

// Every save that works drops the reel's recovery copy; the model hands what it cannot save as
// it closes to the keeper.
EditorServices withSavesWatched(EditorServices services, const RecoveryAtClose& recovery) {
    services.save = recovery.watch(std::move(services.save));
    services.keepAside = recovery.keeper();
    return services;
}

}  // namespace

EditorModelSession::EditorModelSession(Navigation& navigation, const Project& project, EditorServices services,
                                       RenderRuns& runs, std::optional<RecoveryCopies> recovery, Library* library)
    : navigation_(navigation),
      toaster_(*services.toaster),
      settings_(services.settings),
      runs_(runs),
      library_(library),
      recovery_(std::move(recovery)),
      model_(std::make_unique<EditorModel>(project, withSavesWatched(services, recovery_))) {
    new EditorPresenter(*model_, toaster_, services.beep);
    // The shell knows which editor is open; the automation hooks reach it through the registry.
    EditorRegistry::store(model_.get());
    // A rename saved while the reel is open must survive the editor's next save.
    QObject::connect(&navigation_, &Navigation::openProjectChanged, model_.get(), [this] {
        if (const auto& open = navigation_.openProject()) model_->takeProject(*open);
    });
    // The reel's folder renamed or moved in a file manager: the reel open is the one there now.
    QObject::connect(model_.get(), &EditorModel::folderMoved, &navigation_,
                     [this] { navigation_.setOpenProject(model_->project()); });
}

EditorModelSession::~EditorModelSession() {
    // A session dropped without close() still gets its edits kept, not only the model's save.
    close();
}

const Project& EditorModelSession::project() const { return model_->project(); }

void EditorModelSession::close() { model_->close(); }

std::optional<Error> EditorModelSession::closeIfKept() { return model_->closeIfKept(); }

void EditorModelSession::discardAndClose() { model_->discardAndClose(); }

QWidget* EditorModelSession::makeView(QWidget* parent) {
    EditorView* view = assembleEditor(*model_, toaster_, *settings_, runs_, library_, parent);
    // Questions about the reel (another program changed it) are asked over its editor.
    if (auto* presenter = model_->findChild<EditorPresenter*>()) presenter->setWindow(view);
    // Later, not inside the click or the key that asked: the root view deletes this view as the
    // library comes back.
    QObject::connect(
        view, &EditorView::libraryAsked, &navigation_,
        [navigation = &navigation_] { navigation->setOpenProject(std::nullopt); }, Qt::QueuedConnection);
    return view;
}

EditorFactory EditorModelSession::factory(Navigation& navigation, std::function<EditorServices()> services,
                                          RenderRuns& runs, std::optional<RecoveryCopies> recovery,
                                          Library* library) {
    return [&navigation, services = std::move(services), &runs, recovery = std::move(recovery),
            library](const Project& project) {
        return std::make_unique<EditorModelSession>(navigation, project, services(), runs, recovery, library);
        };
}

}  // namespace lumivid

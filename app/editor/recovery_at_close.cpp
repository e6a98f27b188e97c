#include "app/editor/recovery_at_close.h"

#include <QString>

#include "app/log/app_log.h"

namespace lumivid {

namespace {

QString folderName(const Project& project) { return QString::fromStdString(project.folder().string()); }

void keepCopy(const RecoveryCopies& copies, const Project& project) {
    // The same bytes the save would have written, so recovering is reading a project file.
    const auto bytes = project.info().encodeFile();
    const Status kept = bytes ? copies.write(project.folder(), *bytes) : Status(bytes.error());
    if (!kept) {
        qCCritical(editorLog).noquote() << "The unsaved edits of" << folderName(project)
                                        << "are lost: no recovery copy either:"
                                        << QString::fromStdString(kept.error().describe());
        return;
    }
    qCWarning(editorLog).noquote() << "The unsaved edits of" << folderName(project) << "are kept in"
                                   << QString::fromStdString(copies.fileFor(project.folder()).string());
}

}  // namespace

RecoveryAtClose::RecoveryAtClose(std::optional<RecoveryCopies> copies)
    : state_(std::make_shared<State>()) {
    state_->copies = std::move(copies);
}

EditorServices::Save RecoveryAtClose::watch(EditorServices::Save save) const {
    return [state = state_, save = std::move(save)](const Project& project) {
        Status saved = save ? save(project) : success();
        if (!state->copies) return saved;
        if (saved) {
            state->copies->discard(project.folder());
        } else if (state->closing) {
            keepCopy(*state->copies, project);
        }
        return saved;
    };
}

void RecoveryAtClose::closing(const std::function<void()>& close) {
    state_->closing = true;
    close();
    state_->closing = false;
}

}  // namespace lumivid

#include "app/editor/recovery_at_close.h"

#include <QString>

#include "app/log/app_log.h"

namespace lumivid {

namespace {

QString folderName(const Project& project) { return QString::fromStdString(project.folder().string()); }

Status keepCopy(const RecoveryCopies& copies, const Project& project) {
    // The same bytes the save would have written, so recovering is reading a project file.
    const auto bytes = project.info().encodeFile();
    Status kept = bytes ? copies.write(project.folder(), *bytes) : Status(bytes.error());
    if (kept) {
        qCWarning(editorLog).noquote() << "The unsaved edits of" << folderName(project) << "are kept in"
                                       << QString::fromStdString(copies.fileFor(project.folder()).string());
    }
    return kept;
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
            if (const Status kept = keepCopy(*state->copies, project); !kept) {
                qCCritical(editorLog).noquote() << "The unsaved edits of" << folderName(project)
                                                << "are lost: no recovery copy either:"
                                                << QString::fromStdString(kept.error().describe());
            }
        }
        return saved;
    };
}

EditorServices::Save RecoveryAtClose::keeper() const {
    return [state = state_](const Project& project) -> Status {
        if (!state->copies) return Error{ErrorDomain::lumivid, "No recovery copies are kept."};
        return keepCopy(*state->copies, project);
    };
}

void RecoveryAtClose::closing(const std::function<void()>& close) {
    state_->closing = true;
    close();
    state_->closing = false;
}

}  // namespace lumivid

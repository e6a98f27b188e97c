#include "app/editor/recovery_at_close.h"

#include <QString>

#include "app/log/app_log.h"

namespace lumivid {

namespace {

QString folderName(const Project& project) { return QString::fromStdString(project.folder().string()); }

}  // namespace

RecoveryAtClose::RecoveryAtClose(std::optional<RecoveryCopies> copies)
    : copies_(std::make_shared<const std::optional<RecoveryCopies>>(std::move(copies))) {}

EditorServices::Write RecoveryAtClose::watch(EditorServices::Write save) const {
    return [copies = copies_, save = std::move(save)](const Project& project, const std::string& bytes,
                                                      const Project::Expected& expected) {
        Status saved = save ? save(project, bytes, expected) : success();
        if (saved && *copies) (*copies)->discard(project.folder());
        return saved;
    };
}

EditorServices::Save RecoveryAtClose::keeper() const {
    return [copies = copies_](const Project& project) -> Status {
        if (!*copies) return Error{ErrorDomain::lumivid, "No recovery copies are kept."};
        // The same bytes the save would have written, so recovering is reading a project file.
        const auto bytes = project.info().encodeFile();
        Status kept = bytes ? (*copies)->write(project.folder(), *bytes) : Status(bytes.error());
        if (kept) {
            qCWarning(editorLog).noquote() << "The unsaved edits of" << folderName(project) << "are kept in"
                                           << QString::fromStdString((*copies)->fileFor(project.folder()).string());
        }
        return kept;
    };
}

}  // namespace lumivid

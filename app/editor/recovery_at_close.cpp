/*
 * Keeps the edits of a reel that was not saved as a recovery copy, and drops that copy once a save
 * works. The constructor shares the optional copies between the two functions it hands out, so
 * either may run after this object is gone. watch() wraps the editor's write. keeper() encodes the
 * project the way a save would, writes it through the copies and logs the outcome.
 */
#include "app/editor/recovery_at_close.h"

#include <QString>
#include <QStringList>

#include "app/log/app_log.h"

namespace lumivid {

namespace {

QString keptPathText(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

// "<place>: <why>; …", for the log.
QString keptFailuresText(const std::vector<RecoveryCopies::Failure>& failures) {
    QStringList parts;
    for (const RecoveryCopies::Failure& failure : failures) {
        parts << keptPathText(failure.place) + QStringLiteral(": ") + QString::fromStdString(failure.why.describe());
    }
    return parts.join(QStringLiteral("; "));
}

}  // namespace

// Held through a shared pointer so the lambdas from watch() and keeper() keep the copies alive on
// their own.
RecoveryAtClose::RecoveryAtClose(std::optional<RecoveryCopies> copies)
    : copies_(std::make_shared<const std::optional<RecoveryCopies>>(std::move(copies))) {}

EditorServices::Write RecoveryAtClose::watch(EditorServices::Write save) const {
    return [copies = copies_, save = std::move(save)](const Project& project, const std::string& bytes,
                                                      const Project::Expected& expected) {
        Status saved = save ? save(project, bytes, expected) : success();
        // The copy goes only after the write reported success; a failed save leaves the last kept
        // copy in place for the next open.
        if (saved && *copies) (*copies)->discard(project);
        return saved;
    };
}

EditorServices::Keep RecoveryAtClose::keeper() const {
    return [copies = copies_](const Project& project) -> Result<EditorServices::KeptCopy> {
        // Without copies nothing is logged; the caller gets only this error.
        if (!*copies) return Error{ErrorDomain::lumivid, "No recovery copies are kept."};
        // The same bytes the save would have written, so recovering is reading a project file.
        const auto bytes = project.info().encodeFile();
        // An encoding failure stops here, before any place is tried, so no copy is written at all.
        if (!bytes) {
            qCCritical(editorLog).noquote()
                << "The unsaved edits of" << keptPathText(project.folder())
                << "are lost: they cannot be written down:" << QString::fromStdString(bytes.error().describe());
            return bytes.error();
        }
        const auto kept = (*copies)->write(project, *bytes);
        if (!kept) {
            // Every place was tried; the error's cause names each one's failure.
            qCCritical(editorLog).noquote()
                << "The unsaved edits of" << keptPathText(project.folder())
                << "could not be kept anywhere:" << QString::fromStdString(kept.error().cause);
            return kept.error();
        }
        // An empty passedOver means the first place took the copy, so the log names no refusals.
        if (kept->passedOver.empty()) {
            qCWarning(editorLog).noquote() << "The unsaved edits of" << keptPathText(project.folder()) << "are kept in"
                                           << keptPathText(kept->file);
        } else {
            qCWarning(editorLog).noquote()
                << "The unsaved edits of" << keptPathText(project.folder()) << "are kept in" << keptPathText(kept->file)
                << "since no earlier place took them:" << keptFailuresText(kept->passedOver);
        }
        return EditorServices::KeptCopy{kept->file, kept->untilLogout};
    };
}

}  // namespace lumivid

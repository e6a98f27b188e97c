#pragma once

#include <QMetaObject>
#include <QPointer>

#include <filesystem>
#include <functional>
#include <optional>

#include "core/common/error.h"
#include "core/model/project.h"
#include "core/model/recovery_copies.h"

class QWidget;

namespace lumivid {

class AlertView;

// What a reel whose last edits could not be saved asks as it opens, before its editor is made:
// "Recover unsaved edits?". Recover puts the copy's settings into the reel, which opens with
// them and is saved with them at once (the copy goes once that save worked); Discard drops the
// copy and the reel opens as it was saved.
class RecoveryOffer {
public:
    using Open = std::function<void(const Project&)>;
    using Save = std::function<Status(const Project&)>;

    // `save` writes a reel's project file, as the editor's saves do.
    RecoveryOffer(RecoveryCopies copies, Save save);
    ~RecoveryOffer();
    RecoveryOffer(const RecoveryOffer&) = delete;
    RecoveryOffer& operator=(const RecoveryOffer&) = delete;

    // Whether `project` has a copy to offer. A copy that does not read is dropped here, with a
    // line in the log, and offers nothing.
    bool hasCopy(const Project& project) const;
    // Asks over `window` when `project` has a copy, and returns true: the answer calls `open`
    // with the reel as it is to open. Without a copy it returns false and calls nothing.
    bool ask(const Project& project, QWidget* window, Open open);
    // The question asked now goes unanswered: its alert goes, `open` is not called, and the copy
    // stays for the next open.
    void withdraw();

    // The reel asked about now, if any.
    std::optional<std::filesystem::path> askingAbout() const;
    AlertView* alert() const;

    // The copies the application keeps, in its cache folder.
    static RecoveryCopies applicationCopies();

private:
    void answer(bool recover);
    // Lets go of the alert: it no longer reaches this object, which may go first.
    AlertView* releaseAlert();

    RecoveryCopies copies_;
    Save save_;
    std::optional<Project> asked_;
    std::optional<RecoveryCopies::Edits> edits_;
    Open open_;
    QPointer<AlertView> alert_;
    QMetaObject::Connection answered_;
    QMetaObject::Connection gone_;
};

}  // namespace lumivid

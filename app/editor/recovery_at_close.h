#pragma once

#include <memory>
#include <optional>

#include "app/editor/editor_services.h"
#include "core/model/recovery_copies.h"

namespace lumivid {

// The reel's recovery copy, as the editor's saves see it. The edits of a reel must outlive a
// save that fails: at once, since a crash or a logout may come before the next try, and as the
// editor lets the reel go, however it goes, when nothing is left to try again and the model
// with the edits is about to be dropped. The model then hands them to keeper(),
// which writes the record it could not save as the reel's recovery copy; the next open of the
// reel offers it. The model does the same when it closes without writing the reel's file
// (another program changed it, and the user has not chosen).
//
// A save that works makes the reel's copy out of date, so it goes: a later open must never offer
// edits older than those on disk.
class RecoveryAtClose {
public:
    // Without copies, failed saves at close are only reported by the editor, as before.
    explicit RecoveryAtClose(std::optional<RecoveryCopies> copies);

    // `save` itself, dropping the reel's copy when it works. A missing save saves nothing and
    // succeeds, as the model takes it.
    EditorServices::Write watch(EditorServices::Write save) const;
    // Writes the reel's recovery copy (see EditorServices::keepAside) in the first place that
    // takes it, and logs where it went; when none does, one critical line names the reel and
    // every place's failure, and the error says why in the user's words. Fails without copies.
    EditorServices::Keep keeper() const;

private:
    std::shared_ptr<const std::optional<RecoveryCopies>> copies_;
};

}  // namespace lumivid

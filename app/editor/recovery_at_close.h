#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "app/editor/editor_services.h"
#include "core/model/recovery_copies.h"

namespace lumivid {

// The edits of a reel must outlive a save that fails as the editor lets the reel go: nothing is
// left to try again, and the model with the edits is about to be dropped. While the editor
// closes, a failed save writes the record it could not save as the reel's recovery copy, which
// the next open of the reel offers.
//
// A save that works makes the reel's copy out of date, so it goes: a later open must never offer
// edits older than those on disk.
//
// It also keeps the copy the editor asks for as it closes without writing the reel's file (the
// file holds another program's change, and the user has not chosen): the same copy, offered the
// same way.
//
// It watches the editor's save service from outside, so the model needs to know nothing of it;
// it only relies on the model's close() saving before it returns.
class RecoveryAtClose {
public:
    // Without copies, failed saves at close are only reported by the editor, as before.
    explicit RecoveryAtClose(std::optional<RecoveryCopies> copies);

    // `save` itself, telling this object how each save went. A missing save saves nothing and
    // succeeds, as the model takes it.
    EditorServices::Save watch(EditorServices::Save save) const;
    // Writes the reel's recovery copy (see EditorServices::keepAside); fails without copies.
    EditorServices::Save keeper() const;
    // Runs `close`; a save in it that fails leaves a recovery copy.
    void closing(const std::function<void()>& close);

private:
    struct State {
        std::optional<RecoveryCopies> copies;
        // Read by the saves on the editor's writer thread.
        std::atomic<bool> closing = false;
    };
    std::shared_ptr<State> state_;
};

}  // namespace lumivid

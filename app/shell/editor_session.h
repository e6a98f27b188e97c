#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "core/common/error.h"

#include "core/model/project.h"

class QWidget;

namespace lumivid {

// One reel open in the editor: the editor's model for it and the view the root view shows.
// The root view's EditorHolder keeps at most one.
class EditorSession {
public:
    EditorSession() = default;
    virtual ~EditorSession();
    EditorSession(const EditorSession&) = delete;
    EditorSession& operator=(const EditorSession&) = delete;

    // The reel as the editor holds it now (its folder never changes).
    virtual const Project& project() const = 0;
    // Stops playback and background work and writes any change still waiting to be saved.
    virtual void close() = 0;
    // Before a user leaves the reel, while they can still be asked: when its edits can be kept
    // nowhere (neither its file nor a recovery copy takes them), the session stays open and says
    // why. Otherwise it may close already; the holder's close() then finds nothing left to do.
    // A session with nothing of its own to keep lets the reel go as it is.
    virtual std::optional<Error> closeIfKept() { return std::nullopt; }
    // Closes without writing: the user chose to drop edits that could not be kept.
    virtual void discardAndClose() { close(); }
    // The editor's view of this session; made each time the root view switches to it.
    virtual QWidget* makeView(QWidget* parent) = 0;
};

using EditorFactory = std::function<std::unique_ptr<EditorSession>(const Project&)>;

}  // namespace lumivid

#include "app/shell/editor_holder.h"

namespace lumivid {

EditorSession::~EditorSession() = default;

EditorHolder::EditorHolder(EditorFactory factory) : factory_(std::move(factory)) {}

EditorHolder::~EditorHolder() { drop(); }

EditorSession& EditorHolder::editor(const Project& project) {
    if (session_ && session_->project().folder() == project.folder()) return *session_;
    drop();
    session_ = factory_(project);
    return *session_;
}

void EditorHolder::drop() {
    if (!session_) return;
    // Released only after close() has saved, whatever close() does to the session.
    const std::unique_ptr<EditorSession> closing = std::move(session_);
    closing->close();
}

}  // namespace lumivid

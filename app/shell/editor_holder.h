#pragma once

#include <memory>

#include "app/shell/editor_session.h"

namespace lumivid {

// The root view's cache of the one live editor session, keyed by reel folder: the same reel
// keeps its session (a rename or a saved change does not rebuild the editor); another reel, or
// none, closes the held session first, so its waiting changes are saved. Dropping the holder
// (the main window closing) closes the session too.
class EditorHolder {
public:
    explicit EditorHolder(EditorFactory factory);
    ~EditorHolder();
    EditorHolder(const EditorHolder&) = delete;
    EditorHolder& operator=(const EditorHolder&) = delete;

    // The session for `project`: the held one when its folder matches, else a new one made in
    // place of the old, which is closed first.
    EditorSession& editor(const Project& project);
    // Closes and drops the held session, if any.
    void drop();

    EditorSession* held() const { return session_.get(); }

private:
    EditorFactory factory_;
    std::unique_ptr<EditorSession> session_;
};

}  // namespace lumivid

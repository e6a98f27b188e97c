#pragma once

#include <memory>

#include "app/shell/editor_session.h"

namespace lumivid {

class Navigation;

// What opening a reel shows while this build has no editor: a page that names the reel, leads
// back to the library and renders the reel with its saved settings. Holds nothing to save.
class PlainReelSession : public EditorSession {
public:
    PlainReelSession(Navigation& navigation, Project project);

    const Project& project() const override { return project_; }
    void close() override {}
    QWidget* makeView(QWidget* parent) override;

    static EditorFactory factory(Navigation& navigation);

    // The Render sheet over the page's window, for the reel as saved.
    void openRenderSheet(QWidget* page);

private:
    Navigation& navigation_;
    Project project_;
};

}  // namespace lumivid

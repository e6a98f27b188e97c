#pragma once

#include <memory>

#include "app/shell/editor_session.h"

namespace lumivid {

class Navigation;

// The page that names the reel and leads back to the library.
QWidget* makePlainReelPage(Navigation& navigation, const Project& project, QWidget* parent);

// What opening a reel shows while this build has no editor: a page that names the reel and
// leads back to the library. Holds nothing to save.
class PlainReelSession : public EditorSession {
public:
    PlainReelSession(Navigation& navigation, Project project);

    const Project& project() const override { return project_; }
    void close() override {}
    QWidget* makeView(QWidget* parent) override;

    static EditorFactory factory(Navigation& navigation);

private:
    Navigation& navigation_;
    Project project_;
};

}  // namespace lumivid

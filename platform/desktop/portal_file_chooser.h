#pragma once

#include "platform/desktop/file_chooser.h"

namespace lumivid {

// The desktop's own file chooser through the file-chooser portal
// (org.freedesktop.portal.FileChooser on the session bus), which GNOME, KDE and the other
// desktops answer with their own dialog in their own look. Answers `unavailable` where the bus
// has no such portal, or one too old to choose folders. Used from the thread it was made on,
// whose event loop brings the answers.
class PortalFileChooser final : public FileChooser {
public:
    std::unique_ptr<Shown> open(const FileChooserRequest& request, Answered answered) override;
};

}  // namespace lumivid

#pragma once

#include <filesystem>
#include <functional>
#include <memory>

#include <QByteArray>
#include <QObject>
#include <QUrl>

#include "platform/desktop/file_manager.h"

namespace lumivid {

class DesktopOpener;

// Asks the desktop's file manager over D-Bus (org.freedesktop.FileManager1.ShowItems) to
// show an item selected; where no file manager answers, opens the folder that holds it.
// Used from the thread it was made on, whose event loop brings the answers.
class FreedesktopFileManager final : public FileManager {
public:
    // Opens a folder's address and tells how that went, at once or later.
    using Opener = std::function<void(const QUrl&, Done)>;

    // `opener` opens a folder; a DesktopOpener (xdg-open) of this object's when none is given.
    explicit FreedesktopFileManager(Opener opener = {});
    ~FreedesktopFileManager() override;

    void showItem(const std::filesystem::path& path, Done done) override;
    void openFolder(const std::filesystem::path& path, Done done) override;

    // The file:// address of `path` made from its bytes, each byte outside the unreserved
    // characters and "/" percent-encoded. QUrl::fromLocalFile goes through a QString, which
    // loses bytes that are not UTF-8.
    static QByteArray fileUri(const std::filesystem::path& path);

private:
    // `done` as it is to be called: on the event loop, and never once this object has gone.
    Done later(Done done) const;
    void openFolderWith(const std::filesystem::path& folder, Done done);

    std::unique_ptr<DesktopOpener> desktopOpener_;
    Opener opener_;
    // Owns the calls still waiting for their answer, so none outlives this object.
    std::unique_ptr<QObject> calls_;
};

}  // namespace lumivid

#pragma once

#include <functional>

#include <QUrl>

#include "platform/file_manager.h"

namespace lumivid {

// Asks the desktop's file manager over D-Bus (org.freedesktop.FileManager1.ShowItems) to
// show an item selected; where no file manager answers, opens the folder that holds it.
class FreedesktopFileManager final : public FileManager {
public:
    using Opener = std::function<bool(const QUrl&)>;

    // `opener` opens a folder; QDesktopServices::openUrl when none is given.
    explicit FreedesktopFileManager(Opener opener = {});

    Status showItem(const QString& path) override;
    Status openFolder(const QString& path) override;

private:
    Opener opener_;
};

}  // namespace lumivid

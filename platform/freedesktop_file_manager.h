#pragma once

#include <functional>
#include <memory>

#include <QObject>
#include <QUrl>

#include "platform/file_manager.h"

namespace lumivid {

// Asks the desktop's file manager over D-Bus (org.freedesktop.FileManager1.ShowItems) to
// show an item selected; where no file manager answers, opens the folder that holds it.
// Used from the thread it was made on, whose event loop brings the answers.
class FreedesktopFileManager final : public FileManager {
public:
    using Opener = std::function<bool(const QUrl&)>;

    // `opener` opens a folder; QDesktopServices::openUrl when none is given.
    explicit FreedesktopFileManager(Opener opener = {});
    ~FreedesktopFileManager() override;

    void showItem(const QString& path, Done done) override;
    Status openFolder(const QString& path) override;

private:
    Opener opener_;
    // Owns the calls still waiting for their answer, so none outlives this object.
    std::unique_ptr<QObject> calls_;
};

}  // namespace lumivid

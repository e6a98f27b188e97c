#pragma once

#include "platform/trash.h"

namespace lumivid {

// The freedesktop.org trash through QFile::moveToTrash. Qt 6.4 moves an item into "./files"
// of the working folder, and says it succeeded, when the home trash's folders are missing;
// so they are made first and the item's new place is checked before success is reported.
class FreedesktopTrash final : public Trash {
public:
    Result<QString> moveToTrash(const QString& path) override;
    Status restore(const QString& trashedPath, const QString& originalPath) override;

    // $XDG_DATA_HOME/Trash, else ~/.local/share/Trash.
    static QString homeTrash();
};

}  // namespace lumivid

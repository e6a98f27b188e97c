#pragma once

#include <QString>

#include "platform/desktop/trash.h"

namespace lumivid {

// The freedesktop.org trash. A path that a QString holds exactly goes through
// QFile::moveToTrash (which also knows the trash folders of other disks); Qt 6.4 moves an item
// into "./files" of the working folder, and says it succeeded, when the home trash's folders
// are missing, so they are made first and the item's new place is checked before success is
// reported. A path that is not valid UTF-8 would reach Qt with its bytes replaced, naming
// another file or none, so it is moved into the home trash here, byte for byte, with its record.
class FreedesktopTrash final : public Trash {
public:
    Result<std::filesystem::path> moveToTrash(const std::filesystem::path& path) override;
    Status restore(const std::filesystem::path& trashedPath, const std::filesystem::path& originalPath) override;

    // $XDG_DATA_HOME/Trash, else ~/.local/share/Trash.
    static QString homeTrash();
};

}  // namespace lumivid

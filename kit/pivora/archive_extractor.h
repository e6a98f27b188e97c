#pragma once

#include <QString>

#include "pivora/kit_result.h"

namespace pivora {

// Unpacks a zip archive into a folder, refusing anything that could land outside it: absolute
// names, ".." anywhere, links that are absolute or climb with "..", hard links, devices and
// pipes, a name given twice, and writes through a link. Modes are reduced to 0755 or 0644.
class ArchiveExtractor {
public:
    ArchiveExtractor() = delete;

    // Fails when the archive cannot be read or holds an entry it refuses; what was written
    // before stays behind in `destination` for the caller to remove.
    static Status extract(const QString& zip, const QString& destination);

    // Whether `name` is a relative path inside the folder: not empty, not absolute, no "..".
    static bool isInside(const QString& name);
};

}  // namespace pivora

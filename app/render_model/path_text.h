#pragma once

#include <filesystem>

#include <QByteArray>
#include <QFile>
#include <QString>

namespace lumivid {

// A path as the sheet shows or hands it on: its bytes read in the local file-name encoding, so a
// name that is not valid UTF-8 still comes back to the same file.
inline QString pathText(const std::filesystem::path& path) {
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

}  // namespace lumivid

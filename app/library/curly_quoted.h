#pragma once

#include <QString>

namespace lumivid {

// A reel's or a file's name as the library's messages quote it.
inline QString curlyQuoted(const QString& text) { return QStringLiteral("“") + text + QStringLiteral("”"); }

}  // namespace lumivid

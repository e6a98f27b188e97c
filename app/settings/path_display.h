#pragma once

#include <QString>

namespace lumivid {

// A folder's path as the Settings window shows it: the home folder written "~" when the path
// starts inside it. Only a leading home-folder prefix is replaced, whole path components only,
// so "/home/ann" does not turn "/data/home/ann/x" or "/home/anna" into something else.
QString abbreviatedPath(const QString& path, const QString& home);

}  // namespace lumivid

#pragma once

#include <string>
#include <vector>

namespace pivora::test {

// Starts the launcher entry `desktopFile` as GNOME's launcher does (GIO reads its Exec and runs
// it), with `environment` ("NAME=value") added to the command's, and waits for the command to
// end. Its exit status; -1 when it could not be started or did not exit by itself.
// Plain std types: GLib's headers cannot follow Qt's in one file.
int launchEntry(const std::string& desktopFile, const std::vector<std::string>& environment);

}  // namespace pivora::test

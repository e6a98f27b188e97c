#pragma once

#include <QString>

#include <sys/types.h>

#include <functional>

namespace pivora {

// Whether an installed application folder may be replaced where it is, by the given user.
class InstallPolicy {
public:
    InstallPolicy() = delete;

    // False when running as root, for a folder in a system prefix (/usr, /opt itself, /snap,
    // /nix/store), for a program the package manager owns, on a read-only mount, or when the
    // folder or the folder holding it is not writable by `uid`.
    static bool canInstallInPlace(const QString& folder, const QString& executable, uid_t uid,
                                  const std::function<bool(const QString&)>& packageOwned);

    // Asks dpkg whether it installed `file`; false where there is no dpkg.
    static bool ownedByDpkg(const QString& file);
};

}  // namespace pivora

#pragma once

#include <sys/types.h>

#include <QString>

#include "app/hooks/launch_hooks.h"
#include "core/common/error.h"

namespace lumivid {

// The folder the instance socket lives in. It is the user's alone, so that nobody else can put
// a socket there for a later start to talk to, nor connect to ours.
class InstanceFolder {
public:
    // $XDG_RUNTIME_DIR when it is a private folder of `user`'s; else "lumivid-<user>" in
    // `temporaryFolder`, made private when absent. A folder of that name that is not private
    // (another user's, open to others, a link) is refused, never used nor changed.
    static Result<QString> find(const EnvironmentLookup& environment, const QString& temporaryFolder, uid_t user);
    // `folder` is a folder itself (not a link to one), owned by `user`, that nobody else may
    // read, write or enter.
    static Status checkPrivate(const QString& folder, uid_t user);
};

}  // namespace lumivid

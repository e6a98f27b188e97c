#pragma once

#include <QString>

#include "pivora/kit_result.h"

namespace pivora {

// The application's launcher entries (share/applications/*.desktop inside its folder) name the
// program and the icon by full paths. An update's archive is made from a copy installed in
// some other folder, so before it is installed its entries are pointed at the installed folder.
class LauncherEntry {
public:
    LauncherEntry() = delete;

    // `entry`'s text with every Exec program, TryExec and Icon path that lay in the folder the
    // entry's program came from (its main Exec names <that folder>/<executable>, or is the
    // launcher's command `/bin/sh -c <script> pivora-launch <that folder>`) moved into `folder`,
    // keeping Exec's arguments. Everything else is kept as it is.
    static QString pointedAt(const QString& entry, const QString& folder, const QString& executable);

    // Rewrites every entry of the application folder `app` so that it names `folder`.
    static Status pointAll(const QString& app, const QString& folder, const QString& executable);
};

}  // namespace pivora

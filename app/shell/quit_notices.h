#pragma once

#include <QObject>

#include <deque>
#include <filesystem>
#include <vector>

#include "app/polish/toaster.h"

namespace lumivid {

class SettingsStore;

// Toasts raised while Lumivid quits would reach no one: the windows are already gone, yet a
// recording finishing then may still have something to say ("couldn’t be saved completely").
// From keep() on, each toast goes to the log and into the settings; the next start shows what
// was kept, one toast after the other, and forgets it.
//
// A toast about a recovery copy (Toast::needs names it) is also written beside that copy, as
// "<copy>.notice": on a full disk the settings may take nothing, while the place that took the
// copy took a few bytes more. The next start looks for such notices in `copyFolders` too, and
// shows each text once. A toast that speaks of a copy shows only while the copy is there; in
// its place comes the text it was given for a copy gone (Toast::withoutIt), if any.
class QuitNotices : public QObject {
    Q_OBJECT

public:
    QuitNotices(Toaster& toaster, SettingsStore& store, std::vector<std::filesystem::path> copyFolders = {},
                QObject* parent = nullptr);

    // The file beside `copy` that keeps the notices about it.
    static std::filesystem::path noticeFileFor(const std::filesystem::path& copy);

    // The application is quitting: every toast from now on is kept for the next start.
    void keep();
    // Shows what an earlier run kept and clears it.
    void showKept();

private:
    void keepToast(const Toaster::Toast& toast);
    void showNext();
    // Takes a kept notice in for showing, unless its text is waiting already.
    void take(Toaster::Toast toast);

    Toaster& toaster_;
    SettingsStore& store_;
    std::vector<std::filesystem::path> copyFolders_;
    bool keeping_ = false;
    std::deque<Toaster::Toast> waiting_;
};

}  // namespace lumivid

#pragma once

#include <QObject>

#include <deque>

#include "app/polish/toaster.h"

namespace lumivid {

class SettingsStore;

// Toasts raised while Lumivid quits would reach no one: the windows are already gone, yet a
// recording finishing then may still have something to say ("couldn’t be saved completely").
// From keep() on, each toast goes to the log and into the settings; the next start shows what
// was kept, one toast after the other, and forgets it.
class QuitNotices : public QObject {
    Q_OBJECT

public:
    QuitNotices(Toaster& toaster, SettingsStore& store, QObject* parent = nullptr);

    // The application is quitting: every toast from now on is kept for the next start.
    void keep();
    // Shows what an earlier run kept and clears it.
    void showKept();

private:
    void keepToast(const Toaster::Toast& toast);
    void showNext();

    Toaster& toaster_;
    SettingsStore& store_;
    bool keeping_ = false;
    std::deque<Toaster::Toast> waiting_;
};

}  // namespace lumivid

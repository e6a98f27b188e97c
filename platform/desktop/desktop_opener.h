#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include <QString>
#include <QUrl>

#include "core/common/error.h"

class QObject;

namespace lumivid {

// Opens an address with the program the desktop has chosen for it, by running xdg-open.
// QDesktopServices::openUrl says yes as soon as xdg-open starts, and xdg-open only finds out
// afterwards that nothing on this desktop opens the thing; here its exit status is awaited.
// Used from the thread it was made on, whose event loop brings the answers.
class DesktopOpener {
public:
    using Done = std::function<void(Status)>;

    // xdg-open runs the chosen program in its own stead on a desktop it does not know, and then
    // returns only when that program ends: still running after this long, it has found one.
    static constexpr std::chrono::milliseconds kPatience{5000};
    // xdg-open's own exit status for "no program for this on the desktop"; a failure's code is
    // the exit status, this one too when xdg-open itself is not installed.
    static constexpr int kNoProgram = 3;

    // `program` is looked up on PATH at each open, as the desktop's own launchers do.
    explicit DesktopOpener(QString program = QStringLiteral("xdg-open"),
                           std::chrono::milliseconds patience = kPatience);
    ~DesktopOpener();
    DesktopOpener(const DesktopOpener&) = delete;
    DesktopOpener& operator=(const DesktopOpener&) = delete;
    DesktopOpener(DesktopOpener&&) = delete;
    DesktopOpener& operator=(DesktopOpener&&) = delete;

    // Opens `url`, a file:// address, and tells `done` once: success when the opener exits well
    // or is still busy after the patience, else an error whose message says no program to open
    // it is installed. Always later, on the event loop, never before this returns; `done` is
    // dropped if this object goes first, while the opener itself runs on to its end.
    void open(const QUrl& url, Done done);

private:
    QString program_;
    std::chrono::milliseconds patience_;
    // The context of every answer still due, so none outlives this object.
    std::unique_ptr<QObject> answers_;
};

}  // namespace lumivid

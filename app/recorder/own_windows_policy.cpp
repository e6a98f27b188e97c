#include "app/recorder/own_windows_policy.h"

#include <QStringList>
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "app/log/app_log.h"
#include "app/recorder/recorder_library.h"
#include "app/recorder/recorder_services.h"
#include "app/recorder/recording_preparation.h"
#include "app/settings/settings_store.h"
#include "platform/screen_cast/screen_cast_backend.h"

namespace lumivid {

namespace {

// GNOME and KDE Plasma show that the screen is shared, with a way to stop; whether a wlroots
// desktop does depends on its bar, which no program can ask.
bool desktopShowsSharingIndicator() {
    const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
    const std::optional<std::string> backend =
        screenCastBackendName({}, desktop != nullptr ? std::optional<std::string>(desktop) : std::nullopt);
    return backend == "xdg-desktop-portal-gnome" || backend == "xdg-desktop-portal-kde";
}

}  // namespace

bool OwnWindowsPolicy::showsOwnWindows(const std::optional<CaptureSource::Kind>& selection) const {
    return services_.screen && services_.screen->showsOwnWindows() && selection && selection->isDisplay();
}

bool OwnWindowsPolicy::barOn(const std::vector<QRect>& displays) const {
    if (displays.empty()) return true;
    const std::optional<QRect> bar = services_.bar->place();
    return !bar || std::any_of(displays.begin(), displays.end(),
                               [&](const QRect& display) { return bar->intersects(display); });
}

QString OwnWindowsPolicy::stopNote(const std::optional<CaptureSource::Kind>& selection) const {
    if (!showsOwnWindows(selection) || services_.settings->value(SettingsStore::toldHowToStopWithoutBar)) return {};
    const RecorderLibrary* bound = services_.library.get();
    const QString key = bound && !bound->recorderKeyText().isEmpty() ? bound->recorderKeyText()
                        : bound && bound->recorderKeyBound()
                            ? QStringLiteral("the shortcut your desktop’s settings have for Lumivid")
                            : QStringLiteral("the command lumivid --toggle-recording");
    // Only the ways this session is known to have: the tray where the desktop shows our icon,
    // the sharing indicator where the desktop is one known to show it.
    QStringList ways{key};
    if (services_.notices->hasTray())
        ways << QStringLiteral("with Stop Recording in Lumivid’s tray menu (Pause is there too)");
    if (desktopShowsSharingIndicator()) ways << QStringLiteral("with your desktop’s screen-sharing indicator");
    QString how = ways.front();
    for (qsizetype i = 1; i < ways.size(); ++i) {
        QString joint = QStringLiteral(" or ");
        if (i + 1 < ways.size()) {
            joint = QStringLiteral(", ");
        } else if (ways.size() > 2) {
            joint = QStringLiteral(", or ");
        }
        how += joint + ways[i];
    }
    return QStringLiteral("This desktop records Lumivid’s own windows too, so this bar and the Lumivid window step "
                          "aside while the screen is recorded. Stop with %1.")
        .arg(how);
}

void OwnWindowsPolicy::stepAsideFor(const std::optional<CaptureSource::Kind>& selection) {
    shown_ = showsOwnWindows(selection);
    if (shown_) mainAway_ = services_.notices->putMainAway();
}

void OwnWindowsPolicy::clearScreenFor(RecordingPreparation& preparation, bool noteSeen) {
    if (!shown_) return;
    // Said only once it was on the screen: a bar the desktop kept out of sight told nothing.
    if (noteSeen) services_.settings->setValue(SettingsStore::toldHowToStopWithoutBar, true);
    // The countdown is already hidden; the bar stays only where it is known to be off every
    // display the desktop may be sharing.
    barAway_ = barOn(preparation.sharedDisplays);
    if (barAway_) services_.bar->hide();
    services_.countdown->waitUntilGone();
    const double gone = services_.hostClock();
    qCInfo(recorderLog, "Lumivid's windows left the recorded screen at %.3f (host clock); frames are kept from "
           "pictures made from %.3f on", gone, gone + kGoneSeconds);
    preparation.session->dropScreenUntil(gone + kGoneSeconds, gone + kShownSeconds);
}

void OwnWindowsPolicy::bringBack(bool quitting, bool saving) {
    shown_ = false;
    const bool bar = std::exchange(barAway_, false);
    const bool main = std::exchange(mainAway_, false);
    const QString held = std::exchange(held_, QString());
    // A quit has hidden every window already, for good (and keeps the toast for the next start).
    if (!quitting) {
        // Stopped: the bar shows it is saving, as it does where it never left.
        if (bar && saving) services_.bar->show();
        if (main) services_.notices->bringMainBack();
    }
    if (!held.isEmpty()) services_.notices->toast(held);
}

void OwnWindowsPolicy::toast(const QString& text) {
    if (mainAway_) {
        held_ = text;
    } else {
        services_.notices->toast(text);
    }
}

}  // namespace lumivid

#include "app/recorder/own_windows_policy.h"

#include <utility>

#include "app/library_model/library.h"
#include "app/library_model/recorder_key.h"
#include "app/log/app_log.h"
#include "app/recorder/recorder_services.h"
#include "app/recorder/recording_preparation.h"
#include "app/settings/settings_store.h"

namespace lumivid {

bool OwnWindowsPolicy::showsOwnWindows(const std::optional<CaptureSource::Kind>& selection) const {
    return services_.screen && services_.screen->showsOwnWindows() && selection && selection->isDisplay();
}

bool OwnWindowsPolicy::barOn(const std::optional<QRect>& display) const {
    if (!display) return true;
    const std::optional<QRect> bar = services_.bar->place();
    return !bar || bar->intersects(*display);
}

QString OwnWindowsPolicy::stopNote(const std::optional<CaptureSource::Kind>& selection,
                                   const std::optional<DisplayInfo>& target) const {
    if (!showsOwnWindows(selection) || services_.settings->value(SettingsStore::toldHowToStopWithoutBar)) return {};
    if (!barOn(target ? std::optional(target->frame) : std::nullopt)) return {};
    const RecorderKey* bound = services_.library ? &services_.library->recorderKey() : nullptr;
    const QString key = bound && !bound->text().isEmpty() ? bound->text()
                        : bound && bound->bound() ? QStringLiteral("the shortcut your desktop’s settings have for Lumivid")
                                                  : QStringLiteral("the command lumivid --toggle-recording");
    return QStringLiteral("This desktop records Lumivid’s own windows too, so this bar and the Lumivid window step "
                          "aside while the screen is recorded. Stop with %1, with Stop Recording in Lumivid’s "
                          "tray menu (Pause is there too), or with your desktop’s screen-sharing indicator.")
        .arg(key);
}

void OwnWindowsPolicy::stepAsideFor(const std::optional<CaptureSource::Kind>& selection) {
    shown_ = showsOwnWindows(selection);
    if (shown_) mainAway_ = services_.notices->putMainAway();
}

void OwnWindowsPolicy::clearScreenFor(RecordingPreparation& preparation, const QString& shownNote) {
    if (!shown_) return;
    // The note stayed on the bar through the countdown: said.
    if (!shownNote.isEmpty()) services_.settings->setValue(SettingsStore::toldHowToStopWithoutBar, true);
    // The countdown is already hidden; the bar stays only where it is known to be off the
    // display the desktop shares, as the desktop said.
    barAway_ = barOn(preparation.sharedDisplay);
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

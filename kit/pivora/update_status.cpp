/*
 * Turns the updater's phase and settings into the status line, the caption and the switch state
 * that the settings views show. These functions only read the updater and keep no state of their
 * own, so a view calls them again whenever the updater signals a change.
 */
#include "pivora/update_status.h"

#include "pivora/relative_time.h"
#include "pivora/updater.h"

namespace pivora {

QString updateStatusText(const Updater& updater, const QDateTime& now) {
    using Kind = Updater::Phase::Kind;
    const Updater::Phase& phase = updater.phase();
    // Empty when the phase has no feed; the cases that read it (available, downloading, ready) are
    // the ones that carry one.
    const QString version = phase.feed ? phase.feed->version : QString();
    switch (phase.kind) {
        case Kind::idle:
            if (const auto checked = updater.lastChecked()) {
                return QStringLiteral("Last checked ") + relativeTime(*checked, now) + QLatin1Char('.');
            }
            // Idle with no check yet gives an empty line, so the status shows nothing.
            return {};
        case Kind::checking: return QStringLiteral("Checking…");
        case Kind::upToDate: return QStringLiteral("You’re up to date.");
        case Kind::available: return QStringLiteral("Version ") + version + QStringLiteral(" is available.");
        case Kind::downloading:
            return QStringLiteral("Downloading ") + version + QStringLiteral("… ") +
                   QString::number(static_cast<int>(phase.fraction * 100)) + QLatin1Char('%');
        case Kind::ready: return QStringLiteral("Version ") + version + QStringLiteral(" installs when you quit.");
        // The failure's own message is shown as it is, whether it came from a check, a download or
        // the last install.
        case Kind::failed: return phase.message;
    }
    return {};
}

QString automaticDownloadCaption(const Updater& updater) {
    if (!canCheckForUpdates(updater)) {
        return QStringLiteral("This build of ") + updater.appName() + QStringLiteral(" can’t check for updates.");
    }
    return QStringLiteral("New versions download in the background and install when you quit ") + updater.appName() +
           QLatin1Char('.');
}

bool canCheckForUpdates(const Updater& updater) { return updater.feedURL().has_value(); }

bool showsAutomaticDownloads(const Updater& updater) {
    // A stored preference that is on still shows off when the build has no https feed.
    return canCheckForUpdates(updater) && updater.automaticallyDownloads();
}

}  // namespace pivora

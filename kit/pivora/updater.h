#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThreadPool>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "pivora/install_swap.h"
#include "pivora/kit_result.h"
#include "pivora/update_feed.h"
#include "pivora/updater_setup.h"

class QNetworkAccessManager;
class QNetworkReply;

namespace pivora {

class UpdateFetch;

// The kit's update controller: checks the feed after launch, every six hours and on request,
// downloads and verifies a newer version, stages it, and installs it after the application has
// ended. Main thread only. Failures are reported through the phase, never through alerts.
class Updater : public QObject {
    Q_OBJECT

public:
    struct Phase {
        enum class Kind { idle, checking, upToDate, available, downloading, ready, failed };
        Kind kind = Kind::idle;
        std::optional<UpdateFeed> feed;  // available, downloading, ready
        double fraction = 0;             // downloading, 0 to 1
        QString message;                 // failed

        static Phase idle() { return {}; }
        static Phase checking() { return {Kind::checking, {}, 0, {}}; }
        static Phase upToDate() { return {Kind::upToDate, {}, 0, {}}; }
        static Phase available(UpdateFeed feed) { return {Kind::available, std::move(feed), 0, {}}; }
        static Phase downloading(UpdateFeed feed, double fraction) {
            return {Kind::downloading, std::move(feed), fraction, {}};
        }
        static Phase ready(UpdateFeed feed) { return {Kind::ready, std::move(feed), 0, {}}; }
        static Phase failed(QString message) { return {Kind::failed, {}, 0, std::move(message)}; }
        bool operator==(const Phase&) const = default;
    };

    // Who opens the "Software Update" window: the user (it comes forward with the keyboard) or
    // the updater by itself (it appears without taking the keyboard from the user's window).
    enum class Opening { byUser, byItself };

    explicit Updater(UpdaterSetup setup, QObject* parent = nullptr);
    ~Updater() override;

    const Phase& phase() const { return phase_; }
    bool automaticallyDownloads() const { return automaticallyDownloads_; }
    // Stored at once under PivoraAutoUpdate.
    void setAutomaticallyDownloads(bool on);
    // The last check that got a readable feed, in this run.
    std::optional<QDateTime> lastChecked() const { return lastChecked_; }

    // None when the feed address is missing or not https.
    std::optional<QString> feedURL() const { return feedURL_; }
    std::optional<QString> publicKey() const { return publicKey_; }
    QString currentVersion() const { return currentVersion_; }
    QString appName() const { return appName_; }
    std::optional<QString> stagedApp() const { return stagedApp_; }
    const UpdaterSetup& setup() const { return setup_; }

    // The first check 8 s from now and one every six hours from now; the install at quit. Does
    // nothing without a feed address. Also reports an install that failed after the last run.
    void start();
    // One check. A check is refused while another runs or while downloading; when ready it
    // only brings the window forward. Without a usable feed address, the user's check says so.
    // An automatic one waits while the report of a failed install is still unseen.
    void check(bool userInitiated);
    // The user has seen the failed phase (its window was closed): automatic checks may replace it.
    void noticeSeen();
    // Downloads, verifies and stages `feed`'s archive; the outcome is the phase.
    void download(const UpdateFeed& feed);
    // Quits the application with a relaunch of the installed version afterwards.
    void installAndRelaunch();
    // How installAndRelaunch() ends the application: the application's own quit, which winds its
    // work down first, in place of the setup's plain end of the event loop.
    void setTerminate(std::function<void()> terminate) { setup_.terminate = std::move(terminate); }
    // The application's quit, before its event loop ends: stops checking and downloading, waits
    // for the work under way, checks a ready update's staged copy once more off the main thread,
    // then calls `done` on the main thread.
    void finishBeforeQuit(std::function<void()> done);
    // Hands a ready update to the installer program; called when the application is about to end.
    void installOnQuit();

    // Whether the installed folder can be replaced where it is, by this user, as the last check
    // found; false before any check found out. Finding out may ask the package manager, which
    // can take seconds, so it is asked off the main thread (findInstallPlace).
    bool canInstallInPlace() const { return inPlace_.value_or(false); }
    // Whether "Download & Install" can be offered for `feed`.
    bool canDownload(const UpdateFeed& feed) const;

    // <cacheFolder>/<app id>/PivoraUpdate
    QString stagingRoot() const;
    // Where the installer leaves its outcome for the next start.
    QString installResultFile() const;
    // The installed folder, its program and the installer's two files for `setup`; usable
    // before the application object exists.
    static InstallSwap::Places installPlacesFor(const UpdaterSetup& setup);
    // Where the archive is written while it downloads, beside the staging folder.
    QString downloadFile() const;

    // Shows the "Software Update" window through WindowHost.
    void showWindow(Opening opening = Opening::byUser);

signals:
    void phaseChanged();
    void automaticallyDownloadsChanged();
    void lastCheckedChanged();

private:
    void setPhase(Phase phase);
    bool shouldAnnounce(const UpdateFeed& feed);
    void finishCheck(QNetworkReply* reply, bool userInitiated);
    void fail(const QString& message, const QString& cause = {});
    void fail(const KitError& error);
    void staged(const UpdateFeed& feed, const QString& app);
    // The signature of the archive, its unpacking into `root` and the check of what came out
    // against its signed manifest: the application folder, or why not. Any thread.
    static Result<QString> stageVerified(const QString& archive, const UpdateFeed& feed, const QString& root,
                                         const QString& appId, const QString& publicKey);
    void reportLastInstall();
    InstallSwap::Places installPlaces() const;
    // Asks whether the installed folder can be replaced off the main thread, keeps the answer,
    // then runs `then` on the main thread if this updater is still there.
    void findInstallPlace(std::function<void()> then);
    // The question itself, with everything it reads copied, for any thread.
    std::function<bool()> installPlaceQuestion() const;
    // Asked on this thread: only where nothing waits on it any more.
    bool installPlaceNow() const;
    void writeInstallResult(const QString& outcome) const;

    UpdaterSetup setup_;
    Phase phase_;
    bool automaticallyDownloads_ = true;
    std::optional<QDateTime> lastChecked_;
    std::optional<QString> feedURL_;
    std::optional<QString> publicKey_;
    QString currentVersion_;
    QString appName_;
    std::optional<QString> stagedApp_;
    bool relaunchAfterInstall_ = false;
    bool installed_ = false;
    bool checkRunning_ = false;
    bool checkByUser_ = false;
    // A failed install's report the user has not seen yet, and whether a check waited for it.
    bool noticePending_ = false;
    bool checkWaited_ = false;
    QTimer timer_;
    QNetworkAccessManager* network_ = nullptr;
    QPointer<UpdateFetch> fetch_;
    QMetaObject::Connection terminationObserver_;
    bool quitting_ = false;
    std::optional<bool> inPlace_;
    // The staged copy's check and the folder's answer made by finishBeforeQuit, for installOnQuit.
    std::optional<Status> quitCheck_;
    std::optional<bool> quitInPlace_;
    QThreadPool work_;
};

}  // namespace pivora

#include "pivora/updater.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QThreadPool>

#include <unistd.h>

#include "pivora/https_only.h"
#include "pivora/install_policy.h"
#include "pivora/app_info.h"
#include "pivora/kit_result.h"
#include "pivora/thread_handover.h"
#include "pivora/update_fetch.h"
#include "pivora/update_log.h"
#include "pivora/update_logic.h"
#include "pivora/update_staging.h"
#include "pivora/update_view.h"
#include "pivora/window_host.h"

namespace pivora {

namespace {

const QString autoUpdateKey = QStringLiteral("PivoraAutoUpdate");
const QString couldNotCheck =
    QStringLiteral("Couldn’t check for updates. Check your internet connection and try again.");
const QString untrustedCheck =
    QStringLiteral("Couldn’t check for updates. The connection to the update server wasn’t trusted.");
const QString noFeed =
    QStringLiteral("This version of %1 has no secure update address, so it can’t check for updates.");
const QString incomplete = QStringLiteral("The download was incomplete.");
const QString tooLarge = QStringLiteral("The update is too large to download.");
const QString notInstalled = QStringLiteral("The last update couldn’t be installed, so the version you had was kept.");
const QString completedLate = QStringLiteral("The last update was interrupted, and has now been completed.");
const QString folderNotWritable = QStringLiteral(
    "The last update couldn’t be installed because the folder “%1” can’t be changed, so the version you had was kept.");

// The installer's result file: "installed", "failed", "running <version>" while it works (or
// when it was cut short), or "unwritable <folder>" when the quit found the installed folder
// could not be replaced.
const QString runningPrefix = InstallSwap::runningMark({});
const QString unwritablePrefix = QStringLiteral("unwritable ");

// The app id becomes a folder name in the caches folder; anything odd gets the kit's own.
QString folderNameFor(const QString& id) {
    static const QRegularExpression safe(QStringLiteral("^[0-9A-Za-z._+-]+$"));
    if (!safe.match(id).hasMatch() || id.startsWith(QLatin1Char('.'))) return QStringLiteral("app.pivora");
    return id;
}

}  // namespace

Updater::Updater(UpdaterSetup setup, QObject* parent)
    : QObject(parent), setup_(std::move(setup)), network_(new QNetworkAccessManager(this)) {
    if (!setup_.store) setup_.store = UpdaterSettings::in(setup_.settings);
    if (!setup_.userId) setup_.userId = [] { return ::geteuid(); };
    automaticallyDownloads_ = setup_.store->flag(autoUpdateKey).value_or(true);
    if (HttpsOnly::isHttps(QUrl(setup_.appInfo.updateFeed))) feedURL_ = setup_.appInfo.updateFeed;
    if (!setup_.appInfo.updatePublicKey.isEmpty()) publicKey_ = setup_.appInfo.updatePublicKey;
    currentVersion_ = setup_.appInfo.version.isEmpty() ? QStringLiteral("1.0") : setup_.appInfo.version;
    appName_ = setup_.appInfo.name.isEmpty() ? QStringLiteral("App") : setup_.appInfo.name;
    network_->setStrictTransportSecurityEnabled(true);
    // One job at a time: a quit's last check of the staged copy waits for a staging under way.
    work_.setMaxThreadCount(1);
    timer_.setTimerType(Qt::VeryCoarseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] { check(false); });
}

Updater::~Updater() {
    // A job still running reports through a guarded pointer; it must not outlive what it reads.
    work_.waitForDone();
}

void Updater::setAutomaticallyDownloads(bool on) {
    automaticallyDownloads_ = on;
    setup_.store->setFlag(autoUpdateKey, on);
    emit automaticallyDownloadsChanged();
}

void Updater::setPhase(Phase phase) {
    if (phase == phase_) return;
    phase_ = std::move(phase);
    emit phaseChanged();
}

QString Updater::stagingRoot() const {
    return setup_.cacheFolder + QLatin1Char('/') + folderNameFor(setup_.appInfo.id) + QStringLiteral("/PivoraUpdate");
}

QString Updater::installResultFile() const { return installPlaces().resultFile; }

InstallSwap::Places Updater::installPlaces() const { return installPlacesFor(setup_); }

InstallSwap::Places Updater::installPlacesFor(const UpdaterSetup& setup) {
    const QString state = setup.cacheFolder + QLatin1Char('/') + folderNameFor(setup.appInfo.id);
    return {setup.installFolder, setup.executable, state + QStringLiteral("/pivora-install-result"),
            state + QStringLiteral("/pivora-install.lock")};
}

QString Updater::downloadFile() const {
    return setup_.cacheFolder + QLatin1Char('/') + folderNameFor(setup_.appInfo.id) +
           QStringLiteral("/PivoraUpdate.zip");
}

void Updater::start() {
    reportLastInstall();
    if (!feedURL_) return;
    if (auto* application = QCoreApplication::instance()) {
        terminationObserver_ = connect(application, &QCoreApplication::aboutToQuit, this, &Updater::installOnQuit);
    }
    QTimer::singleShot(setup_.firstCheckDelay, this, [this] { check(false); });
    timer_.start(setup_.checkInterval);
}

void Updater::reportLastInstall() {
    if (setup_.installFolder.isEmpty()) return;
    // The application's start has done this already, before anything else; done again here for
    // a start that came another way.
    const InstallSwap::Places places = installPlaces();
    if (InstallSwap::finishInterrupted(places) == InstallSwap::Recovery::busy || InstallSwap::underWay(places))
        return;
    QFile result(installResultFile());
    if (!result.open(QIODevice::ReadOnly)) return;
    const QString outcome = QString::fromUtf8(result.readAll().trimmed());
    result.close();
    result.remove();
    if (outcome == QLatin1String("installed")) return;
    qCWarning(updaterLog).noquote() << "the last install did not end well:" << outcome;
    QString message = notInstalled;
    if (outcome.startsWith(unwritablePrefix)) {
        message = folderNotWritable.arg(outcome.mid(unwritablePrefix.size()));
    } else if (outcome.startsWith(runningPrefix)) {
        // Cut short: whichever version stands at the install path now is what the user has.
        const QString wanted = outcome.mid(runningPrefix.size());
        const auto now = AppInfo::read(setup_.installFolder + QLatin1Char('/') + QLatin1String(AppInfo::fileName));
        if (!wanted.isEmpty() && now && now->version == wanted) message = completedLate;
    }
    setPhase(Phase::failed(message));
    // Kept until the user has seen it: automatic checks wait.
    noticePending_ = true;
    showWindow(Opening::byItself);
}

void Updater::noticeSeen() {
    if (!noticePending_) return;
    noticePending_ = false;
    if (std::exchange(checkWaited_, false)) check(false);
}

void Updater::writeInstallResult(const QString& outcome) const {
    QDir().mkpath(QFileInfo(installResultFile()).path());
    QFile result(installResultFile());
    if (!result.open(QIODevice::WriteOnly | QIODevice::Truncate) || result.write(outcome.toUtf8() + '\n') < 0)
        qCWarning(updaterLog).noquote() << "the install's outcome couldn’t be kept:" << result.errorString();
}

void Updater::check(bool userInitiated) {
    if (quitting_) return;
    if (!feedURL_) {
        if (userInitiated) {
            qCInfo(updaterLog).noquote() << "no https feed address:" << setup_.appInfo.updateFeed;
            setPhase(Phase::failed(noFeed.arg(appName_)));
            showWindow();
        }
        return;
    }
    if (userInitiated) noticePending_ = false;
    if (noticePending_) {
        checkWaited_ = true;
        return;
    }
    if (phase_.kind == Phase::Kind::downloading) return;
    if (phase_.kind == Phase::Kind::ready) {
        if (userInitiated) showWindow();
        return;
    }
    // One check at a time: a second one (the timer during the user's check) only shows the
    // window of the one that runs.
    if (checkRunning_) {
        if (userInitiated) {
            // The running check now answers to the user: a failure is shown, not swallowed.
            checkByUser_ = true;
            showWindow();
        }
        return;
    }
    checkRunning_ = true;
    checkByUser_ = userInitiated;
    setPhase(Phase::checking());
    if (userInitiated) showWindow();

    QNetworkRequest request = HttpsOnly::request(QUrl(*feedURL_), setup_.tls);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setTransferTimeout(20000);
    request.setHeader(QNetworkRequest::UserAgentHeader, appName_ + QLatin1Char('/') + currentVersion_);
    QNetworkReply* reply = network_->get(request);
    HttpsOnly::guard(reply);
    // A feed is a few hundred bytes; one that goes on is not a feed.
    constexpr qint64 feedLimit = 1 << 20;
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > feedLimit) reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        finishCheck(reply, checkByUser_);
    });
}

void Updater::finishCheck(QNetworkReply* reply, bool userInitiated) {
    checkRunning_ = false;
    // A download that began meanwhile, or a staged update, is never overwritten by a check.
    if (phase_.kind != Phase::Kind::checking) return;
    const bool answered = reply->error() == QNetworkReply::NoError &&
                          reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
    const auto feed = answered ? UpdateFeed::decode(reply->readAll()) : std::nullopt;
    if (!feed) {
        qCInfo(updaterLog).noquote() << "the feed could not be read:" << reply->errorString()
                                     << reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QString message = HttpsOnly::untrusted(reply) ? untrustedCheck : couldNotCheck;
        setPhase(userInitiated ? Phase::failed(message) : Phase::idle());
        return;
    }
    lastChecked_ = QDateTime::currentDateTime();
    emit lastCheckedChanged();
    if (!UpdateLogic::isNewer(feed->version, currentVersion_) ||
        !UpdateLogic::systemSupports(feed->minimumSystemVersion, UpdateLogic::runningCLibraryVersion())) {
        setPhase(Phase::upToDate());
        return;
    }
    // Whether it can be installed here decides between downloading and offering; the answer
    // takes the package manager's time, so the check goes on when it comes. It is still this
    // check meanwhile: another one waits for it.
    checkRunning_ = true;
    findInstallPlace([this, feed = *feed] {
        checkRunning_ = false;
        // A quit or a download began meanwhile.
        if (quitting_ || phase_.kind != Phase::Kind::checking) return;
        if (automaticallyDownloads_ && canDownload(feed) && canInstallInPlace()) {
            download(feed);
            return;
        }
        setPhase(Phase::available(feed));
        if (!checkByUser_ && shouldAnnounce(feed)) showWindow(Opening::byItself);
    });
}

bool Updater::canDownload(const UpdateFeed& feed) const {
    return feed.download && HttpsOnly::isHttps(QUrl(feed.download->url)) && feed.download->length >= 0 &&
           publicKey_.has_value();
}

std::function<bool()> Updater::installPlaceQuestion() const {
    return [folder = setup_.installFolder, executable = setup_.executable, uid = setup_.userId(),
            owned = setup_.packageOwned] { return InstallPolicy::canInstallInPlace(folder, executable, uid, owned); };
}

bool Updater::installPlaceNow() const { return installPlaceQuestion()(); }

void Updater::findInstallPlace(std::function<void()> then) {
    QPointer<Updater> self(this);
    startOnPool(work_, [self, ask = installPlaceQuestion(), then = std::move(then)]() mutable {
        const bool inPlace = ask();
        callOnMainThread([self, inPlace, then = std::move(then)] {
            if (!self) return;
            self->inPlace_ = inPlace;
            then();
        });
    });
}

void Updater::download(const UpdateFeed& feed) {
    if (fetch_ || quitting_ || phase_.kind == Phase::Kind::downloading) return;
    if (!canDownload(feed)) {
        setPhase(Phase::available(feed));
        return;
    }
    // The feed is not signed: a length it announces is no reason to download without end.
    if (feed.download->length > UpdateFetch::largestArchive) {
        return fail(tooLarge, QStringLiteral("the feed announces %1 bytes, at most %2 are downloaded")
                                  .arg(feed.download->length)
                                  .arg(UpdateFetch::largestArchive));
    }
    const QString file = downloadFile();
    QDir().mkpath(QFileInfo(file).path());
    setPhase(Phase::downloading(feed, 0));
    fetch_ = new UpdateFetch(*network_, QUrl(feed.download->url), feed.download->length, setup_.tls, file, this);
    connect(fetch_, &UpdateFetch::progress, this, [this, feed](double fraction) {
        if (phase_.kind == Phase::Kind::downloading) setPhase(Phase::downloading(feed, fraction));
    });
    connect(fetch_, &UpdateFetch::failed, this, [this, file](const QString& message, const QString& cause) {
        fetch_->deleteLater();
        fetch_ = nullptr;
        QFile::remove(file);
        fail(message, cause);
    });
    connect(fetch_, &UpdateFetch::finished, this, [this, feed, file](std::int64_t size) {
        fetch_->deleteLater();
        fetch_ = nullptr;
        if (size != feed.download->length) {
            QFile::remove(file);
            return fail(incomplete, QStringLiteral("%1 bytes of %2").arg(size).arg(feed.download->length));
        }
        // The signature check, the unpacking and the hashing of every unpacked file take a
        // while for a real archive: off the main thread, in the updater's own pool, so that
        // quitting can wait for them. The answer comes back here, if we are still here.
        QPointer<Updater> self(this);
        startOnPool(work_,
                             [self, file, feed, root = stagingRoot(), id = setup_.appInfo.id, key = *publicKey_] {
                                 Result<QString> outcome = stageVerified(file, feed, root, id, key);
                                 QFile::remove(file);
                                 callOnMainThread([self, feed, outcome = std::move(outcome)] {
                                     if (!self) return;
                                     if (!outcome) return self->fail(outcome.error());
                                     self->staged(feed, *outcome);
                                 });
                             });
    });
}

Result<QString> Updater::stageVerified(const QString& archive, const UpdateFeed& feed, const QString& root,
                                       const QString& appId, const QString& publicKey) {
    if (Status signed_ = UpdateStaging::checkSignature(archive, feed.download->edSignature, publicKey); !signed_)
        return signed_.error();
    Result<QString> app = UpdateStaging::stage(archive, feed.version, root);
    if (!app) return app;
    if (Status valid = UpdateStaging::validate(*app, appId, feed.version, publicKey); !valid) return valid.error();
    return app;
}

void Updater::staged(const UpdateFeed& feed, const QString& app) {
    stagedApp_ = app;
    setPhase(Phase::ready(feed));
    if (shouldAnnounce(feed)) showWindow(Opening::byItself);
}

void Updater::fail(const QString& message, const QString& cause) { fail(KitError(message, cause)); }

void Updater::fail(const KitError& error) {
    qCWarning(updaterLog).noquote() << error.message << error.cause;
    setPhase(Phase::failed(error.message));
}

bool Updater::shouldAnnounce(const UpdateFeed& feed) {
    const QString key = QStringLiteral("PivoraAnnounced-") + feed.version;
    if (setup_.store->flag(key).value_or(false)) return false;
    setup_.store->setFlag(key, true);
    return true;
}

void Updater::installAndRelaunch() {
    relaunchAfterInstall_ = true;
    if (setup_.terminate) setup_.terminate();
}

void Updater::finishBeforeQuit(std::function<void()> done) {
    // Nothing new starts: no check, no download; a fetch under way is dropped.
    timer_.stop();
    quitting_ = true;
    if (fetch_) {
        fetch_->disconnect(this);
        fetch_->deleteLater();
        fetch_ = nullptr;
        // A part of an archive is of no use to the next run.
        QFile::remove(downloadFile());
    }
    const bool ready = !installed_ && phase_.kind == Phase::Kind::ready && stagedApp_;
    QPointer<Updater> self(this);
    startOnPool(
        work_, [self, ready, ask = installPlaceQuestion(), done = std::move(done), app = stagedApp_.value_or(QString()),
                id = setup_.appInfo.id, version = phase_.feed ? phase_.feed->version : QString(),
                key = publicKey_.value_or(QString())] {
            // Work started before this (a staging) has ended: the pool runs one job at a time.
            // Whether the folder can be replaced asks the package manager: here, not on the
            // main thread, and once, for installOnQuit too.
            std::optional<bool> inPlace;
            std::optional<Status> checked;
            if (ready) inPlace = ask();
            if (inPlace.value_or(false)) checked = UpdateStaging::validate(app, id, version, key);
            callOnMainThread([self, done, inPlace, checked = std::move(checked)] {
                if (self) {
                    if (inPlace) self->quitInPlace_ = inPlace;
                    if (checked) self->quitCheck_ = checked;
                }
                if (done) done();
            });
        });
}

void Updater::installOnQuit() {
    if (installed_ || phase_.kind != Phase::Kind::ready || !stagedApp_) return;
    // The application's own quit has asked already; an end that bypassed it asks now, with the
    // event loop over and nothing left to keep waiting.
    if (!(quitInPlace_ ? *quitInPlace_ : installPlaceNow())) {
        // The folder changed since the download (made read-only, say): told at the next start.
        installed_ = true;
        qCWarning(updaterLog).noquote() << "the installed folder can’t be replaced now:" << setup_.installFolder;
        writeInstallResult(unwritablePrefix + QDir::toNativeSeparators(setup_.installFolder));
        return;
    }
    // The staged copy sat in the user's caches folder since it was checked; check it again,
    // unless the application's own quit just did so off the main thread.
    const Status valid = quitCheck_ ? *quitCheck_
                                    : UpdateStaging::validate(*stagedApp_, setup_.appInfo.id, phase_.feed->version,
                                                              publicKey_.value_or(QString()));
    if (!valid) {
        qCWarning(updaterLog).noquote() << "the staged copy changed before quitting:" << valid.error().cause;
        writeInstallResult(QStringLiteral("failed"));
        return;
    }
    installed_ = true;
    qCInfo(updaterLog).noquote() << "installing" << *stagedApp_ << "over" << setup_.installFolder << "after the quit";
    const QString installer = setup_.installer.isEmpty()
                                  ? setup_.installFolder + QStringLiteral("/libexec/pivora-install")
                                  : setup_.installer;
    InstallSwap::Arguments arguments;
    arguments.places = installPlaces();
    arguments.source = *stagedApp_;
    arguments.processId = setup_.processId;
    arguments.relaunch = relaunchAfterInstall_;
    if (!InstallSwap::launch(installer, arguments)) {
        qCWarning(updaterLog).noquote() << "the installer couldn’t be started:" << installer;
        writeInstallResult(QStringLiteral("failed"));
    }
}

void Updater::showWindow(Opening opening) {
    const auto activation =
        opening == Opening::byUser ? WindowHost::Activation::activate : WindowHost::Activation::withoutActivating;
    WindowHost::show(
        QStringLiteral("update"), QStringLiteral("Software Update"), QSize(420, 0),
        [this] { return new UpdateView(*this); }, activation);
    // The user's own opening takes the keyboard: Return may now press the default button.
    if (opening == Opening::byUser) {
        if (auto* view = WindowHost::window(QStringLiteral("update"))->findChild<UpdateView*>()) view->arm();
    }
}

}  // namespace pivora

#include "platform/desktop/desktop_handlers.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QThreadPool>

#include <utility>

#include "core/common/thread_handover.h"

namespace lumivid {

namespace {

// xdg-mime answers in milliseconds; one that takes longer is not waited for (and the answer is
// taken as yes).
constexpr int kQueryPatienceMs = 3000;

constexpr const char* kFileManagerService = "org.freedesktop.FileManager1";

// The browsers xdg-open falls back on when no program is named for a type, in its own order of
// looking; one of them there opens files too.
const QStringList& fallbackBrowsers() {
    static const QStringList browsers{QStringLiteral("x-www-browser"), QStringLiteral("www-browser"),
                                      QStringLiteral("firefox"),       QStringLiteral("iceweasel"),
                                      QStringLiteral("seamonkey"),     QStringLiteral("mozilla"),
                                      QStringLiteral("epiphany"),      QStringLiteral("konqueror"),
                                      QStringLiteral("chromium"),      QStringLiteral("chromium-browser"),
                                      QStringLiteral("google-chrome"), QStringLiteral("links2"),
                                      QStringLiteral("elinks"),        QStringLiteral("links"),
                                      QStringLiteral("lynx"),          QStringLiteral("w3m")};
    return browsers;
}

std::size_t slot(DesktopHandlers::Kind kind) { return static_cast<std::size_t>(kind); }

}  // namespace

QString DesktopHandlers::mimeType(Kind kind) {
    switch (kind) {
        case Kind::folder: return QStringLiteral("inode/directory");
        case Kind::mp4: return QStringLiteral("video/mp4");
        case Kind::gif: return QStringLiteral("image/gif");
    }
    return {};
}

bool DesktopHandlers::hasProgram(Kind kind, const Probe& probe) {
    if (kind == Kind::folder && probe.fileManagerOnBus && probe.fileManagerOnBus()) return true;
    // Everything else goes through xdg-open: without it nothing opens.
    if (probe.findProgram(QStringLiteral("xdg-open")).isEmpty()) return false;
    const std::optional<QString> named = probe.defaultFor(mimeType(kind));
    if (!named || !named->trimmed().isEmpty()) return true;
    // No program named: xdg-open tries the browsers.
    if (!probe.variable("BROWSER").trimmed().isEmpty()) return true;
    for (const QString& browser : fallbackBrowsers()) {
        if (!probe.findProgram(browser).isEmpty()) return true;
    }
    return false;
}

DesktopHandlers::Probe DesktopHandlers::desktopProbe() {
    Probe probe;
    probe.findProgram = [](const QString& program) { return QStandardPaths::findExecutable(program); };
    probe.defaultFor = [](const QString& type) -> std::optional<QString> {
        QProcess query;
        query.setStandardInputFile(QProcess::nullDevice());
        query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), type});
        if (!query.waitForFinished(kQueryPatienceMs) || query.exitStatus() != QProcess::NormalExit) {
            query.kill();
            query.waitForFinished(kQueryPatienceMs);
            return std::nullopt;
        }
        return QString::fromLocal8Bit(query.readAllStandardOutput());
    };
    probe.fileManagerOnBus = [] {
        // A connection of this thread's own: the application's is the main thread's.
        const QString name = QStringLiteral("lumivid-desktop-handlers");
        bool found = false;
        {
            QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
            if (bus.isConnected() && bus.interface() != nullptr) {
                const QString service = QString::fromLatin1(kFileManagerService);
                const QDBusReply<bool> running = bus.interface()->isServiceRegistered(service);
                if (running.isValid() && running.value()) {
                    found = true;
                } else {
                    const QDBusReply<QStringList> startable = bus.interface()->activatableServiceNames();
                    found = startable.isValid() && startable.value().contains(service);
                }
            }
        }
        QDBusConnection::disconnectFromBus(name);
        return found;
    };
    probe.variable = [](const char* name) { return qEnvironmentVariable(name); };
    return probe;
}

DesktopHandlers::DesktopHandlers(Probe probe, QObject* parent) : QObject(parent), probe_(std::move(probe)) {}

DesktopHandlers::~DesktopHandlers() = default;

std::optional<bool> DesktopHandlers::known(Kind kind) const {
    const std::lock_guard lock(mutex_);
    return known_[slot(kind)];
}

void DesktopHandlers::ask(Kind kind, QObject* context, std::function<void(bool)> reply) {
    // Told of every answer of this kind from now on: the probe's, and a failure learnt later.
    connect(this, &DesktopHandlers::learnt, context, [kind, reply](Kind learntKind, bool hasProgram) {
        if (learntKind == kind) reply(hasProgram);
    });
    if (const std::optional<bool> answer = known(kind)) {
        reply(*answer);
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        if (std::exchange(asking_[slot(kind)], true)) return;
    }
    // The pointer is only read on the main thread, where the answer is handed back; the hand-overs
    // are the ones the thread sanitizer is told of.
    startOnPool(*QThreadPool::globalInstance(), [self = QPointer<DesktopHandlers>(this), probe = probe_, kind] {
        const bool hasProgram = DesktopHandlers::hasProgram(kind, probe);
        callOnMainThread([self, kind, hasProgram] {
            if (self) self->answer(kind, hasProgram);
        });
    });
}

void DesktopHandlers::learnNone(Kind kind) { answer(kind, false); }

void DesktopHandlers::answer(Kind kind, bool hasProgram) {
    {
        const std::lock_guard lock(mutex_);
        // A failure learnt meanwhile stands over a probe's yes.
        if (known_[slot(kind)] == false) hasProgram = false;
        known_[slot(kind)] = hasProgram;
    }
    emit learnt(kind, hasProgram);
}

}  // namespace lumivid

/*
 * Starts a dbus-daemon from a configuration written into a temporary folder and reads the address
 * it prints. Each step that goes wrong leaves a failure message and returns with no address. The
 * destructor stops the daemon, first asking it to end and then killing it.
 */
#include "tests/platform/portal/private_session_bus.h"

#include <QFile>

#include "support/session_bus_config.h"

namespace lumivid::test {

namespace {

// Long enough for a daemon on a machine busy with a parallel build.
constexpr int kDaemonStartMs = 20000;

}  // namespace

PrivateSessionBus::PrivateSessionBus() {
    // Every early return leaves address_ empty, which running() reports as not running.
    if (!folder_.isValid()) {
        failure_ = QStringLiteral("no temporary folder: ") + folder_.errorString();
        return;
    }
    const QString configuration = folder_.filePath(QStringLiteral("bus.conf"));
    QFile file(configuration);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(sessionBusConfiguration("unix:dir=" + folder_.path().toUtf8())) < 0) {
        failure_ = QStringLiteral("cannot write ") + configuration;
        return;
    }
    file.close();
    const QString program = qEnvironmentVariable("LUMIVID_TEST_DBUS_DAEMON", QStringLiteral("dbus-daemon"));
    daemon_.setProcessChannelMode(QProcess::SeparateChannels);
    daemon_.start(program, {QStringLiteral("--config-file=") + configuration, QStringLiteral("--nofork"),
                            QStringLiteral("--print-address")});
    if (!daemon_.waitForStarted(kDaemonStartMs)) {
        failure_ = program + QStringLiteral(" did not start: ") + daemon_.errorString();
        return;
    }
    QByteArray printed;
    // Output can arrive in pieces, so this reads until a whole line is in or a wait times out;
    // only the first line is taken as the address.
    while (!printed.contains('\n') && daemon_.waitForReadyRead(kDaemonStartMs))
        printed += daemon_.readAllStandardOutput();
    const QString address = QString::fromUtf8(printed).section(QLatin1Char('\n'), 0, 0).trimmed();
    if (address.isEmpty()) {
        failure_ =
            program + QStringLiteral(" gave no address: ") + QString::fromLocal8Bit(daemon_.readAllStandardError());
        return;
    }
    address_ = address;
}

PrivateSessionBus::~PrivateSessionBus() {
    // Nothing to stop if the daemon never started; one that started but printed no address is
    // still stopped here.
    if (daemon_.state() == QProcess::NotRunning) return;
    daemon_.terminate();
    if (!daemon_.waitForFinished(kDaemonStartMs)) {
        daemon_.kill();
        daemon_.waitForFinished(kDaemonStartMs);
    }
}

}  // namespace lumivid::test

#include "tests/platform/portal/private_session_bus.h"

#include <QFile>

namespace lumivid::test {

namespace {

// Long enough for a daemon on a machine busy with a parallel build.
constexpr int kDaemonStartMs = 20000;

QByteArray privateBusConfiguration(const QString& folder) {
    // No <servicedir>: a name nobody owns stays unowned, as on a desktop without that service.
    return QByteArrayLiteral(
               "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig>\n"
               "  <type>session</type>\n"
               "  <listen>unix:dir=") +
           folder.toUtf8() +
           QByteArrayLiteral(
               "</listen>\n"
               "  <auth>EXTERNAL</auth>\n"
               "  <policy context=\"default\">\n"
               "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
               "    <allow eavesdrop=\"true\"/>\n"
               "    <allow own=\"*\"/>\n"
               "  </policy>\n"
               "</busconfig>\n");
}

}  // namespace

PrivateSessionBus::PrivateSessionBus() {
    if (!folder_.isValid()) {
        failure_ = QStringLiteral("no temporary folder: ") + folder_.errorString();
        return;
    }
    const QString configuration = folder_.filePath(QStringLiteral("bus.conf"));
    QFile file(configuration);
    if (!file.open(QIODevice::WriteOnly) || file.write(privateBusConfiguration(folder_.path())) < 0) {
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
    if (daemon_.state() == QProcess::NotRunning) return;
    daemon_.terminate();
    if (!daemon_.waitForFinished(kDaemonStartMs)) {
        daemon_.kill();
        daemon_.waitForFinished(kDaemonStartMs);
    }
}

}  // namespace lumivid::test

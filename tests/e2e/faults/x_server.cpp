/*
 * Runs a private Xvfb and learns its display from `-displayfd 1`, which writes the number and a
 * newline on standard output. If starting or that line fails, display_ stays empty and running()
 * is false.
 */
#include "x_server.h"

namespace lumivid::e2e {

XServer::XServer() {
    // The server picks a free number and writes it on standard output when it accepts clients.
    process_.setProgram(QStringLiteral("Xvfb"));
    process_.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                           QStringLiteral("0"), QStringLiteral("1280x720x24"), QStringLiteral("+extension"),
                           QStringLiteral("Composite"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    // Errors are discarded, leaving standard output for the number.
    process_.setStandardErrorFile(QProcess::nullDevice());
    process_.start();
    if (!process_.waitForStarted(10000)) return;
    QByteArray number;
    while (!number.contains('\n') && process_.waitForReadyRead(30000)) number += process_.readAllStandardOutput();
    if (number.contains('\n')) display_ = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
}

XServer::~XServer() {
    if (process_.state() == QProcess::NotRunning) return;
    // It is asked to end first, and killed after 5 s.
    process_.terminate();
    if (!process_.waitForFinished(5000)) process_.kill();
    process_.waitForFinished(5000);
}

void XServer::kill() {
    process_.kill();
    process_.waitForFinished(5000);
}

}  // namespace lumivid::e2e

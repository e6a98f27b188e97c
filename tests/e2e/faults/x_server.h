#pragma once

#include <QProcess>
#include <QString>

namespace lumivid::e2e {

// An X server (Xvfb, with Composite) of the test's own, on a free display number, for the life
// of the object: a test that kills the server it records must not kill the one others use.
class XServer {
public:
    XServer();
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool running() const { return process_.state() == QProcess::Running && !display_.isEmpty(); }
    // ":N", for DISPLAY.
    const QString& display() const { return display_; }
    // Ends the server at once, as a crash would: its clients lose their connection.
    void kill();

private:
    QProcess process_;
    QString display_;
};

}  // namespace lumivid::e2e

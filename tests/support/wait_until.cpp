#include "support/wait_until.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

namespace lumivid::test {

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const QDeadlineTimer deadline(limit);
    QCoreApplication* app = QCoreApplication::instance();
    // Only the application's own thread handles events; any other thread, or a program with no
    // application, merely sleeps between checks.
    const bool handlesEvents = app != nullptr && app->thread() == QThread::currentThread();
    while (!done()) {
        if (deadline.hasExpired()) return false;
        if (handlesEvents) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

}  // namespace lumivid::test

#pragma once

#include <functional>
#include <type_traits>
#include <utility>

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

namespace lumivid {

// How soon a piece of background work should run: pictures the user is pointing at before
// pictures that fill the grid.
enum class BackgroundPriority { utility = 0, userInitiated = 1 };

// Lowers the calling thread's scheduling priority, once per thread: the pictures and scans of
// the library yield the processor to the interface's thread whenever both want it, so a busy
// machine (or a single core) delays pictures, not frames.
void yieldToTheInterface();

// Runs `work` on `pool` and hands its result to `done` on the main thread, unless `receiver`
// is gone by then. The result travels through the application object, which outlives every
// receiver, so no pointer to the receiver is read off the main thread.
template <typename Work, typename Done>
void runInBackground(QThreadPool& pool, QObject* receiver, BackgroundPriority priority, Work work, Done done) {
    QPointer<QObject> guard(receiver);
    pool.start(
        [guard, work = std::move(work), done = std::move(done)]() mutable {
            yieldToTheInterface();
            auto result = work();
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [guard, done = std::move(done), result = std::move(result)]() mutable {
                    if (guard) {
                        done(std::move(result));
                    }
                },
                Qt::QueuedConnection);
        },
        static_cast<int>(priority));
}

}  // namespace lumivid

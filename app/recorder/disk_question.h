#pragma once

#include <QPointer>
#include <thread>
#include <utility>

#include "core/common/thread_handover.h"

namespace lumivid {

// Asks the disk on a thread of its own: not the main thread, and not a worker either, since a
// disk that never answers (a network folder whose server is gone) would hold whoever asked, and
// a worker held means every later job and the quit that waits for it are held too. The thread is
// left to end whenever the disk lets it. `answered(asker, answer)` runs on the main thread with
// what `ask` returned, unless `asker` is gone by then: a late answer is dropped, never waited for.
// From the main thread.
template <typename Asker, typename Ask, typename Answered>
void askDiskOnItsOwnThread(Asker& asker, Ask ask, Answered answered) {
    QPointer<Asker> self(&asker);
    std::thread([self, ask = std::move(ask), answered = std::move(answered)]() mutable {
        auto answer = ask();
        // Nothing of the asker is read off the main thread.
        callOnMainThread([self, answered = std::move(answered), answer = std::move(answer)]() mutable {
            if (self) answered(*self, std::move(answer));
        });
    }).detach();
}

}  // namespace lumivid

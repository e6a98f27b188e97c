#include "app/polish/process_end.h"

#include <cstdio>
#include <cstdlib>

#include <QThread>
#include <QThreadPool>

#include "app/log/app_log.h"
#include "app/polish/background.h"
#include "core/common/thread_handover.h"

namespace lumivid {

ProcessEnd::ProcessEnd(Pools pools) : pools_(std::move(pools)) {}

bool ProcessEnd::waitUntilOnlyPicturesRun(const std::vector<QThreadPool*>& pools) {
    // A pool's thread counts as active from the start of its work to its end; the pictures
    // count themselves. Once every active thread is a picture's, and every job still waiting for
    // a thread is one too (a write queued behind pictures is waited for until it has run), what
    // is left is theirs. A picture that has just ended and a write just started can pass each
    // other between the counts, so the answer must hold twice in a row.
    int settled = 0;
    while (settled < 2) {
        int active = 0;
        for (QThreadPool* pool : pools) active += pool->activeThreadCount();
        const int jobs = handover::poolJobsLeft().load(std::memory_order_acquire);
        if (active == 0 && jobs == 0) return false;
        const bool onlyPictures = active <= DisposableWork::running() && jobs <= DisposableWork::left();
        settled = onlyPictures ? settled + 1 : 0;
        QThread::msleep(5);
    }
    return DisposableWork::running() > 0;
}

ProcessEnd::~ProcessEnd() {
    if (!status_ || !pools_ || !waitUntilOnlyPicturesRun(pools_())) return;
    qCInfo(lcApp) << "ending without waiting for the pictures still being made:" << DisposableWork::running();
    // Everything the user keeps has been written by now (the reels, the settings, the
    // recovery copies); only what is buffered for the terminal is left.
    std::fflush(nullptr);
    std::_Exit(*status_);
}

}  // namespace lumivid

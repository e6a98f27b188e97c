#pragma once

#include <functional>
#include <optional>
#include <vector>

class QThreadPool;

namespace lumivid {

// The last step of the application, run after its objects have ended and before the
// QApplication does (which waits for every thread of Qt's pool). It waits for the work still
// running on the pools, or waiting there for a thread, but the pictures (DisposableWork), and
// then, if pictures are still being
// made, ends the process at once: a picture of a giant movie is a packet that no stop reaches,
// seconds of decoding on a busy machine, and its result is thrown away anyway.
class ProcessEnd {
public:
    using Pools = std::function<std::vector<QThreadPool*>()>;

    // `pools` is asked at the end only, so that nothing is made early for it.
    explicit ProcessEnd(Pools pools);
    ~ProcessEnd();
    ProcessEnd(const ProcessEnd&) = delete;
    ProcessEnd& operator=(const ProcessEnd&) = delete;

    // The event loop has ended with `status`: the end looks at the pools only after this (an
    // early return, before anything ran, ends as ever).
    void setStatus(int status) { status_ = status; }

    // Waits until the pools run pictures only; true when some still run.
    static bool waitUntilOnlyPicturesRun(const std::vector<QThreadPool*>& pools);

private:
    Pools pools_;
    std::optional<int> status_;
};

}  // namespace lumivid

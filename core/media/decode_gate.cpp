#include "core/media/decode_gate.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include <malloc.h>

namespace lumivid {

namespace {

// How often a job waiting for its turn looks at its stop: the stops are flags set from other
// threads with nothing to wake the gate, and a window closing should not wait on a picture
// that is not even being decoded yet.
constexpr std::chrono::milliseconds kGateStopLookMs{2};

}  // namespace

DecodeGate::Turn::Turn(Turn&& other) noexcept : gate_(std::exchange(other.gate_, nullptr)) {}

DecodeGate::Turn& DecodeGate::Turn::operator=(Turn&& other) noexcept {
    if (this != &other) {
        release();
        gate_ = std::exchange(other.gate_, nullptr);
    }
    return *this;
}

DecodeGate::Turn::~Turn() { release(); }

void DecodeGate::Turn::release() {
    if (gate_ != nullptr) std::exchange(gate_, nullptr)->giveBack();
}

DecodeGate::DecodeGate(int turns) : turns_(std::max(turns, 1)) {}

DecodeGate& DecodeGate::giantPictures() {
    static DecodeGate gate(1);
    return gate;
}

std::optional<DecodeGate::Turn> DecodeGate::take(const StopCheck& stopped) {
    const auto stopAsked = [&stopped] { return stopped && stopped(); };
    std::unique_lock guard(lock_);
    ++waiting_;
    while (holders_ >= turns_) {
        if (stopAsked()) break;
        changed_.wait_for(guard, kGateStopLookMs);
    }
    --waiting_;
    // A stop that came with the turn still wins: the job would only give it back unused.
    if (holders_ >= turns_ || stopAsked()) return std::nullopt;
    ++holders_;
    return Turn(this);
}

int DecodeGate::holders() const {
    std::lock_guard guard(lock_);
    return holders_;
}

int DecodeGate::waiting() const {
    std::lock_guard guard(lock_);
    return waiting_;
}

void DecodeGate::giveBack() {
    // The holder's full-size pictures are freed by now. The C library hands the largest back to
    // the system at once, but keeps pieces below its mapping threshold (an 8192 x 8192 picture's
    // colour planes and motion tables, 17 MB each) in its arenas, resident, for whichever thread
    // allocates next: after a few turns those arenas held a few hundred megabytes of nothing.
    malloc_trim(0);
    {
        std::lock_guard guard(lock_);
        --holders_;
    }
    changed_.notify_one();
}

}  // namespace lumivid

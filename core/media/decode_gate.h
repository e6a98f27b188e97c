#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

namespace lumivid {

// Turns at decoding, for decoders whose pictures are too large for two of them to be held at
// once: a giant movie's reference picture is 100 MB, so the thumbnails, skimming frames, Look
// previews and storyboard cards that want one each wait for the one before to end instead of
// all holding theirs together. A counting semaphore that a waiting job can leave when it is
// stopped, since the jobs are stopped from elsewhere (a closing window, the application's end)
// through a check, not a signal the gate could hear.
class DecodeGate {
public:
    using StopCheck = std::function<bool()>;

    // Held while a decoder of the gate's kind may hold pictures; its end gives the turn on.
    class Turn {
    public:
        Turn(Turn&& other) noexcept;
        Turn& operator=(Turn&& other) noexcept;
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;
        ~Turn();

    private:
        friend class DecodeGate;
        explicit Turn(DecodeGate* gate) : gate_(gate) {}
        void release();
        DecodeGate* gate_ = nullptr;
    };

    explicit DecodeGate(int turns = 1);
    DecodeGate(const DecodeGate&) = delete;
    DecodeGate& operator=(const DecodeGate&) = delete;

    // The gate every background decode of a giant movie goes through, made on first use.
    static DecodeGate& giantPictures();

    // Waits for a turn. None when `stopped` says so, before the wait or during it: the stop
    // is looked at every few milliseconds while the job waits.
    std::optional<Turn> take(const StopCheck& stopped = {});

    // For tests and the log: turns held now, and jobs waiting for one.
    int holders() const;
    int waiting() const;

private:
    void giveBack();

    const int turns_;
    mutable std::mutex lock_;
    std::condition_variable changed_;
    int holders_ = 0;
    int waiting_ = 0;
};

}  // namespace lumivid

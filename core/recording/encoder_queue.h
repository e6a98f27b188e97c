#pragma once

#include <QImage>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "core/common/error.h"
#include "core/media/movie_writer.h"

namespace lumivid {

// A movie writer on a thread of its own behind a short queue, so the capture never waits for
// the encoder: a picture that finds the queue full is dropped and counted, as a real-time
// encoder must. Sound is small and never dropped for a full picture queue.
class EncoderQueue {
public:
    // Pictures waiting for the encoder at most. Six 1080p frames are 50 MB; more would only
    // hide an encoder that cannot keep up, at the price of memory and latency.
    static constexpr std::size_t kPictureCapacity = 6;

    using ErrorHandler = std::function<void(const Error&)>;

    // What a picture that finds the queue full does: a live capture drops it; a feed that is
    // not real time (a scripted demo, a test) waits for room, so nothing is lost.
    enum class WhenFull { drop, wait };

    // Creates the file and starts the encoder thread. `onError` is called once, on the
    // encoder thread, when writing fails; everything after that is dropped.
    static Result<std::unique_ptr<EncoderQueue>> open(const std::filesystem::path& path,
                                                      const MovieWriterSettings& settings, ErrorHandler onError,
                                                      WhenFull whenFull = WhenFull::drop);

    // Stops the thread without finishing the file: what the fragments hold stays readable.
    ~EncoderQueue();
    EncoderQueue(const EncoderQueue&) = delete;
    EncoderQueue& operator=(const EncoderQueue&) = delete;

    // `movieSeconds` on the movie's own timeline; false when the picture was dropped (queue
    // full, writer broken or finished).
    bool pushPicture(QImage picture, double movieSeconds);
    // Samples in the writer's channel layout, continuing the sound written so far.
    void pushSound(std::vector<float> samples);

    // Writes what is queued, holds the last picture until `endSeconds` when given, completes
    // the file and ends the thread. Returns the first write error, if any.
    Status finish(std::optional<double> endSeconds);

    std::int64_t picturesWritten() const { return picturesWritten_.load(); }
    std::int64_t soundSamplesWritten() const { return soundSamplesWritten_.load(); }
    const MovieWriterSettings& settings() const { return settings_; }

private:
    struct Job {
        QImage picture;
        double movieSeconds = 0;
        std::vector<float> sound;
    };

    EncoderQueue(MovieWriter writer, ErrorHandler onError, WhenFull whenFull);
    void run(std::stop_token stop);
    void write(Job& job);

    MovieWriterSettings settings_;
    MovieWriter writer_;
    ErrorHandler onError_;
    WhenFull whenFull_;

    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::condition_variable room_;
    std::deque<Job> jobs_;
    std::size_t picturesQueued_ = 0;
    bool closing_ = false;          // no more jobs; drain and leave
    std::optional<Error> failure_;  // the first write error

    std::atomic<std::int64_t> picturesWritten_{0};
    std::atomic<std::int64_t> soundSamplesWritten_{0};
    std::jthread thread_;  // last: it starts after, and stops before, everything it uses
};

}  // namespace lumivid

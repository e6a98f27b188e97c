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
// the encoder: a picture that finds the queue full pushes out the oldest one waiting, which is
// dropped and counted, as a real-time encoder must. Sound is small and never dropped.
//
// A fragmented movie (a recording) reaches the disk by the clock, not by the encoder's pace:
// what the encoder has given out is written as a fragment at most kLongestFragmentWaitSeconds
// (kFirstSecondsFragmentWaitSeconds in the first seconds) after the fragment before it, whether pictures keep coming or not, so a recording ended any
// way (a kill, a crash) keeps all but about its last second.
class EncoderQueue {
public:
    // Pictures waiting for the encoder at most. Six 1080p frames are 50 MB; more would only
    // hide an encoder that cannot keep up, at the price of memory and latency: at 30 frames a
    // second a picture waits a fifth of a second at most.
    static constexpr std::size_t kPictureCapacity = 6;
    // The longest time between two fragments. A kill just before a fragment loses the time
    // since the one before, plus how old its newest frame was: the picture's wait in the queue
    // and its encoding, a few tenths of a second on a busy machine. A quarter of a second keeps
    // the sum well within the second a recording may lose, for four small indexes a second.
    static constexpr double kLongestFragmentWaitSeconds = 0.25;
    // The wait while the movie's first seconds are coded: a kill in the first second or two
    // would otherwise find less than a second of a recording that has run for more, on a busy
    // machine whose encoder lags by a few tenths. Ten small indexes a second, for two seconds.
    static constexpr double kFirstSecondsFragmentWaitSeconds = 0.1;
    static constexpr double kFirstSeconds = 2.0;

    using ErrorHandler = std::function<void(const Error&)>;

    // What a picture that finds the queue full does: a live capture drops the oldest waiting;
    // a feed that is not real time (a scripted demo, a test) waits for room, so nothing is lost.
    enum class WhenFull { drop, wait };

    struct Options {
        // Seconds on a clock that times the fragments: a steady clock when empty, a clock moved
        // by hand in a test.
        std::function<double()> clock;
        WhenFull whenFull = WhenFull::drop;
        // Called on the encoder thread with each picture's movie time as it goes to the
        // encoder: a test makes a slow encoder of it.
        std::function<void(double movieSeconds)> beforePicture;
    };

    // Creates the file and starts the encoder thread. `onError` is called once, on the
    // encoder thread, when writing fails; everything after that is dropped.
    static Result<std::unique_ptr<EncoderQueue>> open(const std::filesystem::path& path,
                                                      const MovieWriterSettings& settings, Options options,
                                                      ErrorHandler onError);

    // Stops the thread without finishing the file: what the fragments hold stays readable.
    ~EncoderQueue();
    EncoderQueue(const EncoderQueue&) = delete;
    EncoderQueue& operator=(const EncoderQueue&) = delete;

    // `movieSeconds` on the movie's own timeline; false when the writer is broken or
    // finished. A full queue drops its oldest picture for this one (counted in
    // picturesDropped()).
    bool pushPicture(QImage picture, double movieSeconds);
    // Samples in the writer's channel layout, continuing the sound written so far.
    void pushSound(std::vector<float> samples);

    // Writes what is queued, holds the last picture until `endSeconds` when given, completes
    // the file and ends the thread. Returns the first write error, if any.
    Status finish(std::optional<double> endSeconds);

    std::int64_t picturesWritten() const { return picturesWritten_.load(); }
    // Pictures pushed out of a full queue by newer ones.
    std::int64_t picturesDropped() const { return picturesDropped_.load(); }
    std::int64_t soundSamplesWritten() const { return soundSamplesWritten_.load(); }
    const MovieWriterSettings& settings() const { return settings_; }

private:
    struct Job {
        QImage picture;
        double movieSeconds = 0;
        std::vector<float> sound;
    };

    EncoderQueue(MovieWriter writer, Options options, ErrorHandler onError);
    void run(std::stop_token stop);
    void write(Job& job);
    // Writes the fragment when it is due now or would be overdue by the end of the next
    // picture, judged by how long the last one took.
    void writeFragmentWhenDue();
    // The longest time from one fragment to the next, by how far the movie has come.
    double fragmentWait() const;
    // Keeps the first error, drops what waits and tells the owner once.
    void fail(const Error& error);

    MovieWriterSettings settings_;
    MovieWriter writer_;
    Options options_;
    ErrorHandler onError_;

    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::condition_variable room_;
    std::deque<Job> jobs_;
    std::size_t picturesQueued_ = 0;
    bool closing_ = false;          // no more jobs; drain and leave
    std::optional<Error> failure_;  // the first write error

    // The encoder thread's own.
    double lastFragmentAt_ = 0;       // on the clock: when a fragment last reached the file
    std::int64_t fragmentsSeen_ = 0;  // the writer's count then, to notice the ones it began itself
    double lastPictureSeconds_ = 0;   // how long the last picture took to encode and write
    double newestMovieSeconds_ = 0;   // the movie time of the last picture written
    bool broken_ = false;             // a write failed: nothing more is written

    std::atomic<std::int64_t> picturesWritten_{0};
    std::atomic<std::int64_t> picturesDropped_{0};
    std::atomic<std::int64_t> soundSamplesWritten_{0};
    std::jthread thread_;  // last: it starts after, and stops before, everything it uses
};

}  // namespace lumivid

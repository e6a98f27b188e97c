#include "core/recording/encoder_queue.h"

#include "core/recording/picture_fit.h"

namespace lumivid {

Result<std::unique_ptr<EncoderQueue>> EncoderQueue::open(const std::filesystem::path& path,
                                                         const MovieWriterSettings& settings, ErrorHandler onError,
                                                         WhenFull whenFull) {
    auto writer = MovieWriter::create(path, settings);
    if (!writer) return writer.error();
    return std::unique_ptr<EncoderQueue>(new EncoderQueue(std::move(writer).value(), std::move(onError), whenFull));
}

EncoderQueue::EncoderQueue(MovieWriter writer, ErrorHandler onError, WhenFull whenFull)
    : settings_(writer.settings()),
      writer_(std::move(writer)),
      onError_(std::move(onError)),
      whenFull_(whenFull),
      thread_([this](std::stop_token stop) { run(stop); }) {}

EncoderQueue::~EncoderQueue() {
    {
        // A feeder waiting for room must not wait for a thread that is going away.
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    room_.notify_all();
    thread_.request_stop();
    if (thread_.joinable()) thread_.join();
}

bool EncoderQueue::pushPicture(QImage picture, double movieSeconds) {
    {
        std::unique_lock lock(mutex_);
        if (whenFull_ == WhenFull::wait) {
            room_.wait(lock, [this] { return closing_ || failure_ || picturesQueued_ < kPictureCapacity; });
        }
        if (closing_ || failure_ || picturesQueued_ >= kPictureCapacity) return false;
        jobs_.push_back(Job{std::move(picture), movieSeconds, {}});
        ++picturesQueued_;
    }
    wake_.notify_one();
    return true;
}

void EncoderQueue::pushSound(std::vector<float> samples) {
    if (samples.empty()) return;
    {
        std::lock_guard lock(mutex_);
        if (closing_ || failure_) return;
        jobs_.push_back(Job{QImage(), 0, std::move(samples)});
    }
    wake_.notify_one();
}

void EncoderQueue::run(std::stop_token stop) {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, stop, [this] { return !jobs_.empty() || closing_; });
            // Asked to stop: leave at once, the file keeps its finished fragments. Closing
            // (finish) drains first.
            if (stop.stop_requested() || jobs_.empty()) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
            if (!job.picture.isNull()) --picturesQueued_;
        }
        room_.notify_all();
        write(job);
    }
}

void EncoderQueue::write(Job& job) {
    Status written = success();
    if (!job.picture.isNull()) {
        // The fitted picture may share the job's pixels, which live until the job ends.
        const QImage fitted = fitPicture(job.picture, settings_.width, settings_.height);
        written = writer_.writeVideo(fitted, job.movieSeconds);
        if (written) ++picturesWritten_;
    } else {
        written = writer_.writeAudio(job.sound);
        if (written) soundSamplesWritten_ += static_cast<std::int64_t>(job.sound.size());
    }
    if (written) return;
    bool first = false;
    {
        std::lock_guard lock(mutex_);
        if (!failure_) {
            failure_ = written.error();
            first = true;
        }
        jobs_.clear();
        picturesQueued_ = 0;
    }
    room_.notify_all();
    if (first && onError_) onError_(written.error());
}

Status EncoderQueue::finish(std::optional<double> endSeconds) {
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    wake_.notify_one();
    room_.notify_all();
    if (thread_.joinable()) thread_.join();
    std::lock_guard lock(mutex_);
    if (failure_) return *failure_;
    if (endSeconds) {
        // The repeated picture lasts one frame, so it goes one frame before the end.
        const double lastStart = *endSeconds - 1.0 / settings_.fps;
        if (auto held = writer_.repeatLastVideo(lastStart); !held) {
            failure_ = held.error();
            return held.error();
        }
    }
    if (auto done = writer_.finish(); !done) {
        failure_ = done.error();
        return done.error();
    }
    return success();
}

}  // namespace lumivid

#include "core/recording/encoder_queue.h"

#include <algorithm>
#include <chrono>

#include "core/common/log.h"
#include "core/recording/picture_fit.h"

namespace lumivid {

Result<std::unique_ptr<EncoderQueue>> EncoderQueue::open(const std::filesystem::path& path,
                                                         const MovieWriterSettings& settings, Options options,
                                                         ErrorHandler onError) {
    if (!options.clock) {
        options.clock = [] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        };
    }
    auto writer = MovieWriter::create(path, settings);
    if (!writer) return writer.error();
    return std::unique_ptr<EncoderQueue>(
        new EncoderQueue(std::move(writer).value(), std::move(options), std::move(onError)));
}

EncoderQueue::EncoderQueue(MovieWriter writer, Options options, ErrorHandler onError)
    : settings_(writer.settings()),
      writer_(std::move(writer)),
      options_(std::move(options)),
      onError_(std::move(onError)),
      lastFragmentAt_(options_.clock()),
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
    bool firstDrop = false;
    {
        std::unique_lock lock(mutex_);
        if (options_.whenFull == WhenFull::wait) {
            room_.wait(lock, [this] { return closing_ || failure_ || picturesQueued_ < kPictureCapacity; });
        }
        if (closing_ || failure_) return false;
        if (picturesQueued_ >= kPictureCapacity) {
            // The oldest picture waiting makes room: what the encoder takes next is then never
            // older than the queue is long, however far behind the encoder is.
            const auto oldest =
                std::find_if(jobs_.begin(), jobs_.end(), [](const Job& job) { return !job.picture.isNull(); });
            jobs_.erase(oldest);
            --picturesQueued_;
            firstDrop = picturesDropped_.fetch_add(1) == 0;
        }
        jobs_.push_back(Job{std::move(picture), movieSeconds, {}});
        ++picturesQueued_;
    }
    if (firstDrop) {
        qCInfo(lcRecording) << "The encoder falls behind: the oldest pictures waiting for it are dropped (counted at "
                               "the stop)";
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
        bool taken = false;
        {
            std::unique_lock lock(mutex_);
            const auto ready = [this] { return !jobs_.empty() || closing_; };
            if (!broken_ && writer_.packetsAwaitingFragment() > 0) {
                // Coded frames wait for their fragment: it is written when due, even if nothing
                // more comes (a still screen sends no frames).
                const double left = lastFragmentAt_ + fragmentWait() - options_.clock();
                wake_.wait_for(lock, stop, std::chrono::duration<double>(std::max(left, 0.0)), ready);
            } else {
                wake_.wait(lock, stop, ready);
            }
            // Asked to stop: leave at once, the file keeps its finished fragments. Closing
            // (finish) drains first.
            if (stop.stop_requested()) return;
            if (!jobs_.empty()) {
                job = std::move(jobs_.front());
                jobs_.pop_front();
                if (!job.picture.isNull()) --picturesQueued_;
                taken = true;
            } else if (closing_) {
                return;
            }
        }
        if (taken) {
            room_.notify_all();
            write(job);
        }
        writeFragmentWhenDue();
    }
}

void EncoderQueue::write(Job& job) {
    Status written = success();
    if (!job.picture.isNull()) {
        const double startedAt = options_.clock();
        if (options_.beforePicture) options_.beforePicture(job.movieSeconds);
        // The fitted picture may share the job's pixels, which live until the job ends.
        const QImage fitted = fitPicture(job.picture, settings_.width, settings_.height);
        written = writer_.writeVideo(fitted, job.movieSeconds);
        lastPictureSeconds_ = options_.clock() - startedAt;
        if (written) {
            ++picturesWritten_;
            newestMovieSeconds_ = job.movieSeconds;
        }
    } else {
        written = writer_.writeAudio(job.sound);
        if (written) soundSamplesWritten_ += static_cast<std::int64_t>(job.sound.size());
    }
    if (!written) fail(written.error());
}

void EncoderQueue::writeFragmentWhenDue() {
    if (broken_) return;
    const double now = options_.clock();
    if (writer_.fragmentsWritten() != fragmentsSeen_) {
        // The writer wrote one of its own (a second of the movie) during the last write.
        fragmentsSeen_ = writer_.fragmentsWritten();
        lastFragmentAt_ = now;
    }
    if (writer_.packetsAwaitingFragment() == 0) return;
    // Not yet due, and the next picture (taking as long as the last) would still end in time.
    if (now + lastPictureSeconds_ < lastFragmentAt_ + fragmentWait()) return;
    if (auto written = writer_.writeFragment(); !written) {
        fail(written.error());
        return;
    }
    fragmentsSeen_ = writer_.fragmentsWritten();
    lastFragmentAt_ = now;
}

double EncoderQueue::fragmentWait() const {
    return newestMovieSeconds_ < kFirstSeconds ? kFirstSecondsFragmentWaitSeconds : kLongestFragmentWaitSeconds;
}

void EncoderQueue::fail(const Error& error) {
    broken_ = true;
    bool first = false;
    {
        std::lock_guard lock(mutex_);
        if (!failure_) {
            failure_ = error;
            first = true;
        }
        jobs_.clear();
        picturesQueued_ = 0;
    }
    room_.notify_all();
    if (first && onError_) onError_(error);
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

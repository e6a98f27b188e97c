#include "core/playback/speaker_output.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <limits>
#include <mutex>
#include <utility>
#include <vector>

#include <QAudioFormat>
#include <QAudioSink>
#include <QCoreApplication>
#include <QIODevice>
#include <QMediaDevices>
#include <QMetaObject>
#include <QObject>
#include <QTimer>

#include "core/common/log.h"
#include "core/common/thread_handover.h"
#include "core/composition/composition_sound.h"

namespace lumivid {

namespace {

// How often the played position is read from the device. A device reports it in steps (its
// period, tens of milliseconds), so between steps the time runs on the steady clock from the
// last step that put it ahead; a reading further behind than a device's largest step means the
// device fell behind (or stalled), and the time follows it there. The steady clock never runs
// more than that step past the last reading, so a stalled device stops the time.
constexpr int kSampleEveryMs = 4;
constexpr double kLargestStepSeconds = 0.1;
// The device's buffer: long enough that a busy machine does not starve it, short enough that
// a start after a seek is heard at once.
constexpr qint64 kBufferMicroseconds = 100'000;

double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Hands the composition's sound to the sink as it asks for it, converted to the device's sample
// format. Past the sound's end it gives silence, so the sink never runs dry.
class SoundFeed final : public QIODevice {
public:
    void setSound(CompositionSound* sound, QAudioFormat format) {
        sound_ = sound;
        format_ = format;
        reported_ = false;
    }

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return std::numeric_limits<int>::max() + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        const int frameBytes = format_.bytesPerFrame();
        if (frameBytes <= 0) return 0;
        const qint64 frames = maxSize / frameBytes;
        if (frames <= 0) return 0;
        const auto bytes = frames * frameBytes;
        std::vector<float> pcm;
        if (sound_) {
            auto read = sound_->read(frames);
            if (read) {
                pcm = std::move(*read);
            } else if (!reported_) {
                logError(lcPlayback(), "Reading the preview's sound", read.error());
                reported_ = true;
            }
        }
        pcm.resize(static_cast<std::size_t>(frames) * 2, 0.0f);
        if (format_.sampleFormat() == QAudioFormat::Float) {
            std::memcpy(data, pcm.data(), static_cast<std::size_t>(bytes));
        } else {
            auto* out = reinterpret_cast<std::int16_t*>(data);
            for (std::size_t i = 0; i < pcm.size(); ++i) {
                out[i] = static_cast<std::int16_t>(std::clamp(pcm[i], -1.0f, 1.0f) * 32767.0f);
            }
        }
        return bytes;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    CompositionSound* sound_ = nullptr;
    QAudioFormat format_;
    bool reported_ = false;
};

}  // namespace

struct SpeakerOutput::Clock {
    std::mutex lock;
    bool running = false;  // between start() and stop()
    bool silent = true;    // the composition has no sound
    bool failed = false;   // its sound or the device would not play
    bool moving = false;   // the device has played something since start()
    double startSeconds = 0;
    double anchorPlayed = 0;  // seconds played since start(), as the time runs on from anchorAt
    double anchorAt = 0;      // steady seconds
    double lastPlayed = 0;    // at the last reading
    std::uint64_t start = 0;  // which start() the readings belong to
    std::uint64_t composition = 0;
};

struct SpeakerOutput::Speaker {
    QAudioDevice device;
    QAudioFormat format;
    std::shared_ptr<Clock> clock;
    // In this order so each ends before what it reads: the sampler and the sink, then the feed,
    // then the sound the feed reads.
    std::optional<CompositionSound> sound;
    SoundFeed feed;
    std::unique_ptr<QAudioSink> sink;
    std::unique_ptr<QTimer> sampler;
    std::uint64_t start = 0;
    qint64 baselineMicroseconds = 0;

    Speaker(const QAudioDevice& outputDevice, std::shared_ptr<Clock> shared)
        : device(outputDevice), clock(std::move(shared)) {
        format.setSampleRate(CompositionSound::kSampleRate);
        format.setChannelCount(2);
        format.setSampleFormat(QAudioFormat::Float);
        if (!device.isFormatSupported(format)) format.setSampleFormat(QAudioFormat::Int16);
    }

    ~Speaker() { halt(); }

    void fail(const char* why) {
        qCWarning(lcPlayback) << "The preview plays without sound:" << why;
        std::lock_guard guard(clock->lock);
        clock->failed = true;
    }

    void load(std::shared_ptr<const ReelComposition> composition, std::uint64_t generation) {
        halt();
        feed.setSound(nullptr, format);
        sound.reset();
        if (!composition || !composition->hasAudio) return;
        auto opened = CompositionSound::open(*composition);
        if (!opened) {
            logError(lcPlayback(), "Opening the reel's sound for the preview", opened.error());
            std::lock_guard guard(clock->lock);
            if (clock->composition == generation) clock->failed = true;
            return;
        }
        sound.emplace(std::move(*opened));
        feed.setSound(&*sound, format);
        // Made now, not at the first play: connecting to the sound server takes a while, and
        // the time stands still until the sound is heard.
        makeSink();
    }

    void makeSink() {
        if (sink) return;
        sink = std::make_unique<QAudioSink>(device, format);
        sink->setBufferSize(static_cast<qsizetype>(format.bytesForDuration(kBufferMicroseconds)));
    }

    void play(double outputSeconds, std::uint64_t startNumber) {
        halt();
        if (!sound) return;
        start = startNumber;
        sound->seek(outputSeconds);
        makeSink();
        if (!feed.isOpen()) feed.open(QIODevice::ReadOnly);
        sink->start(&feed);
        if (sink->error() != QAudio::NoError) return fail("the sound device would not start");
        baselineMicroseconds = sink->processedUSecs();
        if (!sampler) {
            sampler = std::make_unique<QTimer>();
            sampler->setTimerType(Qt::PreciseTimer);
            sampler->callOnTimeout([this] { sample(); });
        }
        sampler->start(kSampleEveryMs);
    }

    void halt() {
        if (sampler) sampler->stop();
        if (sink) {
            sink->stop();
        }
    }

    void sample() {
        if (!sink) return;
        const QAudio::Error error = sink->error();
        if (error == QAudio::OpenError || error == QAudio::IOError || error == QAudio::FatalError) {
            halt();
            return fail("the sound device stopped");
        }
        // What has left the speaker: written to the device, less what it still holds.
        const qint64 written = sink->processedUSecs() - baselineMicroseconds;
        const qint64 held = format.durationForBytes(std::max<qsizetype>(sink->bufferSize() - sink->bytesFree(), 0));
        const double played = static_cast<double>(std::max<qint64>(written - held, 0)) / 1e6;
        const double now = steadySeconds();
        std::lock_guard guard(clock->lock);
        if (clock->start != start) return;
        clock->lastPlayed = played;
        if (!clock->moving && played <= 0) return;  // not heard yet: the time stands at the start
        const double expected = clock->anchorPlayed + (now - clock->anchorAt);
        if (!clock->moving || played > expected || played < expected - kLargestStepSeconds) {
            clock->moving = true;
            clock->anchorPlayed = played;
            clock->anchorAt = now;
        }
    }
};

std::unique_ptr<SpeakerOutput> SpeakerOutput::open() {
    if (!QCoreApplication::instance()) return nullptr;
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) return nullptr;
    return std::unique_ptr<SpeakerOutput>(new SpeakerOutput(device));
}

SpeakerOutput::SpeakerOutput(const QAudioDevice& device) : clock_(std::make_shared<Clock>()) {
    thread_.setObjectName(QStringLiteral("preview sound"));
    context_ = new QObject;
    context_->moveToThread(&thread_);
    thread_.start();
    // Made on the output's thread, so the sound feed the sink reads belongs to it.
    QMetaObject::invokeMethod(
        context_, [this, device] { speaker_ = std::make_unique<Speaker>(device, clock_); },
        Qt::BlockingQueuedConnection);
}

SpeakerOutput::~SpeakerOutput() {
    // The sink and its timer belong to the output's thread: they end there.
    handover::release(context_);
    QMetaObject::invokeMethod(
        context_,
        [this] {
            handover::acquire(context_);
            speaker_.reset();
        },
        Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
    delete context_;
}

template <typename Call>
void SpeakerOutput::post(Call call) {
    // Qt's queue orders the call after what this thread wrote, with locks the thread sanitizer
    // cannot see.
    handover::release(context_);
    QMetaObject::invokeMethod(
        context_,
        [this, call = std::move(call)]() mutable {
            handover::acquire(context_);
            call(*speaker_);
        },
        Qt::QueuedConnection);
}

void SpeakerOutput::setComposition(std::shared_ptr<const ReelComposition> composition) {
    std::uint64_t generation = 0;
    {
        std::lock_guard guard(clock_->lock);
        clock_->running = false;
        clock_->silent = !composition || !composition->hasAudio;
        clock_->failed = false;
        generation = ++clock_->composition;
        ++clock_->start;
    }
    post([composition = std::move(composition), generation](Speaker& speaker) mutable {
        speaker.load(std::move(composition), generation);
    });
}

void SpeakerOutput::start(double outputSeconds) {
    std::uint64_t number = 0;
    {
        std::lock_guard guard(clock_->lock);
        clock_->running = true;
        clock_->moving = false;
        clock_->startSeconds = outputSeconds;
        clock_->anchorPlayed = 0;
        clock_->lastPlayed = 0;
        number = ++clock_->start;
    }
    post([outputSeconds, number](Speaker& speaker) { speaker.play(outputSeconds, number); });
}

void SpeakerOutput::stop() {
    {
        std::lock_guard guard(clock_->lock);
        clock_->running = false;
        ++clock_->start;
    }
    post([](Speaker& speaker) { speaker.halt(); });
}

std::optional<double> SpeakerOutput::playedSeconds() const {
    std::lock_guard guard(clock_->lock);
    if (!clock_->running || clock_->silent || clock_->failed) return std::nullopt;
    if (!clock_->moving) return clock_->startSeconds;
    const double runOn = clock_->anchorPlayed + std::max(0.0, steadySeconds() - clock_->anchorAt);
    return clock_->startSeconds + std::min(runOn, clock_->lastPlayed + kLargestStepSeconds);
}

}  // namespace lumivid

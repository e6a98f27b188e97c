#include "core/playback/speaker_output.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <mutex>
#include <utility>
#include <vector>

#include <QAudioFormat>
#include <QAudioSink>
#include <QCoreApplication>
#include <QIODevice>
#include <QMediaDevices>
#include <QObject>
#include <QThread>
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

double speakerSteadySeconds() {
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

// The computer's sound device through Qt Multimedia.
class DeviceSink final : public SpeakerOutput::Sink {
public:
    explicit DeviceSink(const QAudioDevice& device) {
        format_.setSampleRate(CompositionSound::kSampleRate);
        format_.setChannelCount(2);
        format_.setSampleFormat(QAudioFormat::Float);
        if (!device.isFormatSupported(format_)) format_.setSampleFormat(QAudioFormat::Int16);
        sink_ = std::make_unique<QAudioSink>(device, format_);
        sink_->setBufferSize(static_cast<qsizetype>(format_.bytesForDuration(kBufferMicroseconds)));
    }

    QAudioFormat format() const override { return format_; }

    bool start(QIODevice* feed) override {
        sink_->start(feed);
        if (sink_->error() != QAudio::NoError) return false;
        baselineMicroseconds_ = sink_->processedUSecs();
        return true;
    }

    void stop() override { sink_->stop(); }

    qint64 playedMicroseconds() const override {
        const qint64 written = sink_->processedUSecs() - baselineMicroseconds_;
        const qint64 held =
            format_.durationForBytes(std::max<qsizetype>(sink_->bufferSize() - sink_->bytesFree(), 0));
        return std::max<qint64>(written - held, 0);
    }

    bool broken() const override {
        const QAudio::Error error = sink_->error();
        return error == QAudio::OpenError || error == QAudio::IOError || error == QAudio::FatalError;
    }

private:
    QAudioFormat format_;
    std::unique_ptr<QAudioSink> sink_;
    qint64 baselineMicroseconds_ = 0;
};

}  // namespace

struct SpeakerOutput::Clock {
    std::mutex lock;
    bool running = false;  // between start() and stop()
    bool silent = true;    // the composition has no sound
    bool failed = false;   // its sound or the device would not play
    bool begun = false;    // the sound was put in motion for this start(): its time speaks
    bool moving = false;   // the device has played something since then
    double startSeconds = 0;
    double requestedAt = 0;   // steady seconds at start()
    double joinedAfter = 0;   // seconds past startSeconds where the sound was put in motion
    double anchorPlayed = 0;  // seconds played since then, as the time runs on from anchorAt
    double anchorAt = 0;      // steady seconds
    double lastPlayed = 0;    // at the last reading
    std::uint64_t start = 0;  // which start() the readings belong to
    std::uint64_t composition = 0;
    bool ended = false;  // the output is gone: its caller's clock is not to be read again
};

struct SpeakerOutput::Speaker {
    SinkMaker makeSink;
    std::function<double()> steadySeconds;
    std::shared_ptr<Clock> clock;
    // In this order so each ends before what it reads: the sampler and the sink, then the feed,
    // then the sound the feed reads.
    std::optional<CompositionSound> sound;
    SoundFeed feed;
    std::unique_ptr<Sink> sink;
    std::unique_ptr<QTimer> sampler;
    std::uint64_t start = 0;
    std::uint64_t composition = 0;

    Speaker(SinkMaker maker, std::function<double()> clockSeconds, std::shared_ptr<Clock> shared)
        : makeSink(std::move(maker)), steadySeconds(std::move(clockSeconds)), clock(std::move(shared)) {}

    ~Speaker() { halt(); }

    void fail(const char* why) {
        qCWarning(lcPlayback) << "The preview plays without sound:" << why;
        std::lock_guard guard(clock->lock);
        // A failure of a composition since replaced says nothing about the new one.
        if (clock->composition == composition) clock->failed = true;
    }

    bool current(std::uint64_t generation) {
        std::lock_guard guard(clock->lock);
        return !clock->ended && clock->composition == generation;
    }

    void load(std::shared_ptr<const ReelComposition> reel, std::uint64_t generation) {
        halt();
        feed.setSound(nullptr, QAudioFormat());
        sound.reset();
        composition = generation;
        // A newer composition waits behind this one: its sound is read instead.
        if (!current(generation)) return;
        if (!reel || !reel->hasAudio) return;
        auto opened = CompositionSound::open(*reel);
        if (!opened) {
            logError(lcPlayback(), "Opening the reel's sound for the preview", opened.error());
            std::lock_guard guard(clock->lock);
            if (clock->composition == generation) clock->failed = true;
            return;
        }
        // Opened now, not at the first play: connecting to the sound server takes a while, and
        // the sound joins late by as long. The output may have ended while the sound opened:
        // then no device is opened for it.
        if (!current(generation) || !openSink()) return;
        sound.emplace(std::move(*opened));
        feed.setSound(&*sound, sink->format());
    }

    bool openSink() {
        if (!sink && makeSink) sink = makeSink();
        if (!sink) fail("the sound device would not open");
        return sink != nullptr;
    }

    void play(double outputSeconds, std::uint64_t number) {
        halt();
        double joinedAfter = 0;
        {
            std::lock_guard guard(clock->lock);
            // A newer start() or a stop() waits behind this one, or the output has ended.
            if (clock->ended || clock->start != number) return;
            if (!sound || !sink) return;  // silent, or failed (the clock knows which)
            // Where the steady clock the player keeps meanwhile has got to.
            joinedAfter = std::max(0.0, steadySeconds() - clock->requestedAt);
            // The time stands here from now until the device is heard.
            clock->begun = true;
            clock->joinedAfter = joinedAfter;
        }
        start = number;
        sound->seek(outputSeconds + joinedAfter);
        if (!feed.isOpen()) feed.open(QIODevice::ReadOnly);
        if (!sink->start(&feed)) return fail("the sound device would not start");
        if (!sampler) {
            sampler = std::make_unique<QTimer>();
            sampler->setTimerType(Qt::PreciseTimer);
            sampler->callOnTimeout([this] { sample(); });
        }
        sampler->start(kSampleEveryMs);
    }

    void halt() {
        if (sampler) sampler->stop();
        if (sink) sink->stop();
    }

    void sample() {
        if (!sink) return;
        if (sink->broken()) {
            halt();
            return fail("the sound device stopped");
        }
        const double played = static_cast<double>(sink->playedMicroseconds()) / 1e6;
        std::lock_guard guard(clock->lock);
        // Checked before the caller's clock is read: once the output has ended, that clock may
        // be gone with its caller.
        if (clock->ended || clock->start != start) return;
        const double now = steadySeconds();
        clock->lastPlayed = played;
        if (!clock->moving && played <= 0) return;  // not heard yet: the time stands where it joined
        const double expected = clock->anchorPlayed + (now - clock->anchorAt);
        if (!clock->moving || played > expected || played < expected - kLargestStepSeconds) {
            clock->moving = true;
            clock->anchorPlayed = played;
            clock->anchorAt = now;
        }
    }
};

struct SpeakerOutput::Side {
    QThread thread;
    QObject* context = nullptr;  // lives on the thread: queued calls run there
    std::unique_ptr<Speaker> speaker;

    Side() {
        thread.setObjectName(QStringLiteral("preview sound"));
        context = new handover::CallReceiver;
        context->moveToThread(&thread);
        thread.start();
    }
    // Once the thread has ended.
    ~Side() {
        thread.wait();
        // QThread's wait orders the thread's last writes before what follows, out of the thread
        // sanitizer's sight.
        handover::acquire(&thread);
        delete context;
    }
    Side(const Side&) = delete;
    Side& operator=(const Side&) = delete;
};

namespace {

// The threads of ended outputs, each closing its sink (a sound server takes up to half a second
// to close a stream) and then ending by itself. Whoever ended the output, the editor's main
// thread, never waits for that; the threads are let go once ended, and the ones still closing
// when the application ends are waited for then.
class ClosingSpeakers {
public:
    static ClosingSpeakers& shared() {
        static ClosingSpeakers closing;
        return closing;
    }

    ~ClosingSpeakers() { waitForAll(); }

    void add(std::unique_ptr<SpeakerOutput::Side> side) {
        std::vector<std::unique_ptr<SpeakerOutput::Side>> ended;
        {
            std::lock_guard guard(lock_);
            const auto done = std::stable_partition(closing_.begin(), closing_.end(),
                                                    [](const auto& each) { return !each->thread.isFinished(); });
            std::move(done, closing_.end(), std::back_inserter(ended));
            closing_.erase(done, closing_.end());
            closing_.push_back(std::move(side));
            if (!waitsAtTheEnd_ && QCoreApplication::instance()) {
                // Before the application object goes, while the sinks can still close.
                qAddPostRoutine([] { shared().waitForAll(); });
                waitsAtTheEnd_ = true;
            }
        }
        // Let go outside the lock: each waits for a thread that has already ended.
        ended.clear();
    }

    void waitForAll() {
        std::vector<std::unique_ptr<SpeakerOutput::Side>> closing;
        {
            std::lock_guard guard(lock_);
            closing.swap(closing_);
            // The application object runs its routines once; a later one is asked again.
            waitsAtTheEnd_ = false;
        }
        closing.clear();
    }

private:
    std::mutex lock_;
    std::vector<std::unique_ptr<SpeakerOutput::Side>> closing_;
    bool waitsAtTheEnd_ = false;
};

}  // namespace

void SpeakerOutput::waitForClosing() { ClosingSpeakers::shared().waitForAll(); }

std::unique_ptr<SpeakerOutput> SpeakerOutput::open() {
    if (!QCoreApplication::instance()) return nullptr;
    // Looking the device up reads the list the media backend keeps; opening it is what takes
    // long, and that happens on the output's thread.
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) return nullptr;
    return std::make_unique<SpeakerOutput>([device]() -> std::unique_ptr<Sink> {
        return std::make_unique<DeviceSink>(device);
    });
}

SpeakerOutput::SpeakerOutput(SinkMaker makeSink, std::function<double()> steadySeconds)
    : steadySeconds_(steadySeconds ? std::move(steadySeconds) : std::function<double()>(speakerSteadySeconds)),
      clock_(std::make_shared<Clock>()),
      side_(std::make_unique<Side>()) {
    // Made on the output's thread, so the sound feed the sink reads belongs to it; the calls
    // queued behind find it there.
    post([side = side_.get(), maker = std::move(makeSink), steady = steadySeconds_, clock = clock_]() mutable {
        side->speaker = std::make_unique<Speaker>(std::move(maker), std::move(steady), std::move(clock));
    });
}

SpeakerOutput::~SpeakerOutput() {
    {
        // The calls still queued find the output gone: none opens a device or starts one, and
        // nothing reads the caller's clock from here on (a sample under way finishes first).
        std::lock_guard guard(clock_->lock);
        clock_->ended = true;
        clock_->running = false;
        ++clock_->start;
        ++clock_->composition;
    }
    // The sink and its timer belong to the output's thread: they end there, after whatever is
    // queued before, and the thread's loop ends with them, while the caller goes on.
    post([side = side_.get()] {
        side->speaker.reset();
        handover::release(&side->thread);
        side->thread.quit();
    });
    ClosingSpeakers::shared().add(std::move(side_));
}

template <typename Call>
void SpeakerOutput::post(Call call) {
    // Made whole before it is handed over: Qt's queue orders the call after what this thread
    // wrote, with locks the thread sanitizer cannot see.
    auto* event = new handover::CallEventOf<Call>(std::move(call));
    handover::release(event);
    QCoreApplication::postEvent(side_->context, event);
}

void SpeakerOutput::setComposition(std::shared_ptr<const ReelComposition> composition) {
    std::uint64_t generation = 0;
    {
        std::lock_guard guard(clock_->lock);
        clock_->running = false;
        clock_->begun = false;
        clock_->silent = !composition || !composition->hasAudio;
        clock_->failed = false;
        generation = ++clock_->composition;
        ++clock_->start;
    }
    post([side = side_.get(), composition = std::move(composition), generation]() mutable {
        side->speaker->load(std::move(composition), generation);
    });
}

void SpeakerOutput::start(double outputSeconds) {
    std::uint64_t number = 0;
    {
        std::lock_guard guard(clock_->lock);
        clock_->running = true;
        clock_->begun = false;
        clock_->moving = false;
        clock_->startSeconds = outputSeconds;
        clock_->requestedAt = steadySeconds_();
        clock_->joinedAfter = 0;
        clock_->anchorPlayed = 0;
        clock_->lastPlayed = 0;
        number = ++clock_->start;
    }
    post([side = side_.get(), outputSeconds, number] { side->speaker->play(outputSeconds, number); });
}

void SpeakerOutput::stop() {
    {
        std::lock_guard guard(clock_->lock);
        clock_->running = false;
        clock_->begun = false;
        ++clock_->start;
    }
    post([side = side_.get()] { side->speaker->halt(); });
}

std::optional<double> SpeakerOutput::playedSeconds() const {
    std::lock_guard guard(clock_->lock);
    if (!clock_->running || clock_->silent || clock_->failed || !clock_->begun) return std::nullopt;
    const double joined = clock_->startSeconds + clock_->joinedAfter;
    if (!clock_->moving) return joined;
    const double runOn = clock_->anchorPlayed + std::max(0.0, steadySeconds_() - clock_->anchorAt);
    return joined + std::min(runOn, clock_->lastPlayed + kLargestStepSeconds);
}

}  // namespace lumivid

#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QAudioFormat>
#include <QtGlobal>

#include "core/playback/sound_output.h"

class QIODevice;
class QObject;

namespace lumivid {

// The computer's sound output through Qt Multimedia. The QAudioSink lives on a thread of this
// output's own with its own event loop, since a sink is driven by its thread's events and the
// caller's thread (the editor's) must not stall the sound, nor the sound the editor. It pulls
// the composition's sound as the device wants it; the played position is sampled on that thread
// every few milliseconds (written to the device minus what the device still holds) and the
// caller reads it, moved on by the steady clock since the sample.
//
// No call waits for the device: connecting to the sound server and starting a stream take
// hundreds of milliseconds on a busy desktop, and the caller is the editor's main thread. Every
// call is queued to the output's thread in order and returns at once. Until the sound is ready
// to go out (the device open, the composition's sound read), playedSeconds() says nothing and
// the player keeps time with its steady clock; a start() made meanwhile is applied once it is
// ready, joining at the time the steady clock has reached by then rather than where start()
// asked, so the pictures never jump back by the time the opening took.
class SpeakerOutput final : public SoundOutput {
public:
    // The device side, made, used and destroyed on the output's thread only. The computer's
    // sound device in the application; tests put a fake in its place.
    class Sink {
    public:
        virtual ~Sink() = default;
        // What the device takes: stereo at CompositionSound::kSampleRate, as floats or 16-bit.
        virtual QAudioFormat format() const = 0;
        // Begins pulling `feed` as the device wants sound; false when the device would not start.
        virtual bool start(QIODevice* feed) = 0;
        // Stops at once, dropping what the device holds.
        virtual void stop() = 0;
        // Microseconds of sound that left the speaker since start(): handed to the device, less
        // what the device still holds.
        virtual qint64 playedMicroseconds() const = 0;
        // The device stopped of itself (unplugged, lost, failed).
        virtual bool broken() const = 0;
    };
    // Makes the sink, on the output's thread; slow, as it opens the device. None when the
    // device cannot be opened: the output then stays silent and says so in the log.
    using SinkMaker = std::function<std::unique_ptr<Sink>()>;

    // None when there is no application object or the machine has no sound output device.
    static std::unique_ptr<SpeakerOutput> open();

    // Sound into whatever `makeSink` makes. `steadySeconds` is the clock the played position
    // runs on between the device's readings and that times a start() waiting for the device;
    // the system's steady clock when empty. Called from any thread.
    explicit SpeakerOutput(SinkMaker makeSink, std::function<double()> steadySeconds = {});
    // Returns at once: the sink ends on the output's thread after what is queued there (an
    // opening device finishes opening first), and the thread ends with it. From then on the
    // output's thread never reads `steadySeconds` nor starts a sink; a maker already opening a
    // device and the sink it made run on until they are done, so they hold what they use or
    // outlive waitForClosing().
    ~SpeakerOutput() override;
    SpeakerOutput(const SpeakerOutput&) = delete;
    SpeakerOutput& operator=(const SpeakerOutput&) = delete;

    void setComposition(std::shared_ptr<const ReelComposition> composition) override;
    void start(double outputSeconds) override;
    void stop() override;
    std::optional<double> playedSeconds() const override;

    // Waits until every output ended so far has closed its sink and its thread has ended. The
    // application does so as it ends, so no device is still closing when Qt goes; a test does
    // so before anything its sinks use goes.
    static void waitForClosing();

    struct Speaker;  // the sink and the sound, touched on the output's thread only
    struct Clock;    // what the two threads share, behind a lock
    struct Side;     // the output's thread and its speaker, kept until the sink has closed

private:
    template <typename Call>
    void post(Call call);

    std::function<double()> steadySeconds_;
    std::shared_ptr<Clock> clock_;
    // Handed to the closing outputs when this one ends: the queued calls reach it, never this.
    std::unique_ptr<Side> side_;
};

}  // namespace lumivid

#pragma once

#include <memory>
#include <optional>

#include <QAudioDevice>
#include <QThread>

#include "core/playback/sound_output.h"

class QObject;

namespace lumivid {

// The computer's sound output through Qt Multimedia. The QAudioSink lives on a thread of this
// output's own with its own event loop, since a sink is driven by its thread's events and the
// caller's thread (the editor's) must not stall the sound, nor the sound the editor. It pulls
// the composition's sound as the device wants it; the played position is sampled on that thread
// every few milliseconds (written to the device minus what the device still holds) and the
// caller reads it, moved on by the steady clock since the sample.
class SpeakerOutput final : public SoundOutput {
public:
    // None when there is no application object or the machine has no sound output device.
    static std::unique_ptr<SpeakerOutput> open();

    ~SpeakerOutput() override;
    SpeakerOutput(const SpeakerOutput&) = delete;
    SpeakerOutput& operator=(const SpeakerOutput&) = delete;

    void setComposition(std::shared_ptr<const ReelComposition> composition) override;
    void start(double outputSeconds) override;
    void stop() override;
    std::optional<double> playedSeconds() const override;

    struct Speaker;  // the sink and the sound, touched on the output's thread only
    struct Clock;    // what the two threads share, behind a lock

private:
    explicit SpeakerOutput(const QAudioDevice& device);
    template <typename Call>
    void post(Call call);

    QThread thread_;
    QObject* context_ = nullptr;  // lives on thread_: queued calls run there
    std::unique_ptr<Speaker> speaker_;
    std::shared_ptr<Clock> clock_;
};

}  // namespace lumivid

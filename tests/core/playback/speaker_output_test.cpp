#include "core/playback/speaker_output.h"

#include <gtest/gtest.h>

#include <QAudioDevice>
#include <QMediaDevices>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "core/composition/composition_sound.h"
#include "core/composition/reel_fixtures.h"
#include "support/wait_until.h"

namespace lumivid {
namespace {

using test::waitUntil;

using std::chrono::milliseconds;
using SteadyTime = std::chrono::steady_clock;

// How long a test waits for the output's thread: far more than any machine needs.
constexpr auto kSpeakerPatience = std::chrono::seconds(30);
// How long the fake device takes to open when the test never lets it open sooner.
constexpr auto kSlowOpen = std::chrono::seconds(5);

// A steady clock the test moves by hand; read on the output's thread too.
struct SpeakerHandClock {
    std::atomic<double> now{100.0};
    void advance(double seconds) { now.store(now.load() + seconds); }
};

// A sound device that opens when the test lets it (or by itself after `opensBySelfAfter`), and
// plays as far as the test says. Shared between the test and the sinks made on the output's
// thread.
struct SlowDevice {
    explicit SlowDevice(std::chrono::milliseconds selfOpen = kSlowOpen) : opensBySelfAfter(selfOpen) {}
    // An ended output closes its sink after it has gone: the sink reads the device until then.
    ~SlowDevice() { SpeakerOutput::waitForClosing(); }
    SlowDevice(const SlowDevice&) = delete;
    SlowDevice& operator=(const SlowDevice&) = delete;

    const std::chrono::milliseconds opensBySelfAfter;
    std::mutex lock;
    std::condition_variable changed;
    bool openAllowed = false;
    bool opening = false;
    int opened = 0;
    int ended = 0;
    int starts = 0;
    std::thread::id openedOn;
    std::thread::id endedOn;
    std::atomic<qint64> playedMicroseconds{0};

    void allowOpening() {
        std::lock_guard guard(lock);
        openAllowed = true;
        changed.notify_all();
    }

    bool waitFor(const std::function<bool()>& condition) {
        std::unique_lock guard(lock);
        return changed.wait_for(guard, kSpeakerPatience, condition);
    }

    template <typename Value>
    Value read(const Value& field) {
        std::lock_guard guard(lock);
        return field;
    }

    SpeakerOutput::SinkMaker maker();
};

class SlowSink final : public SpeakerOutput::Sink {
public:
    explicit SlowSink(SlowDevice& device) : device_(device) {
        std::unique_lock guard(device_.lock);
        device_.opening = true;
        device_.changed.notify_all();
        device_.changed.wait_for(guard, device_.opensBySelfAfter, [this] { return device_.openAllowed; });
        device_.opening = false;
        ++device_.opened;
        device_.openedOn = std::this_thread::get_id();
        device_.changed.notify_all();
    }
    ~SlowSink() override {
        std::lock_guard guard(device_.lock);
        ++device_.ended;
        device_.endedOn = std::this_thread::get_id();
        device_.changed.notify_all();
    }

    QAudioFormat format() const override {
        QAudioFormat format;
        format.setSampleRate(CompositionSound::kSampleRate);
        format.setChannelCount(2);
        format.setSampleFormat(QAudioFormat::Float);
        return format;
    }
    bool start(QIODevice*) override {
        std::lock_guard guard(device_.lock);
        ++device_.starts;
        device_.changed.notify_all();
        return true;
    }
    void stop() override {}
    qint64 playedMicroseconds() const override { return device_.playedMicroseconds.load(); }
    bool broken() const override { return false; }

private:
    SlowDevice& device_;
};

SpeakerOutput::SinkMaker SlowDevice::maker() {
    return [this]() -> std::unique_ptr<SpeakerOutput::Sink> { return std::make_unique<SlowSink>(*this); };
}

// What the editor does with the output while the device is still opening.
struct SpeakerCall {
    enum class Kind { start, stop, silence, advance } kind;
    double seconds = 0;  // where start() plays from, or how far the steady clock moves
};

SpeakerCall startAt(double seconds) { return {SpeakerCall::Kind::start, seconds}; }
SpeakerCall stopNow() { return {SpeakerCall::Kind::stop, 0}; }
SpeakerCall silentComposition() { return {SpeakerCall::Kind::silence, 0}; }
SpeakerCall clockMoves(double seconds) { return {SpeakerCall::Kind::advance, seconds}; }

// A 2 s counting recording with its tones.
class SpeakerOutputTest : public test::SharedReelTest<SpeakerOutputTest> {
public:
    static test::ReelSpec reelSpec() { return {.screen = {2.0, 30, true}, .camera = std::nullopt}; }

protected:
    static std::shared_ptr<const ReelComposition> compose(bool withSound) {
        auto composition = ReelComposition::build(*reel_, ProjectSettings{});
        EXPECT_TRUE(composition.ok());
        if (!withSound) {
            composition->sound.clear();
            composition->hasAudio = false;
        }
        return std::make_shared<const ReelComposition>(std::move(*composition));
    }

    std::unique_ptr<SpeakerOutput> makeOutput(SlowDevice& device) {
        return std::make_unique<SpeakerOutput>(device.maker(), [this] { return clock_.now.load(); });
    }

    void apply(SpeakerOutput& output, const SpeakerCall& call) {
        switch (call.kind) {
        case SpeakerCall::Kind::start: output.start(call.seconds); break;
        case SpeakerCall::Kind::stop: output.stop(); break;
        case SpeakerCall::Kind::silence: output.setComposition(compose(false)); break;
        case SpeakerCall::Kind::advance: clock_.advance(call.seconds); break;
        }
    }

    SpeakerHandClock clock_;
};

TEST_F(SpeakerOutputTest, EveryCallReturnsWhileTheDeviceIsStillOpening) {
    SlowDevice device;
    const auto composition = compose(true);
    SteadyTime::duration longest{};
    auto timed = [&](const std::function<void()>& call) {
        const auto began = SteadyTime::now();
        call();
        longest = std::max(longest, SteadyTime::now() - began);
    };

    std::unique_ptr<SpeakerOutput> output;
    timed([&] { output = makeOutput(device); });
    timed([&] { output->setComposition(composition); });
    ASSERT_TRUE(device.waitFor([&] { return device.opening; }));
    // The output's thread is inside the device's opening now.
    std::optional<double> heard;
    timed([&] { output->start(0.5); });
    timed([&] { heard = output->playedSeconds(); });
    timed([&] { output->stop(); });
    timed([&] { output->start(1.0); });
    timed([&] { output->setComposition(composition); });

    // Nothing waited for the device: it is still opening.
    EXPECT_EQ(device.read(device.opened), 0);
    EXPECT_LT(longest, std::chrono::duration_cast<SteadyTime::duration>(kSlowOpen) / 10);
    EXPECT_FALSE(heard) << "a device not yet open tells no time";

    device.allowOpening();
    output.reset();
    SpeakerOutput::waitForClosing();
    EXPECT_EQ(device.read(device.opened), 1);
}

struct RememberedCase {
    const char* name;
    std::vector<SpeakerCall> whileOpening;  // made while the device opens, at steady second 100
    // Where the time stands once the device is open and the sound put in motion; none when no
    // sound is to play.
    std::optional<double> joinsAt;
};

TEST_F(SpeakerOutputTest, AStartMadeWhileTheDeviceOpensPlaysOnceItIsOpen) {
    const std::vector<RememberedCase> cases = {
        {"a start", {startAt(0.5)}, 0.5},
        {"a start, the opening taking 0.75 s", {startAt(0.5), clockMoves(0.75)}, 1.25},
        {"a seek while opening: the newest start", {startAt(1.0), stopNow(), startAt(0.5), clockMoves(0.75)}, 1.25},
        {"a seek later on: timed from it", {startAt(0.5), clockMoves(0.25), startAt(0.2), clockMoves(0.5)}, 0.7},
        {"a start then a stop", {startAt(0.5), clockMoves(0.75), stopNow()}, std::nullopt},
        {"a composition without sound", {startAt(0.5), silentComposition(), startAt(0.5)}, std::nullopt},
    };
    for (const RememberedCase& c : cases) {
        SCOPED_TRACE(c.name);
        SlowDevice device;
        auto output = makeOutput(device);
        output->setComposition(compose(true));
        ASSERT_TRUE(device.waitFor([&] { return device.opening; }));
        for (const SpeakerCall& call : c.whileOpening) apply(*output, call);
        EXPECT_FALSE(output->playedSeconds()) << "the player's steady clock keeps the time meanwhile";

        device.allowOpening();
        if (c.joinsAt) {
            ASSERT_TRUE(device.waitFor([&] { return device.starts > 0; }));
            const auto heard = output->playedSeconds();
            ASSERT_TRUE(heard.has_value());
            EXPECT_NEAR(*heard, *c.joinsAt, 1e-9);
        }
        // Only a start still wanted reached the device, and nothing more once the output ended.
        output.reset();
        SpeakerOutput::waitForClosing();
        EXPECT_EQ(device.read(device.starts), c.joinsAt ? 1 : 0);
    }
}

TEST_F(SpeakerOutputTest, TheTimeStandsWhereTheSoundJoinedUntilTheDevicePlays) {
    SlowDevice device;
    device.allowOpening();
    auto output = makeOutput(device);
    output->setComposition(compose(true));
    output->start(0.5);
    ASSERT_TRUE(device.waitFor([&] { return device.starts == 1; }));
    EXPECT_EQ(output->playedSeconds(), 0.5);

    device.playedMicroseconds = 250'000;
    EXPECT_TRUE(waitUntil([&] { return output->playedSeconds() == 0.75; }));
    output->stop();
    EXPECT_FALSE(output->playedSeconds());
}

struct EndingCase {
    const char* name;
    bool playing;  // else the output ends while the device still opens
};

// Ending the output hands the sink's close to the output's thread and returns while the device
// is still opening or closing; the sink ends there, and from the moment the output has gone
// nothing reads the clock its caller gave it (a sampler running on would).
TEST_F(SpeakerOutputTest, EndingTheOutputReturnsAtOnceAndEndsTheSinkOnTheOutputsThread) {
    const std::vector<EndingCase> cases = {
        {"while the device opens", false},
        {"while it plays", true},
    };
    for (const EndingCase& c : cases) {
        SCOPED_TRACE(c.name);
        SlowDevice device;
        std::atomic<bool> ended{false};
        std::atomic<int> clockReadsAfterTheEnd{0};
        auto output = std::make_unique<SpeakerOutput>(device.maker(), [&] {
            if (ended.load()) ++clockReadsAfterTheEnd;
            return clock_.now.load();
        });
        output->setComposition(compose(true));
        output->start(0.5);
        ASSERT_TRUE(device.waitFor([&] { return device.opening; }));
        if (c.playing) {
            device.allowOpening();
            ASSERT_TRUE(device.waitFor([&] { return device.starts == 1; }));
            device.playedMicroseconds = 250'000;
            ASSERT_TRUE(waitUntil([&] { return output->playedSeconds() > 0.5; })) << "the sampler runs";
        }
        output.reset();
        ended = true;
        if (!c.playing) {
            EXPECT_EQ(device.read(device.opened), 0) << "ending waited for the device to open";
            device.allowOpening();
        }
        SpeakerOutput::waitForClosing();
        std::lock_guard guard(device.lock);
        EXPECT_EQ(device.opened, 1);
        EXPECT_EQ(device.ended, 1) << "the sink ends once the output has gone";
        EXPECT_EQ(device.endedOn, device.openedOn);
        EXPECT_NE(device.endedOn, std::this_thread::get_id());
        EXPECT_EQ(device.starts, c.playing ? 1 : 0) << "a start queued behind the opening is dropped";
        EXPECT_EQ(clockReadsAfterTheEnd.load(), 0);
    }
}

TEST_F(SpeakerOutputTest, ADeviceThatWouldNotOpenIsTriedAgainForTheNextComposition) {
    SlowDevice device;
    device.allowOpening();
    std::atomic<int> tries{0};
    const SpeakerOutput::SinkMaker makeSink = device.maker();
    auto output = std::make_unique<SpeakerOutput>(
        [&]() -> std::unique_ptr<SpeakerOutput::Sink> { return ++tries == 1 ? nullptr : makeSink(); },
        [this] { return clock_.now.load(); });
    output->setComposition(compose(true));
    output->start(0.5);
    ASSERT_TRUE(waitUntil([&] { return tries.load() == 1; }));

    output->setComposition(compose(true));
    output->start(0.5);
    ASSERT_TRUE(device.waitFor([&] { return device.starts == 1; }));
    EXPECT_EQ(output->playedSeconds(), 0.5);
    output.reset();
    // The maker counts into `tries`: it is asked nothing more once the sink has closed.
    SpeakerOutput::waitForClosing();
    EXPECT_EQ(tries.load(), 2);
}

TEST_F(SpeakerOutputTest, OpeningGivesNoneExactlyWhenTheMachineHasNoSoundOutput) {
    const bool hasDevice = !QMediaDevices::defaultAudioOutput().isNull();
    EXPECT_EQ(SpeakerOutput::open() != nullptr, hasDevice);
}

}  // namespace
}  // namespace lumivid

/*
 * Tests tempo changes on interleaved stereo floats at 48000 frames per second. A 440 tone is fed
 * in pieces, and its output length must scale by one over the rate while its pitch and the level
 * of each channel stay. Rates beyond one stage must split into chained factors. Rates that are
 * zero, negative, NaN or infinite are refused, and so are odd float counts and any process call
 * after finish.
 */
#include "core/media/sound_tempo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace lumivid {
namespace {

constexpr int kTempoRate = 48000;

// The right channel is half the left, so a swapped or mixed channel shows up in the levels. Two
// seconds give 96000 frames, which is 192000 floats.
std::vector<float> toneSeconds(double seconds) {
    const auto frames = static_cast<std::size_t>(seconds * kTempoRate);
    std::vector<float> pcm(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        const auto s = static_cast<float>(0.5 * std::sin(2 * M_PI * 440 * i / kTempoRate));
        pcm[2 * i] = s;
        pcm[2 * i + 1] = s / 2;
    }
    return pcm;
}

// Frequency of one channel over [from, to) frames, from its rising zero crossings.
double frequencyOf(const std::vector<float>& pcm, int channel, std::size_t from, std::size_t to) {
    // There is one rising crossing per cycle, so 48000 frames of a 440 tone count about 440
    // crossings, and that times the rate over the frame count gives 440.
    int crossings = 0;
    for (std::size_t i = from + 1; i < to; ++i) {
        if (pcm[2 * (i - 1) + channel] < 0 && pcm[2 * i + channel] >= 0) ++crossings;
    }
    return crossings * static_cast<double>(kTempoRate) / static_cast<double>(to - from);
}

double rmsOf(const std::vector<float>& pcm, int channel, std::size_t from, std::size_t to) {
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) sum += pcm[2 * i + channel] * pcm[2 * i + channel];
    return std::sqrt(sum / static_cast<double>(to - from));
}

TEST(SoundTempo, ChangesLengthButKeepsPitchAndLevel) {
    const double rates[] = {0.25, 0.5, 0.8, 1.0, 1.5, 2.0, 3.0, 4.0};
    const std::vector<float> input = toneSeconds(2.0);
    for (const double rate : rates) {
        SCOPED_TRACE(testing::Message() << "rate " << rate);
        auto tempo = SoundTempo::create(rate);
        ASSERT_TRUE(tempo.ok()) << tempo.error().message;
        std::vector<float> out;
        // Fed in uneven pieces, as a reader hands them over.
        for (std::size_t at = 0; at < input.size();) {
            // Each piece is 3000 floats, which is 1500 whole frames. The last piece is cut to
            // whatever remains.
            const std::size_t piece = std::min<std::size_t>(2 * 1500, input.size() - at);
            auto got = tempo->process(std::span<const float>(input).subspan(at, piece));
            ASSERT_TRUE(got.ok()) << got.error().message;
            out.insert(out.end(), got->begin(), got->end());
            at += piece;
        }
        auto rest = tempo->finish();
        ASSERT_TRUE(rest.ok()) << rest.error().message;
        out.insert(out.end(), rest->begin(), rest->end());

        const auto frames = static_cast<double>(out.size() / 2);
        // The output length is the input length over the rate: at 2 the 96000 frames become 48000,
        // and at 0.25 they become 384000.
        EXPECT_EQ(frames, std::round(2.0 * kTempoRate / rate));
        // Only the middle 60% of the output is measured, away from the start and the tail that
        // finish flushes.
        const auto from = static_cast<std::size_t>(frames * 0.2);
        const auto to = static_cast<std::size_t>(frames * 0.8);
        EXPECT_NEAR(frequencyOf(out, 0, from, to), 440.0, 6.0);
        EXPECT_NEAR(rmsOf(out, 0, from, to), 0.5 / std::sqrt(2.0), 0.05);
        EXPECT_NEAR(rmsOf(out, 1, from, to), 0.25 / std::sqrt(2.0), 0.03);
    }
}

struct StageCase {
    double rate;
    std::vector<double> stages;
};

TEST(SoundTempo, RatesBeyondOneStageAreChained) {
    const StageCase cases[] = {
        {1.0, {1.0}},      {2.0, {2.0}},       {0.5, {0.5}},           {1.0005, {1.0005}},
        {3.0, {2.0, 1.5}}, {0.25, {0.5, 0.5}}, {8.0, {2.0, 2.0, 2.0}}, {0.3, {0.5, 0.6}},
    };
    for (const auto& c : cases) {
        // In these cases each factor lies between 0.5 and 2, and the factors multiply back to the
        // rate: 3 gives 2 then 1.5, and 0.3 gives 0.5 then 0.6.
        const auto stages = SoundTempo::stagesFor(c.rate);
        ASSERT_EQ(stages.size(), c.stages.size()) << c.rate;
        for (std::size_t i = 0; i < stages.size(); ++i) EXPECT_NEAR(stages[i], c.stages[i], 1e-12) << c.rate;
    }
}

TEST(SoundTempo, RefusesWhatItCannotDo) {
    const double badRates[] = {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(),
                               std::numeric_limits<double>::infinity()};
    for (const double rate : badRates) {
        EXPECT_FALSE(SoundTempo::create(rate).ok()) << rate;
    }
    auto tempo = SoundTempo::create(1.5);
    ASSERT_TRUE(tempo.ok());
    // Three floats end halfway through a stereo frame, so process must reject them.
    const std::vector<float> odd(3, 0.0f);
    EXPECT_FALSE(tempo->process(odd).ok());
    ASSERT_TRUE(tempo->finish().ok());
    const std::vector<float> even(4, 0.0f);
    // After finish, even two whole frames must be refused, and the error message must name the
    // finished state.
    const auto late = tempo->process(even);
    ASSERT_FALSE(late.ok());
    EXPECT_NE(late.error().message.find("finished"), std::string::npos);
}

}  // namespace
}  // namespace lumivid

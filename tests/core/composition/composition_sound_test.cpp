/*
 * Tests that a composed reel's sound lands where the composition's map places each piece. The reel
 * is a 4 s recording in which each source second plays its own tone. Each test builds a
 * ReelComposition from project settings (cuts and speed segments) and opens a CompositionSound on
 * it. It then reads interleaved stereo at 48 kHz, two floats per frame, and checks which tone is
 * heard, either with dominantSecond or by comparing sample for sample. The tests also cover total
 * length, chunked reads, seeks, clamping and a reel with no sound.
 */
#include "core/composition/composition_sound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "reel_fixtures.h"
#include "support/temp_dir.h"

namespace lumivid {
namespace {

// A 4 s recording whose second k sounds a tone of its own.
class CompositionSoundTest : public test::SharedReelTest<CompositionSoundTest> {
public:
    // One shared reel of 4 s at 30 fps with its sound track and no camera movie.
    static test::ReelSpec reelSpec() { return {.screen = {4.0, 30, true}, .camera = std::nullopt}; }
};

// A span of output seconds, paired with the source second whose tone should fill it.
struct Stretch {
    double outputStart;
    double outputEnd;
    int second;  // whose tone sounds there
};

// One settings edit and the stretches expected after it, listed in output order.
struct SoundCase {
    const char* name;
    std::function<void(ProjectSettings&)> edit;
    std::vector<Stretch> heard;
};

// Appends a speed segment over source seconds start to end with a fresh random id, so repeated
// calls never share an id.
void addSpeed(ProjectSettings& s, double start, double end, double rate) {
    s.speeds.push_back(SpeedSegment{Uuid::random(), start, end, rate});
}

// Each expected stretch follows from the rate. At rate 2 over source 1–3 s, source second 1 plays
// at output 1–1.5 and second 2 at 1.5–2, and second 3 then starts at 2. At 0.25 over source 0–1,
// second 0 fills output 0–4 and every later second shifts by 3 s. At 1.0005 over the whole reel,
// boundary k moves to k / 1.0005.
const SoundCase kSoundCases[] = {
    {"unedited", [](ProjectSettings&) {}, {{0, 1, 0}, {1, 2, 1}, {2, 3, 2}, {3, 4, 3}}},
    {"a cut",
     [](ProjectSettings& s) {
         // Cutting source 1–2 s drops second 1, so second 2 follows second 0 directly at output 1.
         s.cuts.push_back(CutSegment{Uuid::random(), 1.0, 2.0});
     },
     {{0, 1, 0}, {1, 2, 2}, {2, 3, 3}}},
    {"twice as fast in the middle",
     [](ProjectSettings& s) { addSpeed(s, 1, 3, 2.0); },
     {{0, 1, 0}, {1, 1.5, 1}, {1.5, 2, 2}, {2, 3, 3}}},
    {"a quarter speed, through two stretch stages",
     [](ProjectSettings& s) { addSpeed(s, 0, 1, 0.25); },
     {{0, 4, 0}, {4, 5, 1}, {5, 6, 2}, {6, 7, 3}}},
    {"three times as fast, through two stretch stages",
     [](ProjectSettings& s) { addSpeed(s, 0, 3, 3.0); },
     {{0, 1.0 / 3, 0}, {1.0 / 3, 2.0 / 3, 1}, {2.0 / 3, 1, 2}, {1, 2, 3}}},
    {"a rate a listener cannot tell from 1",
     [](ProjectSettings& s) { addSpeed(s, 0, 4, 1.0005); },
     {{0, 1 / 1.0005, 0}, {1 / 1.0005, 2 / 1.0005, 1}, {2 / 1.0005, 3 / 1.0005, 2}, {3 / 1.0005, 4 / 1.0005, 3}}},
};

// Turns output seconds into frame indices with sampleAt, doubles them for the two interleaved
// channels, and caps the end at the buffer's size.
std::span<const float> window(const std::vector<float>& pcm, double from, double to) {
    const auto a = static_cast<std::size_t>(CompositionSound::sampleAt(from)) * 2;
    const auto b = static_cast<std::size_t>(CompositionSound::sampleAt(to)) * 2;
    return std::span<const float>(pcm).subspan(a, std::min(b, pcm.size()) - a);
}

TEST_F(CompositionSoundTest, EachPieceSoundsInOrderForExactlyItsLengthOnTheMap) {
    for (const auto& c : kSoundCases) {
        ProjectSettings settings;
        c.edit(settings);
        auto composition = ReelComposition::build(*reel_, settings);
        ASSERT_TRUE(composition.ok()) << c.name;
        auto sound = CompositionSound::open(*composition);
        ASSERT_TRUE(sound.ok()) << c.name;
        const std::int64_t total = sound->totalFrames();
        // The sound's length is the map's duration in whole frames; unedited, 4 s gives 192000.
        EXPECT_EQ(total, std::llround(composition->map.compDuration() * 48000)) << c.name;
        auto pcm = sound->read(total);
        ASSERT_TRUE(pcm.ok()) << c.name;
        // Two floats per frame, left then right.
        ASSERT_EQ(pcm->size(), static_cast<std::size_t>(total) * 2) << c.name;
        // Each stretch is heard from just after its start to just before its end: the
        // boundaries sit where the map puts them, to a few hundredths of a second.
        for (const auto& h : c.heard) {
            // The probes sit 0.04 s in from each edge and last 0.05 s. The quarter-length limits
            // only take over for stretches shorter than 0.2 s, keeping both probes inside the
            // stretch.
            const double edge = std::min(0.04, (h.outputEnd - h.outputStart) / 4);
            const double span = std::min(0.05, (h.outputEnd - h.outputStart) / 4);
            // Four candidate tones, one for each second of the reel; -1 would mean the probe was
            // silent.
            EXPECT_EQ(test::dominantSecond(window(*pcm, h.outputStart + edge, h.outputStart + edge + span), 4),
                      h.second)
                << c.name << ", start of " << h.outputStart;
            EXPECT_EQ(test::dominantSecond(window(*pcm, h.outputEnd - edge - span, h.outputEnd - edge), 4), h.second)
                << c.name << ", end of " << h.outputStart;
        }
    }
}

// Reads one composition whole and, through a second instance, in pieces, then expects the two
// results to be identical.
TEST_F(CompositionSoundTest, ReadingInPiecesGivesTheSameSound) {
    ProjectSettings settings;
    // A 1.5× piece and a cut give the read several piece boundaries to cross mid-chunk.
    addSpeed(settings, 1, 2, 1.5);
    settings.cuts.push_back(CutSegment{Uuid::random(), 2.5, 3.0});
    auto composition = ReelComposition::build(*reel_, settings);
    ASSERT_TRUE(composition.ok());
    auto whole = CompositionSound::open(*composition);
    auto parts = CompositionSound::open(*composition);
    ASSERT_TRUE(whole.ok() && parts.ok());
    auto expected = whole->read(whole->totalFrames());
    ASSERT_TRUE(expected.ok());
    std::vector<float> joined;
    // Each read advances position, so the loop ends exactly at totalFrames.
    while (parts->position() < parts->totalFrames()) {
        // Chunks of 777 frames, with the last one shortened to whatever remains.
        auto chunk = parts->read(std::min<std::int64_t>(777, parts->totalFrames() - parts->position()));
        ASSERT_TRUE(chunk.ok());
        joined.insert(joined.end(), chunk->begin(), chunk->end());
    }
    EXPECT_EQ(joined, *expected);
    // Past the end there is only silence.
    auto after = parts->read(100);
    ASSERT_TRUE(after.ok());
    EXPECT_EQ(*after, std::vector<float>(200, 0.0f));
}

// The loudness of 10 ms blocks, to compare sound that should be heard alike.
std::vector<double> loudness(std::span<const float> stereo) {
    // RMS per block of 480 frames, which is 10 ms at 48 kHz, taken over both channels; a trailing
    // partial block is dropped.
    std::vector<double> blocks;
    constexpr std::size_t kBlock = 480 * 2;
    for (std::size_t at = 0; at + kBlock <= stereo.size(); at += kBlock) {
        double sum = 0;
        for (std::size_t i = at; i < at + kBlock; ++i) sum += stereo[i] * stereo[i];
        blocks.push_back(std::sqrt(sum / kBlock));
    }
    return blocks;
}

// For each case, a seek followed by a read of up to 0.3 s must match the same window of an
// uninterrupted read from the start.
TEST_F(CompositionSoundTest, ASeekGivesWhatARunFromTheStartGivesThere) {
    struct SeekCase {
        const char* name;
        std::function<void(ProjectSettings&)> edit;
        double at;   // output seconds
        bool exact;  // sample for sample (to the decoder's noise), else heard alike
    };
    const auto none = [](ProjectSettings&) {};
    const auto cut = [](ProjectSettings& s) { s.cuts.push_back(CutSegment{Uuid::random(), 1.0, 2.0}); };
    const auto twice = [](ProjectSettings& s) { addSpeed(s, 1, 3, 2.0); };
    const auto thrice = [](ProjectSettings& s) { addSpeed(s, 0, 3, 3.0); };
    const auto slow = [](ProjectSettings& s) { addSpeed(s, 0, 1, 0.25); };
    const SeekCase cases[] = {
        {"the start", none, 0.0, true},
        {"inside an unedited reel", none, 1.37, true},
        {"on a sample of a second's edge", none, 2.0, true},
        {"just before a cut", cut, 0.999, true},
        {"on a cut", cut, 1.0, true},
        {"just after a cut", cut, 1.02, true},
        {"the last moment", cut, 2.99, true},
        {"just before a speed change", twice, 0.98, true},
        {"on a speed change", twice, 1.0, true},
        {"inside the faster piece", twice, 1.6, true},
        {"just after the faster piece", twice, 2.01, true},
        {"near the start of a quarter speed piece", slow, 0.3, true},
        {"inside a quarter speed piece", slow, 3.5, true},
        {"after a quarter speed piece", slow, 5.2, true},
        {"more than two seconds of source into a stretch", thrice, 0.9, false},
        {"after a long stretch", thrice, 1.5, true},
    };
    constexpr double kHeardSeconds = 0.3;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectSettings settings;
        c.edit(settings);
        auto composition = ReelComposition::build(*reel_, settings);
        ASSERT_TRUE(composition.ok());
        auto run = CompositionSound::open(*composition);
        auto sought = CompositionSound::open(*composition);
        ASSERT_TRUE(run.ok() && sought.ok());
        auto whole = run->read(run->totalFrames());
        ASSERT_TRUE(whole.ok());

        sought->seek(c.at);
        // A seek lands on the frame that sampleAt gives for that time.
        EXPECT_EQ(sought->position(), CompositionSound::sampleAt(c.at));
        // Near the end the read is shortened to the frames left, so the expected window shrinks
        // with it.
        const std::int64_t count = std::min<std::int64_t>(CompositionSound::sampleAt(kHeardSeconds),
                                                          sought->totalFrames() - sought->position());
        auto heard = sought->read(count);
        ASSERT_TRUE(heard.ok());
        // The expected window is cut from the full run at the same output time and spans the same
        // number of frames.
        const auto expected = window(*whole, c.at, c.at + static_cast<double>(count) / 48000);
        ASSERT_EQ(heard->size(), expected.size());
        if (c.exact) {
            float worst = 0;
            for (std::size_t i = 0; i < expected.size(); ++i)
                worst = std::max(worst, std::abs((*heard)[i] - expected[i]));
            // The decoder restarted elsewhere lands within a few ten-thousandths of the
            // continuous run (below -60 dB), not always on the very bits.
            EXPECT_LE(worst, 1e-3f);
        } else {
            const auto a = loudness(*heard);
            const auto b = loudness(expected);
            // A 15% relative margin plus 0.01 absolute, so nearly silent blocks do not fail on a
            // tiny difference.
            for (std::size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], 0.15 * b[i] + 0.01) << "block " << i;
            // Beyond loudness, the same source second's tone must dominate both reads.
            EXPECT_EQ(test::dominantSecond(*heard, 4), test::dominantSecond(expected, 4));
        }
    }
}

// Seeks before the start or to NaN clamp to frame 0, and seeks past the end clamp to totalFrames.
TEST_F(CompositionSoundTest, SeeksOutsideTheSoundAreClamped) {
    auto composition = ReelComposition::build(*reel_, {});
    ASSERT_TRUE(composition.ok());
    auto sound = CompositionSound::open(*composition);
    ASSERT_TRUE(sound.ok());
    sound->seek(-3);
    EXPECT_EQ(sound->position(), 0);
    sound->seek(std::nan(""));
    EXPECT_EQ(sound->position(), 0);
    sound->seek(99);
    EXPECT_EQ(sound->position(), sound->totalFrames());
    auto after = sound->read(10);
    ASSERT_TRUE(after.ok());
    // At the end, a read of 10 frames yields 20 zeros rather than an error.
    EXPECT_EQ(*after, std::vector<float>(20, 0.0f));
    // And back again: the start sounds as it did.
    sound->seek(0);
    auto again = sound->read(4800);
    auto fresh = CompositionSound::open(*composition);
    ASSERT_TRUE(again.ok() && fresh.ok());
    // After seeking back to 0, the first 4800 frames equal those of a freshly opened sound, so
    // nothing from the earlier reads lingers.
    EXPECT_EQ(*again, *fresh->read(4800));
}

// A 1 s reel written without sound.
TEST_F(CompositionSoundTest, NoSoundReadsAsSilenceOfTheRightLength) {
    test::TempDir dir;
    test::ReelSpec spec;
    spec.screen = {1.0, 30, false};
    auto project = test::makeReel(dir / "reel", spec);
    ASSERT_TRUE(project.has_value());
    auto composition = ReelComposition::build(*project, {});
    ASSERT_TRUE(composition.ok());
    // The composition reports no audio, yet the sound still opens.
    EXPECT_FALSE(composition->hasAudio);
    auto sound = CompositionSound::open(*composition);
    ASSERT_TRUE(sound.ok());
    // Silence lasts the reel's full length: 1 s is 48000 frames.
    EXPECT_EQ(sound->totalFrames(), 48000);
    auto pcm = sound->read(480);
    ASSERT_TRUE(pcm.ok());
    // 480 frames give 960 zero floats.
    EXPECT_EQ(*pcm, std::vector<float>(960, 0.0f));
}

}  // namespace
}  // namespace lumivid

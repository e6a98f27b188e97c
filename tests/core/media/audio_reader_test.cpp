#include "core/media/audio_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/media_tools.h"
#include "support/temp_dir.h"

namespace lumivid {
namespace {

constexpr int kRate = AudioReader::kSampleRate;

// Two seconds: silence, then from 1 s on a 440 Hz tone, 0.5 loud on the left and 0.25 on the
// right (or 0.5 on the single channel of a mono file).
std::string onsetSource(int sampleRate, int channels) {
    const std::string tone = "if(gte(t,1),%1*sin(2*PI*440*t),0)";
    auto at = [&](const char* level) {
        std::string expression = tone;
        expression.replace(expression.find("%1"), 2, level);
        return expression;
    };
    const std::string exprs = channels == 1 ? at("0.5") : at("0.5") + "|" + at("0.25");
    return "aevalsrc=exprs='" + exprs + "':s=" + std::to_string(sampleRate) + ":d=2";
}

struct SoundCase {
    const char* name;
    const char* file;
    int sampleRate;
    int channels;
    std::vector<std::string> codec;
    int onsetToleranceFrames;  // lossy coding and resampling smear the onset a little
};

const SoundCase kCases[] = {
    {"pcm 48 kHz stereo", "pcm48.mov", 48000, 2, {"-c:a", "pcm_s16le"}, 2},
    {"aac 48 kHz stereo", "aac48.m4a", 48000, 2, {"-c:a", "aac", "-b:a", "192k"}, 200},
    {"pcm 44.1 kHz stereo", "pcm44.mov", 44100, 2, {"-c:a", "pcm_s16le"}, 8},
    {"pcm 44.1 kHz mono", "mono44.mov", 44100, 1, {"-c:a", "pcm_s16le"}, 8},
};

class AudioReaderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = std::make_unique<test::TempDir>();
        for (const auto& c : kCases) {
            std::vector<std::string> args{"-f", "lavfi", "-i", onsetSource(c.sampleRate, c.channels)};
            args.insert(args.end(), c.codec.begin(), c.codec.end());
            args.push_back((*dir_ / c.file).string());
            ASSERT_TRUE(test::runFfmpeg(args)) << c.name;
        }
    }
    static void TearDownTestSuite() { dir_.reset(); }
    static std::filesystem::path pathOf(const SoundCase& c) { return *dir_ / c.file; }
    static std::unique_ptr<test::TempDir> dir_;
};

std::unique_ptr<test::TempDir> AudioReaderTest::dir_;

// Index of the first stereo frame where either side is clearly sounding, or -1.
long onsetOf(const std::vector<float>& pcm) {
    for (std::size_t i = 0; i + 1 < pcm.size(); i += 2) {
        if (std::abs(pcm[i]) > 0.05f || std::abs(pcm[i + 1]) > 0.05f) {
            return static_cast<long>(i / 2);
        }
    }
    return -1;
}

double rms(const std::vector<float>& pcm, int channel, std::size_t fromFrame, std::size_t toFrame) {
    double sum = 0;
    for (std::size_t i = fromFrame; i < toFrame; ++i) {
        const double s = pcm[2 * i + static_cast<std::size_t>(channel)];
        sum += s * s;
    }
    return std::sqrt(sum / static_cast<double>(toFrame - fromFrame));
}

TEST_F(AudioReaderTest, ReadsAStretchAtTheRightPlaceInEveryFormat) {
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        auto pcm = readAudioPcm(pathOf(c), 0.5, 1.0);
        ASSERT_TRUE(pcm.ok()) << pcm.error().message;
        ASSERT_EQ(pcm->size(), 2u * kRate);
        EXPECT_NEAR(onsetOf(*pcm), kRate / 2, c.onsetToleranceFrames);
        // Sine RMS is amplitude / sqrt(2); mono reaches both sides at full level.
        const double right = c.channels == 1 ? 0.5 : 0.25;
        EXPECT_NEAR(rms(*pcm, 0, 30000, 48000), 0.5 / std::sqrt(2.0), 0.02);
        EXPECT_NEAR(rms(*pcm, 1, 30000, 48000), right / std::sqrt(2.0), 0.02);
    }
}

TEST_F(AudioReaderTest, PiecewiseReadsEqualOneRead) {
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        auto whole = readAudioPcm(pathOf(c), 0.5, 1.0);
        ASSERT_TRUE(whole.ok());
        auto reader = AudioReader::open(pathOf(c));
        ASSERT_TRUE(reader.ok()) << reader.error().message;
        ASSERT_TRUE(reader->seek(0.5).ok());
        std::vector<float> pieces;
        for (const int frames : {1000, 11000, 24000, 1, 11999}) {
            auto piece = reader->read(frames);
            ASSERT_TRUE(piece.ok()) << piece.error().message;
            ASSERT_EQ(piece->size(), 2u * frames);
            pieces.insert(pieces.end(), piece->begin(), piece->end());
        }
        EXPECT_EQ(pieces, *whole);
    }
}

TEST_F(AudioReaderTest, SeeksBackAndAroundTheEdges) {
    const SoundCase& pcm = kCases[0];  // lossless, so positions are exact
    auto reader = AudioReader::open(pathOf(pcm));
    ASSERT_TRUE(reader.ok());
    EXPECT_NEAR(reader->durationSeconds(), 2.0, 0.01);

    const struct {
        const char* name;
        double start;
        double seconds;
        long onset;  // -1: silence throughout
    } reads[] = {
        {"late", 1.5, 0.2, 0},
        {"back into silence", 0.2, 0.5, -1},
        {"back across the onset", 0.9, 0.2, kRate / 10},
        {"before the movie", -0.5, 2.0, kRate * 3 / 2},
        {"past the end", 1.9, 0.5, 0},
    };
    for (const auto& r : reads) {
        SCOPED_TRACE(r.name);
        ASSERT_TRUE(reader->seek(r.start).ok());
        auto got = reader->read(std::lround(r.seconds * kRate));
        ASSERT_TRUE(got.ok()) << got.error().message;
        ASSERT_EQ(got->size(), 2u * std::lround(r.seconds * kRate));
        EXPECT_NEAR(onsetOf(*got), r.onset, 2);
        auto fresh = readAudioPcm(pathOf(pcm), r.start, r.seconds);
        ASSERT_TRUE(fresh.ok());
        EXPECT_EQ(*got, *fresh) << "a reused reader reads what a fresh one does";
    }
    // Past the end only silence is left.
    ASSERT_TRUE(reader->seek(1.9).ok());
    auto tail = reader->read(kRate / 2);
    ASSERT_TRUE(tail.ok());
    EXPECT_DOUBLE_EQ(rms(*tail, 0, kRate / 10 + 10, kRate / 2), 0.0);
}

TEST(AudioReaderFailure, RefusesWhatHasNoSound) {
    test::TempDir dir;
    const auto silent = dir / "silent.mov";
    ASSERT_TRUE(test::makeTestMovie(silent, 0.5));
    const struct {
        const char* name;
        std::filesystem::path path;
        const char* words;
    } cases[] = {
        {"missing", dir / "missing.mov", "could not be opened"},
        {"video only", silent, "has no sound"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto pcm = readAudioPcm(c.path, 0, 1);
        ASSERT_FALSE(pcm.ok());
        EXPECT_NE(pcm.error().message.find(c.words), std::string::npos) << pcm.error().message;
    }
}

}  // namespace
}  // namespace lumivid

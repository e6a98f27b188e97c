#include "core/media/audio_reader.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/media/movie_writer.h"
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

// Surround folded into stereo: every channel at -4.7 dBFS, all in step (the loudest a mix can
// add up to), comes out at that level on both sides, never above full scale. swresample's own
// matrix adds the centre and the surround to each front at -3 dB, 2.4 times full level here.
TEST(AudioReaderSurround, FoldsToStereoAtTheChannelsLevelNeverPastFullScale) {
    test::TempDir dir;
    const double level = std::pow(10.0, -4.7 / 20.0);
    const struct {
        const char* name;
        const char* file;
        const char* layout;
        int channels;
        std::vector<std::string> codec;
        double slack;  // FFmpeg's AAC coder itself moves a lone tone's peaks by a dB or two
    } cases[] = {
        {"5.1 pcm", "five.mov", "5.1", 6, {"-c:a", "pcm_s16le"}, 0.02},
        {"5.1 aac", "five.m4a", "5.1", 6, {"-c:a", "aac", "-b:a", "384k"}, 0.25},
        {"7.1 pcm", "seven.mov", "7.1", 8, {"-c:a", "pcm_s16le"}, 0.02},
        {"quad pcm", "quad.mov", "quad", 4, {"-c:a", "pcm_s16le"}, 0.02},
        {"stereo pcm", "two.mov", "stereo", 2, {"-c:a", "pcm_s16le"}, 0.02},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string exprs;
        for (int i = 0; i < c.channels; ++i) {
            exprs += (i == 0 ? "" : "|") + std::to_string(level) + "*sin(2*PI*440*t)";
        }
        std::vector<std::string> args{"-f", "lavfi", "-i",
                                      "aevalsrc=exprs='" + exprs + "':c=" + c.layout + ":s=48000:d=1"};
        args.insert(args.end(), c.codec.begin(), c.codec.end());
        args.push_back((dir / c.file).string());
        ASSERT_TRUE(test::runFfmpeg(args));
        auto pcm = readAudioPcm(dir / c.file, 0.1, 0.8);
        ASSERT_TRUE(pcm.ok()) << pcm.error().message;
        float peak = 0;
        for (const float sample : *pcm) peak = std::max(peak, std::abs(sample));
        EXPECT_LE(peak, 1.0f);
        // The level kept: the loudest side as loud as the channels were, coding's ripple aside.
        EXPECT_NEAR(peak, level, c.slack);
    }
}

TEST(AudioReaderFailure, RefusesWhatHasNoSound) {
    test::TempDir dir;
    const auto silent = dir / "silent.mov";
    ASSERT_TRUE(test::makeTestMovie(silent, 0.5));
    // A recording whose microphone gave nothing: a sound track without a packet, fragmented.
    const auto empty = dir / "empty track.mov";
    {
        MovieWriterSettings settings;
        settings.width = 64;
        settings.height = 48;
        settings.fps = 10;
        settings.encoderPreset = "ultrafast";
        settings.sound = SoundTrack::aac;
        settings.index = MovieIndex::fragmented;
        auto writer = MovieWriter::create(empty, settings);
        ASSERT_TRUE(writer.ok());
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(Qt::gray);
        for (int n = 0; n < 10; ++n) ASSERT_TRUE(writer->writeVideo(picture, n / 10.0).ok());
        ASSERT_TRUE(writer->finish().ok());
    }
    const struct {
        const char* name;
        std::filesystem::path path;
        const char* words;
    } cases[] = {
        {"missing", dir / "missing.mov", "could not be opened"},
        {"video only", silent, "has no sound"},
        {"a sound track without a packet", empty, "holds no sound"},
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

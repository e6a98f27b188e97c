/*
 * Tests the movie writer by writing short movies into a temporary folder and checking them from
 * outside. Each movie is made of counting grey frames, optionally with a stereo 440 Hz tone. The
 * checks cover ffprobe stream fields, key-frame gaps, where the index box sits, frame order and
 * times read back through MovieReader, colour and sound levels, and the errors for bad settings or
 * misuse. writeCountingMovie is the shared path: it creates a writer, feeds each frame with its
 * time, interleaves sound in uneven pieces, and finishes. kWriterCases drives two tests, so every
 * container and codec pairing is written the same way.
 */
#include "core/media/movie_writer.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/media/audio_reader.h"
#include "core/media/movie_reader.h"
#include "media_fixtures.h"
#include "support/media_tools.h"
#include "support/temp_dir.h"

namespace lumivid {
namespace {

using test::longestKeyFrameGap;
using test::probeStream;
using Fields = test::ProbeFields;

// The whole image is one grey chosen by n, so test::countingIndexOf can still recover the frame's
// number after lossy coding, modulo test::kCountingCycle.
QImage countingFrame(int width, int height, int n) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(test::countingGrey(n));
    return image;
}

// Returns interleaved stereo: left is a 0.5-amplitude 440 Hz sine and right is half of it. Time is
// counted from startFrame + i, so consecutive pieces join without a phase jump. For example,
// tone(100, 0) returns 200 floats.
std::vector<float> tone(int frames, int startFrame) {
    std::vector<float> pcm(static_cast<std::size_t>(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        const double t = static_cast<double>(startFrame + i) / AudioReader::kSampleRate;
        const auto s = static_cast<float>(0.5 * std::sin(2 * M_PI * 440 * t));
        pcm[2 * static_cast<std::size_t>(i)] = s;
        pcm[2 * static_cast<std::size_t>(i) + 1] = s / 2;
    }
    return pcm;
}

// Writes `frames` counting frames and, with sound, a tone of the same length fed in uneven
// pieces (as the export's mixer would).
Status writeCountingMovie(const std::filesystem::path& path, const MovieWriterSettings& settings, int frames) {
    auto writer = MovieWriter::create(path, settings);
    if (!writer) return writer.error();
    // Total sound frames for the movie's length; for example, 60 frames at 30 fps give two seconds
    // of sound.
    const int soundFrames = frames * AudioReader::kSampleRate / settings.fps;
    int soundWritten = 0;
    for (int n = 0; n < frames; ++n) {
        QImage frame = countingFrame(settings.width, settings.height, n);
        // Any QImage format is taken; odd frames arrive as RGB888.
        if (n % 2 == 1) frame = frame.convertToFormat(QImage::Format_RGB888);
        // Frame n is stamped n / fps seconds, so times rise by exactly one frame each step.
        if (auto ok = writer->writeVideo(frame, static_cast<double>(n) / settings.fps); !ok) {
            return ok;
        }
        if (settings.sound == SoundTrack::aac) {
            // upTo is the cumulative sound target after frame n, rounded down, and each piece is
            // the difference from what was already written. For example, with 10 sound frames over
            // 3 frames the targets are 3, 6, 10, giving pieces of 3, 3, 4. The pieces always sum
            // to soundFrames after the last frame.
            const int upTo = (n + 1) * soundFrames / frames;
            if (auto ok = writer->writeAudio(tone(upTo - soundWritten, soundWritten)); !ok) {
                return ok;
            }
            soundWritten = upTo;
        }
    }
    // This uses EXPECT rather than ASSERT so the function still reaches finish and returns its
    // status.
    EXPECT_EQ(writer->videoFramesWritten(), frames);
    return writer->finish();
}

// One movie to write, with the ffprobe codec name, profile and codec tag expected of its video
// stream. file is a name inside the test's temporary folder.
struct WriterCase {
    const char* name;
    const char* file;
    MovieWriterSettings settings;
    int frames;
    const char* codec;
    const char* profile;
    const char* tag;
};

// Every case uses the veryfast preset. A maxKeyFrameInterval of 0 is checked later against a gap
// of twice the frame rate.
MovieWriterSettings settingsOf(int width, int height, int fps, VideoCodec codec, SoundTrack sound, MovieIndex index,
                               int maxKeyFrameInterval = 0) {
    MovieWriterSettings s;
    s.width = width;
    s.height = height;
    s.fps = fps;
    s.codec = codec;
    s.sound = sound;
    s.index = index;
    s.maxKeyFrameInterval = maxKeyFrameInterval;
    s.encoderPreset = "veryfast";
    return s;
}

// The same, coded as recordings are.
MovieWriterSettings inCavlc(MovieWriterSettings s) {
    s.entropyCoding = H264EntropyCoding::cavlc;
    return s;
}

// Between them the cases cover both codecs, both index placements, sound and silence, and CAVLC
// coding.
const WriterCase kWriterCases[] = {
    {"mp4, H.264 with sound", "share.mp4",
     settingsOf(320, 240, 30, VideoCodec::h264, SoundTrack::aac, MovieIndex::atFront), 60, "h264", "High", "avc1"},
    {"mov, H.264 silent, short key-frame interval", "raw.mov",
     settingsOf(256, 144, 60, VideoCodec::h264, SoundTrack::none, MovieIndex::atEnd, 12), 30, "h264", "High", "avc1"},
    {"mov, H.264 in CAVLC", "cavlc.mov",
     inCavlc(settingsOf(256, 144, 30, VideoCodec::h264, SoundTrack::none, MovieIndex::atEnd, 15)), 40, "h264", "High",
     "avc1"},
    {"mp4, HEVC with sound", "hevc.mp4",
     settingsOf(320, 180, 25, VideoCodec::hevc, SoundTrack::aac, MovieIndex::atFront), 25, "hevc", "Main", "hvc1"},
};

class MovieWriterTest : public ::testing::Test {
protected:
    test::TempDir dir;
};

TEST_F(MovieWriterTest, WritesWhatFfprobeExpects) {
    for (const auto& c : kWriterCases) {
        SCOPED_TRACE(c.name);
        const auto path = dir / c.file;
        const auto written = writeCountingMovie(path, c.settings, c.frames);
        ASSERT_TRUE(written.ok()) << written.error().message;

        const Fields video = probeStream(path, "v:0");
        EXPECT_EQ(video.at("codec_name"), c.codec);
        EXPECT_EQ(video.at("profile"), c.profile);
        EXPECT_EQ(video.at("codec_tag_string"), c.tag);
        EXPECT_EQ(video.at("width"), std::to_string(c.settings.width));
        EXPECT_EQ(video.at("height"), std::to_string(c.settings.height));
        EXPECT_EQ(video.at("r_frame_rate"), std::to_string(c.settings.fps) + "/1");
        EXPECT_EQ(video.at("avg_frame_rate"), std::to_string(c.settings.fps) + "/1");
        EXPECT_EQ(video.at("nb_read_frames"), std::to_string(c.frames));
        EXPECT_EQ(video.at("color_primaries"), "bt709");
        EXPECT_EQ(video.at("color_transfer"), "bt709");
        EXPECT_EQ(video.at("color_space"), "bt709");
        EXPECT_EQ(video.at("color_range"), "tv");
        // With no interval set, the bound is two seconds of frames, for example 60 at 30 fps.
        const int interval = c.settings.maxKeyFrameInterval > 0 ? c.settings.maxKeyFrameInterval : 2 * c.settings.fps;
        EXPECT_LE(longestKeyFrameGap(path), interval);

        // A movie without sound has no a:0 stream, and its probe fields come back empty, as the
        // else branch expects.
        const Fields sound = probeStream(path, "a:0");
        if (c.settings.sound == SoundTrack::aac) {
            EXPECT_EQ(sound.at("codec_name"), "aac");
            EXPECT_EQ(sound.at("sample_rate"), "48000");
            EXPECT_EQ(sound.at("channels"), "2");
            // The sound must last as long as the video to within 30 ms, for example 60 / 30 = 2 s.
            EXPECT_NEAR(std::stod(sound.at("duration")), static_cast<double>(c.frames) / c.settings.fps, 0.03);
        } else {
            EXPECT_TRUE(sound.empty());
        }

        // The index goes in front of the media for sharing, after it for recordings.
        const std::string bytes = test::readFile(path);
        // This compares the first occurrence of each box name in the raw bytes: "moov" before
        // "mdat" means the index was written in front.
        const bool moovFirst = bytes.find("moov") < bytes.find("mdat");
        EXPECT_EQ(moovFirst, c.settings.index == MovieIndex::atFront);
    }
}

// x264 writes the options it coded with into the stream, and "cabac=" says which coding.
TEST_F(MovieWriterTest, H264IsCodedWithTheEntropyCodingAskedFor) {
    // Each entropy coding is paired with the option text x264 leaves in the stream for it.
    const std::pair<H264EntropyCoding, const char*> table[] = {{H264EntropyCoding::cabac, "cabac=1"},
                                                               {H264EntropyCoding::cavlc, "cabac=0"}};
    for (const auto& [coding, written] : table) {
        SCOPED_TRACE(written);
        MovieWriterSettings settings = settingsOf(128, 72, 30, VideoCodec::h264, SoundTrack::none, MovieIndex::atEnd);
        settings.entropyCoding = coding;
        // Both passes write the same path; the second movie replaces the first.
        const auto path = dir / "coded.mov";
        ASSERT_TRUE(writeCountingMovie(path, settings, 5).ok());
        EXPECT_NE(test::readFile(path).find(written), std::string::npos);
    }
}

// The reader must give every frame back with its counting index and its time to within 1 ms. After
// the last frame it returns ok with an empty optional.
TEST_F(MovieWriterTest, FramesComeBackInOrderAtTheirTimes) {
    for (const auto& c : kWriterCases) {
        SCOPED_TRACE(c.name);
        const auto path = dir / c.file;
        ASSERT_TRUE(writeCountingMovie(path, c.settings, c.frames).ok());
        auto reader = MovieReader::open(path);
        ASSERT_TRUE(reader.ok()) << reader.error().message;
        for (int n = 0; n < c.frames; ++n) {
            auto frame = reader->nextFrame();
            ASSERT_TRUE(frame.ok() && frame->has_value()) << "frame " << n;
            EXPECT_EQ(test::countingIndexOf((*frame)->image), n % test::kCountingCycle);
            EXPECT_NEAR((*frame)->timeSeconds, static_cast<double>(n) / c.settings.fps, 1e-3);
        }
        auto end = reader->nextFrame();
        ASSERT_TRUE(end.ok());
        // An empty optional from a successful call marks the end of the stream.
        EXPECT_FALSE(end->has_value());
    }
}

// The eight solid colours cover primaries, white, black, mid grey and two mixed shades. The centre
// pixel of each decoded frame must be within 6 per channel of what went in.
TEST_F(MovieWriterTest, ColoursSurviveTheRoundTrip) {
    const QRgb colours[] = {qRgb(255, 0, 0), qRgb(0, 255, 0),     qRgb(0, 0, 255),    qRgb(255, 255, 255),
                            qRgb(0, 0, 0),   qRgb(128, 128, 128), qRgb(51, 102, 204), qRgb(255, 153, 0)};
    const auto path = dir / "colours.mp4";
    MovieWriterSettings settings = settingsOf(64, 64, 10, VideoCodec::h264, SoundTrack::none, MovieIndex::atFront);
    // A high bit rate for a 64×64 frame keeps coding loss small, so the remaining error comes
    // mostly from colour conversion.
    settings.bitRate = 2'000'000;
    {
        auto writer = MovieWriter::create(path, settings);
        ASSERT_TRUE(writer.ok()) << writer.error().message;
        int n = 0;
        for (const QRgb colour : colours) {
            QImage frame(64, 64, QImage::Format_ARGB32_Premultiplied);
            frame.fill(colour);
            ASSERT_TRUE(writer->writeVideo(frame, n++ / 10.0).ok());
        }
        ASSERT_TRUE(writer->finish().ok());
    }
    auto reader = MovieReader::open(path);
    ASSERT_TRUE(reader.ok()) << reader.error().message;
    for (const QRgb colour : colours) {
        SCOPED_TRACE(testing::Message() << std::hex << colour);
        auto frame = reader->nextFrame();
        ASSERT_TRUE(frame.ok() && frame->has_value());
        const QRgb got = (*frame)->image.pixel(32, 32);
        EXPECT_NEAR(qRed(got), qRed(colour), 6);
        EXPECT_NEAR(qGreen(got), qGreen(colour), 6);
        EXPECT_NEAR(qBlue(got), qBlue(colour), 6);
    }
}

// A sine of amplitude A has RMS A/√2, so left should read about 0.354 and right about 0.177, each
// within 0.02.
TEST_F(MovieWriterTest, SoundComesBackAtItsLevel) {
    const auto path = dir / "sound.mp4";
    const auto settings = settingsOf(128, 72, 30, VideoCodec::h264, SoundTrack::aac, MovieIndex::atFront);
    ASSERT_TRUE(writeCountingMovie(path, settings, 60).ok());
    // This reads interleaved stereo PCM for a span starting half a second in, inside the
    // two-second movie.
    auto pcm = readAudioPcm(path, 0.5, 1.0);
    ASSERT_TRUE(pcm.ok()) << pcm.error().message;
    double left = 0;
    double right = 0;
    const std::size_t frames = pcm->size() / 2;
    for (std::size_t i = 0; i < frames; ++i) {
        left += (*pcm)[2 * i] * (*pcm)[2 * i];
        right += (*pcm)[2 * i + 1] * (*pcm)[2 * i + 1];
    }
    EXPECT_NEAR(std::sqrt(left / frames), 0.5 / std::sqrt(2.0), 0.02);
    EXPECT_NEAR(std::sqrt(right / frames), 0.25 / std::sqrt(2.0), 0.02);
}

// Each case changes one thing in otherwise good settings or in the path. The refusal must come
// from create, in the ffmpeg error domain, with a message containing the given words.
TEST_F(MovieWriterTest, RefusesSettingsItCannotWrite) {
    const auto good = settingsOf(64, 64, 30, VideoCodec::h264, SoundTrack::none, MovieIndex::atFront);
    struct Case {
        const char* name;
        std::filesystem::path path;
        MovieWriterSettings settings;
        const char* words;
    };
    auto with = [&](auto change) {
        MovieWriterSettings s = good;
        change(s);
        return s;
    };
    const Case cases[] = {
        {"odd width", dir / "a.mp4", with([](auto& s) { s.width = 63; }), "even, positive"},
        {"no height", dir / "a.mp4", with([](auto& s) { s.height = 0; }), "even, positive"},
        {"no frame rate", dir / "a.mp4", with([](auto& s) { s.fps = 0; }), "frame rate"},
        {"unknown container", dir / "a.avi", good, ".mov, .mp4 or .m4v"},
        {"missing folder", dir / "nowhere" / "a.mp4", good, "a.mp4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto writer = MovieWriter::create(c.path, c.settings);
        ASSERT_FALSE(writer.ok());
        EXPECT_EQ(writer.error().domain, ErrorDomain::ffmpeg);
        EXPECT_NE(writer.error().message.find(c.words), std::string::npos) << writer.error().message;
    }
}

// Failed calls must leave the writer usable. After finish, every further write is refused.
TEST_F(MovieWriterTest, RefusesMisuseAndKeepsTheMovieGood) {
    const auto path = dir / "misuse.mp4";
    auto writer =
        MovieWriter::create(path, settingsOf(64, 64, 30, VideoCodec::h264, SoundTrack::none, MovieIndex::atFront));
    ASSERT_TRUE(writer.ok()) << writer.error().message;
    ASSERT_TRUE(writer->writeVideo(countingFrame(64, 64, 0), 0.0).ok());

    const struct {
        const char* name;
        std::function<Status()> call;
        const char* words;
    } cases[] = {
        {"wrong size", [&] { return writer->writeVideo(countingFrame(32, 32, 1), 1 / 30.0); }, "does not fit"},
        {"same frame time", [&] { return writer->writeVideo(countingFrame(64, 64, 1), 0.01); }, "must rise"},
        {"sound on a silent movie", [&] { return writer->writeAudio(tone(100, 0)); }, "without sound"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Status status = c.call();
        ASSERT_FALSE(status.ok());
        EXPECT_NE(status.error().message.find(c.words), std::string::npos) << status.error().message;
    }
    // None of that broke the movie: it goes on and finishes with its two frames.
    ASSERT_TRUE(writer->writeVideo(countingFrame(64, 64, 1), 1 / 30.0).ok());
    ASSERT_TRUE(writer->finish().ok());
    // A write after finish fails with "already finished" instead of adding to the closed file.
    const Status late = writer->writeVideo(countingFrame(64, 64, 2), 2 / 30.0);
    ASSERT_FALSE(late.ok());
    EXPECT_NE(late.error().message.find("already finished"), std::string::npos);
    // Two frames in the file show that none of the refused calls wrote anything.
    EXPECT_EQ(probeStream(path, "v:0").at("nb_read_frames"), "2");
}

// A recording killed while it writes leaves its file as it is on the disk at that moment: it
// plays up to about a second before the end, even with key frames two seconds apart.
TEST_F(MovieWriterTest, AFragmentedMovieCutShortKeepsAllButItsLastSecond) {
    // Fragmented index with key frames every 120 frames, which is two seconds at 60 fps.
    const MovieWriterSettings settings =
        settingsOf(256, 144, 60, VideoCodec::h264, SoundTrack::none, MovieIndex::fragmented, 120);
    const auto path = dir / "raw.mov";
    auto writer = MovieWriter::create(path, settings);
    ASSERT_TRUE(writer) << writer.error().describe();
    // 216 frames at 60 fps is 3.6 s of video.
    const int written = 216;  // 3.6 s
    for (int n = 0; n < written; ++n) {
        ASSERT_TRUE(writer->writeVideo(countingFrame(settings.width, settings.height, n), n / 60.0));
    }
    // What a kill at this moment would leave.
    std::filesystem::copy_file(path, dir / "killed.mov");
    std::istringstream probed(test::runFfprobe({"-v", "error", "-show_entries", "format=duration", "-of",
                                                "default=noprint_wrappers=1:nokey=1", (dir / "killed.mov").string()}));
    // Starting at -1 makes a failed parse of ffprobe's output fail the check.
    double seconds = -1;
    probed >> seconds;
    // The cut file must play at least 3.6 − 1.1 = 2.5 s.
    EXPECT_GE(seconds, written / 60.0 - 1.1);
    EXPECT_TRUE(writer->finish());
}

// The expected rates are width × height × fps × 0.11 with a floor of 4,000,000. 1920×1080 at 30
// fps gives 62,208,000 × 0.11 = 6,842,880, and 60 fps doubles it. 1280×720 at 30 fps would give
// 3,041,280, so it takes the floor.
TEST(MovieWriterSettings, ExportBitRateFollowsTheCanvasWithAFloor) {
    const struct {
        int width, height, fps;
        std::int64_t bitRate;
    } cases[] = {
        {1280, 720, 30, 4'000'000},   {1080, 1080, 30, 4'000'000},  {1920, 1080, 30, 6'842'880},
        {1920, 1080, 60, 13'685'760}, {3840, 2160, 60, 54'743'040},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MovieWriterSettings::exportBitRate(c.width, c.height, c.fps), c.bitRate)
            << c.width << "x" << c.height << "@" << c.fps;
    }
}

}  // namespace
}  // namespace lumivid

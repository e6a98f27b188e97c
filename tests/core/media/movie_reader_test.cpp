#include "core/media/movie_reader.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/media/movie_probe.h"
#include "media_fixtures.h"
#include "support/media_tools.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace lumivid {
namespace {

constexpr int kFrames = 30;
constexpr int kFps = 10;

// One counting movie for the whole suite: 30 frames at 10 fps, a key frame every second.
class MovieReaderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = std::make_unique<test::TempDir>();
        ASSERT_TRUE(test::makeCountingMovie(countingPath(), kFrames, kFps, kFps));
    }
    static void TearDownTestSuite() { dir_.reset(); }
    static std::filesystem::path countingPath() { return *dir_ / "counting.mov"; }

    static MovieReader openCounting(MovieReaderOptions options = {}) {
        auto reader = MovieReader::open(countingPath(), options);
        EXPECT_TRUE(reader.ok()) << (reader.ok() ? "" : reader.error().message);
        return std::move(reader.value());
    }

    static std::unique_ptr<test::TempDir> dir_;
};

std::unique_ptr<test::TempDir> MovieReaderTest::dir_;

struct TimeCase {
    double timeSeconds;
    int frame;
};

// In the order a user would scrub: forward in small steps, a jump, past the end, backwards,
// before the start, a far jump forward. Each time gets the frame on screen then: frame 2
// (0.2 s) is not yet shown at 0.16 or 0.195 s.
const TimeCase kScrub[] = {
    {0.0, 0},  {0.1, 1},  {0.14, 1},  {0.16, 1},  {0.195, 1}, {0.2, 2},  {0.54, 5},  {0.93, 9},
    {2.4, 24}, {2.96, 29}, {9.0, 29}, {1.02, 10}, {0.31, 3},  {-1.0, 0}, {2.71, 27}, {2.74, 27},
    {2.79, 27}, {0.0, 0},  {1.5, 15},
};

void expectFrame(const Result<VideoFrame>& frame, int index) {
    ASSERT_TRUE(frame.ok()) << frame.error().message;
    EXPECT_EQ(test::countingIndexOf(frame->image), index);
    EXPECT_NEAR(frame->timeSeconds, index / static_cast<double>(kFps), 1e-6);
    EXPECT_EQ(frame->image.format(), QImage::Format_ARGB32_Premultiplied);
}

TEST_F(MovieReaderTest, FrameAtOrBeforeWhileScrubbingOneReader) {
    MovieReader reader = openCounting();
    for (const auto& c : kScrub) {
        SCOPED_TRACE(testing::Message() << "t=" << c.timeSeconds);
        expectFrame(reader.frameAt(c.timeSeconds), c.frame);
    }
}

// A reader that decodes on its own thread (as stills do, many at once) finds the same frames
// with the same pixels as one with a decoding thread per core.
TEST_F(MovieReaderTest, DecodingOnOneThreadScrubsToTheSamePictures) {
    MovieReader perCore = openCounting();
    MovieReader oneThread = openCounting({.oneThread = true});
    for (const auto& c : kScrub) {
        SCOPED_TRACE(testing::Message() << "t=" << c.timeSeconds);
        const auto expected = perCore.frameAt(c.timeSeconds);
        const auto frame = oneThread.frameAt(c.timeSeconds);
        expectFrame(frame, c.frame);
        ASSERT_TRUE(expected.ok());
        EXPECT_EQ(frame->image, expected->image);
    }
}

TEST_F(MovieReaderTest, FrameAtOrBeforeOnAFreshReader) {
    for (const auto& c : kScrub) {
        SCOPED_TRACE(testing::Message() << "t=" << c.timeSeconds);
        MovieReader reader = openCounting();
        expectFrame(reader.frameAt(c.timeSeconds), c.frame);
    }
}

TEST_F(MovieReaderTest, ToleranceDecidesWhichNeighbourCounts) {
    const struct {
        double time;
        double tolerance;
        int frame;
    } cases[] = {
        {0.19, 0.0, 1}, {0.19, 0.02, 2}, {0.2, 0.0, 2}, {1.29, 0.0, 12}, {1.29, 0.05, 13},
    };
    MovieReader reader = openCounting();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "t=" << c.time << " tolerance=" << c.tolerance);
        expectFrame(reader.frameAt(c.time, c.tolerance), c.frame);
    }
}

// A render at another frame rate than the movie's takes, for each output frame, the movie's
// frame on screen at that moment: the last one that began at or before it, never the next one
// however near. Matroska stores times in whole milliseconds, so a 30 fps movie's frame 1 reads
// 33 ms and frame 2 67 ms (after 66.7 ms, when it shows): rounding is not lateness.
TEST(MovieReaderOnScreen, EveryOutputFrameTakesTheFrameOnScreenThen) {
    test::TempDir dir;
    const struct {
        const char* file;
        int fps;
        int outputFps;
    } cases[] = {
        {"ten.mov", 10, 60}, {"thirty.mov", 30, 60}, {"thirty.mkv", 30, 60}, {"thirty-at-24.mkv", 30, 24},
        {"sixty.mov", 60, 25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto path = dir / c.file;
        // No more frames than the counting levels can tell apart.
        const int frames = std::min(c.fps, 30);
        ASSERT_TRUE(test::makeCountingMovie(path, frames, c.fps, c.fps));
        auto reader = MovieReader::open(path);
        ASSERT_TRUE(reader.ok()) << reader.error().message;
        for (int k = 0; k * c.fps < frames * c.outputFps; ++k) {
            // Whole frames of the movie begun by output frame k, counted exactly.
            const int shown = k * c.fps / c.outputFps;
            const auto frame = reader->frameAt(static_cast<double>(k) / c.outputFps);
            ASSERT_TRUE(frame.ok()) << frame.error().message;
            EXPECT_EQ(test::countingIndexOf(frame->image), shown) << "output frame " << k;
        }
    }
}

TEST_F(MovieReaderTest, NextFrameDecodesInOrderAndContinuesAfterFrameAt) {
    MovieReader reader = openCounting();
    for (int n = 0; n < kFrames; ++n) {
        auto frame = reader.nextFrame();
        ASSERT_TRUE(frame.ok()) << frame.error().message;
        ASSERT_TRUE(frame->has_value()) << "ended before frame " << n;
        EXPECT_EQ(test::countingIndexOf((*frame)->image), n);
        EXPECT_NEAR((*frame)->timeSeconds, n / static_cast<double>(kFps), 1e-6);
    }
    auto end = reader.nextFrame();
    ASSERT_TRUE(end.ok());
    EXPECT_FALSE(end->has_value());

    // After the end, a request for an earlier time seeks back and play continues from there.
    expectFrame(reader.frameAt(1.0), 10);
    auto next = reader.nextFrame();
    ASSERT_TRUE(next.ok() && next->has_value());
    EXPECT_EQ(test::countingIndexOf((*next)->image), 11);
}

TEST_F(MovieReaderTest, SeeksOnlyWhenDecodingForwardCannotGetThere) {
    // Steps in order: (time, seeks so far), key frames every second. Rising times decode on
    // while no key frame lies between (or only one just past the position); a key frame between
    // starts there instead, nearer the target; going back seeks.
    const struct {
        double time;
        int seeks;
    } steps[] = {{0.0, 0}, {0.35, 0}, {1.2, 1}, {1.5, 1}, {1.9, 1}, {2.05, 1}, {1.6, 2}, {0.0, 3}, {2.8, 4}, {2.9, 4}};
    MovieReader reader = openCounting();
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message() << "t=" << step.time);
        ASSERT_TRUE(reader.frameAt(step.time).ok());
        EXPECT_EQ(reader.seekCount(), step.seeks);
    }
}

TEST(MovieReaderSeeking, LongJumpWithoutKeyFrameBetweenDecodesOn) {
    // One key frame for the whole movie: a seek would land back at the start, so the reader
    // decodes forward instead, however far the jump.
    test::TempDir dir;
    const auto path = dir / "one-gop.mov";
    ASSERT_TRUE(test::makeCountingMovie(path, kFrames, kFps, 1000));
    auto reader = MovieReader::open(path);
    ASSERT_TRUE(reader.ok()) << reader.error().message;
    expectFrame(reader->frameAt(0.2), 2);
    expectFrame(reader->frameAt(2.8), 28);
    EXPECT_EQ(reader->seekCount(), 0);
    expectFrame(reader->frameAt(0.5), 5);  // backwards still needs one
    EXPECT_EQ(reader->seekCount(), 1);
}

TEST(MovieReaderStop, AStopEndsARequestBeforeItsNextFrameAndTheReaderGoesOnAfterwards) {
    // One key frame for the whole movie: a late picture is reached by decoding every frame
    // before it, which a stop must cut short.
    test::TempDir dir;
    const auto path = dir / "one-gop.mov";
    ASSERT_TRUE(test::makeCountingMovie(path, kFrames, kFps, 1000));
    bool stopping = false;
    int asked = 0;
    const auto stopped = [&] {
        ++asked;
        return stopping;
    };
    auto reader = MovieReader::open(path, MovieReaderOptions{.stopped = stopped});
    ASSERT_TRUE(reader.ok()) << reader.error().message;
    expectFrame(reader->frameAt(0.5), 5);

    stopping = true;
    asked = 0;
    const auto cut = reader->frameAt(2.8);
    ASSERT_FALSE(cut.ok());
    EXPECT_EQ(cut.error().domain, ErrorDomain::cancelled);
    EXPECT_EQ(asked, 1) << "no frame decoded once the stop was seen";

    stopping = false;
    expectFrame(reader->frameAt(2.8), 28);
    EXPECT_EQ(reader->seekCount(), 0) << "decoding went on from where it stood";
}

// The stop is asked before each packet is read, not only before each picture: one picture of
// a giant movie is many packets, and a frame-threaded decoder takes several pictures' packets
// before its first. Whichever ask first finds it, nothing more is read; the opening, which
// reads the stream information and decodes the first picture, hears it too. A stop given after the opening (the preview's
// reader, opened on one thread and read on its decoding thread) is heard the same way.
TEST(MovieReaderStop, AStopIsHeardBeforeTheNextPacket) {
    test::TempDir dir;
    const auto path = dir / "one-gop.mov";
    ASSERT_TRUE(test::makeCountingMovie(path, kFrames, kFps, 1000));
    const struct {
        const char* name;
        bool whileOpening;
        int stopAtAsk;  // the ask that first finds the stop
        bool givenAfterOpening = false;
    } cases[] = {
        {"the opening, at once", true, 1},
        {"a far request, at once", false, 1},
        {"a far request, after a few packets", false, 4},
        {"a far request, well into it", false, 12},
        {"a far request, the stop given after the opening", false, 4, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool armed = c.whileOpening;
        int asked = 0;
        const auto stopped = [&] { return armed && ++asked >= c.stopAtAsk; };
        auto reader = MovieReader::open(
            path, c.givenAfterOpening ? MovieReaderOptions{} : MovieReaderOptions{.stopped = stopped});
        if (reader.ok() && c.givenAfterOpening) reader->setStopCheck(stopped);
        if (c.whileOpening) {
            ASSERT_FALSE(reader.ok());
            EXPECT_EQ(reader.error().domain, ErrorDomain::cancelled);
            EXPECT_EQ(asked, c.stopAtAsk);
            continue;
        }
        ASSERT_TRUE(reader.ok()) << reader.error().message;
        armed = true;
        // Frame 28 of a movie with one key frame: every packet before it is read on the way.
        const auto cut = reader->frameAt(2.8);
        ASSERT_FALSE(cut.ok());
        EXPECT_EQ(cut.error().domain, ErrorDomain::cancelled);
        EXPECT_EQ(asked, c.stopAtAsk) << "nothing was read once the stop was heard";
        armed = false;
        expectFrame(reader->frameAt(2.8), 28);
    }
}

// A picture that stands for a moment comes from the key frame at or before it when the movie
// counts as giant, and then only while the reader holds a turn of the gate; an ordinary movie,
// or a reader that wants the exact frame, decodes up to the frame asked for and takes no turn.
// The 64 x 48 counting movie stands in for a giant one through the reader's threshold.
TEST(MovieReaderKeyFrames, AGiantMovieGivesItsKeyFramesAloneUnderATurn) {
    test::TempDir dir;
    const auto path = dir / "keys.mov";
    // A key frame every second and no others, so that the key frames are known.
    ASSERT_TRUE(test::makeCountingMovie(path, kFrames, kFps, kFps, {"-sc_threshold", "0"}));
    constexpr long long kCountingPixels = 64 * 48;
    const double times[] = {0.0, 0.5, 1.3, 2.9, 0.7, 2.0};
    const struct {
        const char* name;
        Nearness nearness;
        long long giantPixels;
        bool keyFramesOnly;
    } cases[] = {
        {"giant, a moment", Nearness::keyFrameWhenGiant, kCountingPixels - 1, true},
        {"at the threshold, a moment", Nearness::keyFrameWhenGiant, kCountingPixels, false},
        {"ordinary size, a moment", Nearness::keyFrameWhenGiant, kGiantMoviePixels, false},
        {"giant, the exact frame", Nearness::exact, kCountingPixels - 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DecodeGate gate(1);
        {
            auto reader = MovieReader::open(
                path, MovieReaderOptions{.nearness = c.nearness, .giantPixels = c.giantPixels, .gate = &gate});
            ASSERT_TRUE(reader.ok()) << reader.error().message;
            EXPECT_EQ(reader->keyFramesOnly(), c.keyFramesOnly);
            EXPECT_EQ(gate.holders(), c.keyFramesOnly ? 1 : 0);
            for (const double t : times) {
                SCOPED_TRACE(testing::Message() << "t=" << t);
                const int exact = static_cast<int>(std::lround(t * kFps));
                expectFrame(reader->frameAt(t), c.keyFramesOnly ? exact / kFps * kFps : exact);
            }
        }
        EXPECT_EQ(gate.holders(), 0) << "the turn ends with the reader";
    }
}

// A giant movie's reader that waits for its turn still hears its stop, and opens nothing.
TEST(MovieReaderKeyFrames, AReaderWaitingForItsTurnHearsTheStop) {
    test::TempDir dir;
    const auto path = dir / "keys.mov";
    ASSERT_TRUE(test::makeCountingMovie(path, kFrames, kFps, kFps, {"-sc_threshold", "0"}));
    DecodeGate gate(1);
    auto held = gate.take();
    ASSERT_TRUE(held.has_value());
    std::atomic<bool> stop{false};
    std::optional<Result<MovieReader>> opened;
    std::thread job([&] {
        opened.emplace(MovieReader::open(path, MovieReaderOptions{.stopped = [&stop] { return stop.load(); },
                                                                  .nearness = Nearness::keyFrameWhenGiant,
                                                                  .giantPixels = 1,
                                                                  .gate = &gate}));
    });
    ASSERT_TRUE(test::waitUntil([&gate] { return gate.waiting() == 1; }));
    stop = true;
    job.join();
    ASSERT_TRUE(opened.has_value());
    ASSERT_FALSE(opened->ok());
    EXPECT_EQ(opened->error().domain, ErrorDomain::cancelled);
    EXPECT_EQ(gate.holders(), 1);
}

TEST_F(MovieReaderTest, DescribesTheMovie) {
    MovieReader reader = openCounting();
    EXPECT_EQ(reader.width(), 64);
    EXPECT_EQ(reader.height(), 48);
    EXPECT_DOUBLE_EQ(reader.frameRate(), kFps);
    EXPECT_NEAR(reader.durationSeconds(), 3.0, 0.05);
    EXPECT_DOUBLE_EQ(reader.firstFrameSeconds(), 0.0);
}

TEST_F(MovieReaderTest, MaxSideShrinksButNeverEnlarges) {
    const struct {
        int maxSide;
        QSize size;
    } cases[] = {{0, {64, 48}}, {32, {32, 24}}, {16, {16, 12}}, {100, {64, 48}}, {64, {64, 48}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "maxSide " << c.maxSide);
        MovieReader reader = openCounting({c.maxSide});
        EXPECT_EQ(reader.outputSize(), c.size);
        auto frame = reader.frameAt(0.7);
        ASSERT_TRUE(frame.ok()) << frame.error().message;
        EXPECT_EQ(frame->image.size(), c.size);
        EXPECT_EQ(test::countingIndexOf(frame->image), 7);
    }
}

// A frame that is shrunk is converted as soon as it is decoded and its full-size picture given
// back to the decoder: whatever order the frames are asked for in, each answer is still the
// frame asked for, and earlier answers stay intact.
TEST_F(MovieReaderTest, ShrunkFramesAreTheOnesAskedForInAnyOrder) {
    const struct {
        const char* how;  // a time, or "next"
        int index;
    } steps[] = {{"0.7", 7}, {"0.7", 7}, {"1.42", 14}, {"0.2", 2}, {"next", 3}, {"next", 4}, {"2.95", 29}, {"0", 0}};
    for (const bool planes : {false, true}) {
        SCOPED_TRACE(planes ? "planes" : "images");
        MovieReader reader = openCounting(MovieReaderOptions{.maxSide = 32, .keepPlanes = planes});
        std::vector<std::pair<VideoFrame, int>> answers;
        for (const auto& step : steps) {
            SCOPED_TRACE(step.how);
            Result<VideoFrame> frame = Error{};
            if (std::string(step.how) == "next") {
                auto next = reader.nextFrame();
                ASSERT_TRUE(next.ok() && next->has_value());
                frame = **next;
            } else {
                frame = reader.frameAt(std::stod(step.how));
            }
            ASSERT_TRUE(frame.ok()) << frame.error().message;
            EXPECT_EQ(frame->planes.isNull(), !planes);
            answers.emplace_back(*frame, step.index);
        }
        for (const auto& [frame, index] : answers) {
            const QImage shown = frame.planes.isNull() ? frame.image : DecodedPicture(frame.planes).toImage();
            EXPECT_EQ(shown.size(), QSize(32, 24));
            EXPECT_EQ(test::countingIndexOf(shown), index);
        }
    }
}

TEST_F(MovieReaderTest, HeldPicturesStayIntactWhileDecodingGoesOn) {
    // Pictures are recycled; one the caller still holds must never be overwritten.
    MovieReader reader = openCounting();
    std::vector<VideoFrame> kept;
    for (int n = 0; n < 8; ++n) {
        auto frame = reader.nextFrame();
        ASSERT_TRUE(frame.ok() && frame->has_value());
        kept.push_back(**frame);
    }
    for (int n = 0; n < 8; ++n) EXPECT_EQ(test::countingIndexOf(kept[n].image), n);
}

TEST_F(MovieReaderTest, KeptPlanesStayIntactWhileDecodingGoesOn) {
    // The planes are the decoder's own memory, which it reuses for later frames once nobody
    // holds them; frames still held must keep their pictures.
    MovieReader reader = openCounting(MovieReaderOptions{.maxSide = 0, .keepPlanes = true});
    std::vector<VideoFrame> kept;
    for (int n = 0; n < 12; ++n) {
        auto frame = reader.nextFrame();
        ASSERT_TRUE(frame.ok() && frame->has_value());
        ASSERT_FALSE((*frame)->planes.isNull()) << "a 4:2:0 movie keeps its planes";
        EXPECT_TRUE((*frame)->image.isNull());
        kept.push_back(**frame);
    }
    for (int n = 0; n < 12; ++n) EXPECT_EQ(test::countingIndexOf(DecodedPicture(kept[n].planes).toImage()), n);
}

struct FormatCase {
    const char* name;
    std::vector<std::string> args;
};

TEST(MovieReaderPlanes, KeptPlanesShowWhatTheConvertedPictureShows) {
    // Only 8-bit 4:2:0 at its own size and upright keeps its planes; everything else comes
    // converted, as without the option.
    struct Case {
        FormatCase format;
        bool keeps;
    };
    const std::vector<Case> cases{
        {{"yuv420p untagged", {"-pix_fmt", "yuv420p"}}, true},
        {{"yuvj420p full range", {"-pix_fmt", "yuvj420p"}}, true},
        {{"yuv420p tagged bt709", {"-pix_fmt", "yuv420p", "-colorspace", "bt709"}}, true},
        {{"yuv444p", {"-pix_fmt", "yuv444p"}}, false},
        {{"yuv420p turned", {"-pix_fmt", "yuv420p"}}, false},
    };
    test::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format.name);
        const bool turned = std::string(c.format.name).find("turned") != std::string::npos;
        const auto encoded = dir / "encoded.mov";
        const auto path = dir / "planes.mov";
        std::vector<std::string> args{"-f",        "lavfi", "-i",   "testsrc2=s=66x38:r=10",
                                      "-frames:v", "3",     "-c:v", "libx264"};
        args.insert(args.end(), c.format.args.begin(), c.format.args.end());
        args.push_back(encoded.string());
        ASSERT_TRUE(test::runFfmpeg(args));
        // Only a remux sets the display matrix.
        std::vector<std::string> remux{"-y", "-i", encoded.string(), "-c", "copy"};
        if (turned) remux.insert(remux.end(), {"-metadata:s:v:0", "rotate=90"});
        remux.push_back(path.string());
        ASSERT_TRUE(test::runFfmpeg(remux));
        auto planes = MovieReader::open(path, MovieReaderOptions{.maxSide = 0, .keepPlanes = true});
        auto converted = MovieReader::open(path);
        ASSERT_TRUE(planes.ok() && converted.ok());
        auto kept = planes->frameAt(0.1);
        auto whole = converted->frameAt(0.1);
        ASSERT_TRUE(kept.ok() && whole.ok());
        EXPECT_EQ(!kept->planes.isNull(), c.keeps);
        const QImage shown = kept->planes.isNull() ? kept->image : DecodedPicture(kept->planes).toImage();
        EXPECT_EQ(shown.convertToFormat(QImage::Format_RGB32), whole->image.convertToFormat(QImage::Format_RGB32));
    }
}

TEST(MovieReaderColour, DecodesEachPixelFormatToTheRightColour) {
    // 0x3366CC through every road: our own loop for 4:2:0 (BT.601 untagged, BT.709 tagged,
    // full range), swscale for 4:2:2 and 4:4:4.
    const std::vector<FormatCase> cases{
        {"yuv420p untagged", {"-pix_fmt", "yuv420p"}},
        {"yuvj420p full range", {"-pix_fmt", "yuvj420p"}},
        {"yuv422p", {"-pix_fmt", "yuv422p"}},
        {"yuv444p", {"-pix_fmt", "yuv444p"}},
        {"yuv420p tagged bt709",
         {"-vf", "format=rgb24,scale=out_color_matrix=bt709:out_range=tv,format=yuv420p", "-colorspace", "bt709",
          "-color_primaries", "bt709", "-color_trc", "bt709"}},
    };
    test::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir / "colour.mov";
        std::vector<std::string> args{
            "-f", "lavfi", "-i", "color=c=0x3366CC:s=64x48:r=10", "-frames:v", "3", "-c:v", "libx264", "-crf", "4"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back(path.string());
        ASSERT_TRUE(test::runFfmpeg(args));
        auto reader = MovieReader::open(path);
        ASSERT_TRUE(reader.ok()) << reader.error().message;
        auto frame = reader->frameAt(0.0);
        ASSERT_TRUE(frame.ok()) << frame.error().message;
        const QRgb centre = frame->image.pixel(32, 24);
        EXPECT_NEAR(qRed(centre), 0x33, 4);
        EXPECT_NEAR(qGreen(centre), 0x66, 4);
        EXPECT_NEAR(qBlue(centre), 0xCC, 4);
        EXPECT_EQ(qAlpha(centre), 255);
    }
}

TEST(MovieReaderFailure, RefusesWhatHasNoVideo) {
    test::TempDir dir;
    const auto sound = dir / "sound.m4a";
    ASSERT_TRUE(
        test::runFfmpeg({"-f", "lavfi", "-i", "sine=sample_rate=48000", "-t", "0.5", "-c:a", "aac", sound.string()}));
    test::writeFile(dir / "text.mov", "not a movie");
    const struct {
        const char* name;
        std::filesystem::path path;
        const char* words;
    } cases[] = {
        {"missing", dir / "missing.mov", "could not be opened"},
        {"text", dir / "text.mov", "could not be opened"},
        {"sound only", sound, "has no video"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto reader = MovieReader::open(c.path);
        ASSERT_FALSE(reader.ok());
        EXPECT_NE(reader.error().message.find(c.words), std::string::npos) << reader.error().message;
        EXPECT_NE(reader.error().message.find(c.path.filename().string()), std::string::npos);
    }
}

}  // namespace
}  // namespace lumivid

namespace lumivid {
namespace {

// What is not a regular file is refused at once (a FIFO would block the open until a writer
// came), and so is a movie larger than any display, before a frame is decoded.
TEST(MovieReaderFailure, RefusesFifosDevicesAndHugePictures) {
    test::TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "pipe.mov").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", dir / "zero.mov");
    ASSERT_TRUE(test::runFfmpeg({"-f", "lavfi", "-i", "color=s=8200x16:r=10", "-frames:v", "1", "-c:v", "rawvideo",
                                 "-pix_fmt", "yuv420p", (dir / "wide.mov").string()}));
    ASSERT_TRUE(test::runFfmpeg({"-f", "lavfi", "-i", "color=s=16x8194:r=10", "-frames:v", "1", "-c:v", "rawvideo",
                                 "-pix_fmt", "yuv420p", (dir / "tall.mov").string()}));
    ASSERT_TRUE(test::runFfmpeg({"-f", "lavfi", "-i", "color=s=8192x16:r=10", "-frames:v", "1", "-c:v", "rawvideo",
                                 "-pix_fmt", "yuv420p", (dir / "widest.mov").string()}));
    const struct {
        const char* file;
        const char* words;
    } cases[] = {
        {"pipe.mov", "not a regular file"},
        {"zero.mov", "not a regular file"},
        {"wide.mov", "8200×16 pixels; Lumivid reads movies of at most 8192 pixels on a side"},
        {"tall.mov", "at most 8192 pixels"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto reader = MovieReader::open(dir / c.file);
        const auto probe = probeMovie(dir / c.file);
        ASSERT_FALSE(reader.ok());
        ASSERT_FALSE(probe.ok());
        for (const auto& error : {reader.error().message, probe.error().message}) {
            EXPECT_NE(error.find(c.words), std::string::npos) << error;
            EXPECT_NE(error.find(c.file), std::string::npos) << error;
        }
    }
    // The limit itself is allowed.
    const auto widest = probeMovie(dir / "widest.mov");
    ASSERT_TRUE(widest.ok()) << widest.error().message;
    EXPECT_EQ(widest->width, 8192);
}

// A movie whose display matrix turns it (a phone held upright) comes out upright: the reader's
// pictures match what ffmpeg shows for it, and the sizes are the displayed ones.
TEST(MovieReaderRotation, DeliversUprightPictures) {
    test::TempDir dir;
    ASSERT_TRUE(test::runFfmpeg({"-f", "lavfi", "-i", "testsrc2=s=96x48:r=10", "-frames:v", "3", "-c:v", "libx264",
                                 "-crf", "4", "-pix_fmt", "yuv444p", (dir / "plain.mov").string()}));
    for (const char* degrees : {"90", "180", "270"}) {
        SCOPED_TRACE(degrees);
        const auto movie = dir / (std::string("turned-") + degrees + ".mov");
        const auto shown = dir / (std::string("shown-") + degrees + ".png");
        ASSERT_TRUE(test::runFfmpeg({"-y", "-i", (dir / "plain.mov").string(), "-c", "copy", "-metadata:s:v:0",
                                     std::string("rotate=") + degrees, movie.string()}));
        // ffmpeg's own player turns the picture by the matrix: it is the reference.
        ASSERT_TRUE(test::runFfmpeg({"-y", "-i", movie.string(), "-frames:v", "1", shown.string()}));
        const QImage expected = QImage(QString::fromStdString(shown.string())).convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(expected.isNull());

        auto reader = MovieReader::open(movie);
        ASSERT_TRUE(reader.ok()) << reader.error().message;
        EXPECT_EQ(QSize(reader->width(), reader->height()), expected.size());
        EXPECT_EQ(reader->outputSize(), expected.size());
        const auto probe = probeMovie(movie);
        ASSERT_TRUE(probe.ok());
        EXPECT_EQ(QSize(probe->width, probe->height), expected.size());
        auto frame = reader->frameAt(0.0);
        ASSERT_TRUE(frame.ok()) << frame.error().message;
        ASSERT_EQ(frame->image.size(), expected.size());
        for (const QPoint p : {QPoint(4, 4), QPoint(expected.width() - 5, 4), QPoint(4, expected.height() - 5),
                               QPoint(expected.width() / 2, expected.height() / 3)}) {
            const QRgb got = frame->image.pixel(p);
            const QRgb want = expected.pixel(p);
            EXPECT_NEAR(qRed(got), qRed(want), 12) << p.x() << "," << p.y();
            EXPECT_NEAR(qGreen(got), qGreen(want), 12) << p.x() << "," << p.y();
            EXPECT_NEAR(qBlue(got), qBlue(want), 12) << p.x() << "," << p.y();
        }
    }
}

}  // namespace
}  // namespace lumivid

namespace lumivid {
namespace {

// A movie with garbage written over a known stretch of its pictures: the pictures the reader
// calls damaged, or never gives, lie where the garbage is, up to the next key frame (the
// decoder drops or smears what is predicted from a lost picture); before it and from that key
// frame on every picture is whole. A clean movie has no damaged picture.
TEST(MovieReaderDamage, DamagedPicturesAreWhereTheGarbageIs) {
    constexpr int kDamageFps = 30;
    constexpr double kDamageSeconds = 4.0;
    const struct {
        const char* name;
        double fromSeconds;  // garbage over the pictures from here…
        double toSeconds;    // …to here; none when equal
    } cases[] = {
        {"clean", 0.0, 0.0},
        {"a few pictures", 1.5, 1.6},
        {"over a key frame", 1.2, 2.6},
    };
    for (const auto& c : cases) {
        for (const bool oneThread : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (oneThread ? ", one thread" : ", a thread per core"));
            test::TempDir dir;
            const auto movie = dir / "raw.mov";
            // A key frame every second, as the recorder writes one every two.
            ASSERT_TRUE(test::runFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x180:rate=30", "-t", "4", "-c:v",
                                         "libx264", "-preset", "ultrafast", "-g", "30", "-pix_fmt", "yuv420p",
                                         movie.string()}));
            std::optional<test::GarbageStretch> garbage;
            if (c.toSeconds > c.fromSeconds) {
                garbage = test::writeGarbage(movie, c.fromSeconds, c.toSeconds);
                ASSERT_TRUE(garbage.has_value());
            }

            auto reader = MovieReader::open(movie, MovieReaderOptions{.oneThread = oneThread});
            ASSERT_TRUE(reader.ok()) << reader.error().message;
            std::vector<bool> shown(static_cast<std::size_t>(kDamageSeconds * kDamageFps), false);
            std::vector<double> damagedAt;
            for (;;) {
                auto frame = reader->nextFrame();
                ASSERT_TRUE(frame.ok()) << frame.error().message;
                if (!*frame) break;
                const auto index = static_cast<std::size_t>(std::lround((*frame)->timeSeconds * kDamageFps));
                ASSERT_LT(index, shown.size());
                shown[index] = true;
                if ((*frame)->damaged) damagedAt.push_back((*frame)->timeSeconds);
            }
            std::vector<double> troubleAt = damagedAt;
            for (std::size_t n = 0; n < shown.size(); ++n) {
                if (!shown[n]) troubleAt.push_back(static_cast<double>(n) / kDamageFps);
            }
            std::sort(troubleAt.begin(), troubleAt.end());

            if (!garbage) {
                EXPECT_EQ(reader->decodeErrors(), 0);
                EXPECT_TRUE(troubleAt.empty()) << troubleAt.size() << " pictures damaged or missing";
                continue;
            }
            EXPECT_GT(reader->decodeErrors(), 0);
            ASSERT_FALSE(troubleAt.empty());
            // Where the decoder makes the damage good again: the first key frame after the garbage.
            const double wholeAgain = std::ceil(garbage->toSeconds - 1e-9);
            EXPECT_GE(troubleAt.front(), garbage->fromSeconds - 1e-6) << "a picture before the garbage";
            EXPECT_LT(troubleAt.front(), garbage->toSeconds) << "the damage begins in the garbage";
            EXPECT_LT(troubleAt.back(), wholeAgain) << "a picture after the next key frame";
            // And none of the pictures from the garbage up to that key frame passes for whole.
            const auto troubled = [&](double t) {
                return std::any_of(troubleAt.begin(), troubleAt.end(), [t](double at) { return std::abs(at - t) < 1e-3; });
            };
            for (int n = static_cast<int>(std::lround(garbage->fromSeconds * kDamageFps));
                 n < static_cast<int>(std::lround(wholeAgain * kDamageFps)); ++n) {
                EXPECT_TRUE(troubled(static_cast<double>(n) / kDamageFps)) << "the picture at frame " << n;
            }
        }
    }
}

}  // namespace
}  // namespace lumivid

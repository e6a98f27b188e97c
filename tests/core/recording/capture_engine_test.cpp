#include "core/recording/capture_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/media/audio_reader.h"
#include "core/media/movie_tracks.h"
#include "support/file_size_limit.h"
#include "support/media_tools.h"
#include "support/temp_dir.h"

namespace lumivid {
namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 320;
constexpr int kHeight = 180;
constexpr double kStartHost = 500;  // the fake host clock's time of the first frame

// A picture with a bar that moves with `n` over a corner of noise that changes every frame,
// so the encoder has real motion and detail to code.
QImage movingPicture(int width, int height, int n) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(0xff203040u);
    const int x = (n * 7) % (width - 16);
    auto noise = static_cast<quint32>(n) * 2654435761u + 1;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int i = 0; i < 16; ++i) row[x + i] = 0xffe0c080u;
        for (int i = 0; y < 64 && i < 64; ++i) {
            noise = noise * 1664525u + 1013904223u;
            row[i] = 0xff000000u | (noise >> 8);
        }
    }
    return image;
}

// A sine tone of mono samples at 48 kHz.
std::vector<float> tone(std::size_t samples) {
    std::vector<float> out(samples);
    for (std::size_t i = 0; i < samples; ++i) {
        out[i] = 0.3f * static_cast<float>(std::sin(static_cast<double>(i) * 0.0575));
    }
    return out;
}

double field(const test::ProbeFields& fields, const std::string& key) {
    const auto found = fields.find(key);
    return found == fields.end() ? std::nan("") : std::stod(found->second);
}

// The engine fed by fake sources on a host clock the test moves: screen frames on the fps
// grid, microphone buffers of 10 ms, camera frames from their own start time.
class EngineRun : public ::testing::Test {
protected:
    CaptureEngine& engine() {
        if (!engine_) {
            engine_ = std::make_unique<CaptureEngine>(folder_.path(), [this] { return now_; });
        }
        return *engine_;
    }

    Status start(CaptureOptions options) {
        options.whenEncoderBusy = EncoderQueue::WhenFull::wait;
        return engine().start(options);
    }

    static CaptureOptions small(int fps = 30) {
        CaptureOptions options;
        options.pixelWidth = kWidth;
        options.pixelHeight = kHeight;
        options.fps = fps;
        return options;
    }

    // Screen frames from `from` up to (not including) `to`, host seconds; the clock follows.
    void screen(double from, double to, int fps) {
        for (int i = 0; from + i / static_cast<double>(fps) < to - 1e-9; ++i) {
            now_ = from + i / static_cast<double>(fps);
            engine().addScreenFrame(movingPicture(kWidth, kHeight, frameNumber_++), now_);
        }
        now_ = to;
    }

    void microphone(double from, double to) {
        const std::vector<float> buffer = tone(480);
        for (double t = from; t < to - 1e-9; t += 0.01) engine().addSound(buffer, t);
    }

    void camera(double from, double to) {
        for (int i = 0; from + i / 30.0 < to - 1e-9; ++i) {
            engine().addCameraFrame(movingPicture(160, 120, i), from + i / 30.0);
        }
    }

    CaptureResult stopAt(double host) {
        now_ = host;
        return engine().stop();
    }

    fs::path raw() const { return folder_ / "raw.mov"; }
    fs::path cameraMovie() const { return folder_ / "camera.mov"; }

    test::TempDir folder_;
    double now_ = kStartHost;
    int frameNumber_ = 0;
    std::unique_ptr<CaptureEngine> engine_;
};

TEST_F(EngineRun, PausedSecondIsCutFromTheMovie) {
    ASSERT_TRUE(start(small()));
    screen(kStartHost, kStartHost + 1, 30);
    engine().pause(kStartHost + 1);
    screen(kStartHost + 1, kStartHost + 2, 30);  // inside the pause: dropped
    engine().resume(kStartHost + 2);
    screen(kStartHost + 2, kStartHost + 3, 30);
    const CaptureResult result = stopAt(kStartHost + 3);

    EXPECT_FALSE(result.writeError);
    EXPECT_EQ(result.framesDropped, 0);
    EXPECT_DOUBLE_EQ(result.firstFrameHost, kStartHost);
    const auto video = test::probeStream(raw(), "v:0");
    EXPECT_EQ(video.at("codec_name"), "h264");
    EXPECT_EQ(video.at("r_frame_rate"), "30/1");
    EXPECT_EQ(video.at("width"), std::to_string(kWidth));
    EXPECT_NEAR(field(video, "duration"), 2.0, 0.1);
    EXPECT_NEAR(field(video, "nb_read_frames"), 60, 2);
    EXPECT_LE(test::longestKeyFrameGap(raw()), 60);
    EXPECT_FALSE(fs::exists(cameraMovie()));
}

TEST_F(EngineRun, KeyFramesAtMostTwoSecondsApartAt60) {
    ASSERT_TRUE(start(small(60)));
    screen(kStartHost, kStartHost + 5, 60);
    stopAt(kStartHost + 5);
    EXPECT_LE(test::longestKeyFrameGap(raw()), 120);
    EXPECT_EQ(test::probeStream(raw(), "v:0").at("r_frame_rate"), "60/1");
}

TEST_F(EngineRun, HevcWhenAsked) {
    CaptureOptions options = small();
    options.hevc = true;
    ASSERT_TRUE(start(options));
    screen(kStartHost, kStartHost + 1, 30);
    const CaptureResult result = stopAt(kStartHost + 1);
    EXPECT_FALSE(result.writeError);
    const auto video = test::probeStream(raw(), "v:0");
    EXPECT_EQ(video.at("codec_name"), "hevc");
    EXPECT_EQ(video.at("codec_tag_string"), "hvc1");
}

TEST_F(EngineRun, OddSizeIsMadeEven) {
    CaptureOptions options = small();
    options.pixelWidth = 321.6;
    options.pixelHeight = 181.2;
    ASSERT_TRUE(start(options));
    EXPECT_EQ(engine().format().width, 320);
    // The capture hands over its full, odd-sized pictures; the movie takes what fits.
    now_ = kStartHost;
    engine().addScreenFrame(movingPicture(321, 181, 0), kStartHost);
    stopAt(kStartHost + 0.5);
    const auto video = test::probeStream(raw(), "v:0");
    EXPECT_EQ(video.at("width"), "320");
    EXPECT_EQ(video.at("height"), "180");
}

TEST_F(EngineRun, MicrophoneIsAacMonoFromTheFirstFrame) {
    CaptureOptions options = small();
    options.microphone = true;
    ASSERT_TRUE(start(options));
    // Half a second of sound before the first frame has no picture to go with.
    microphone(kStartHost - 0.5, kStartHost);
    screen(kStartHost, kStartHost + 2, 30);
    microphone(kStartHost, kStartHost + 2);
    const CaptureResult result = stopAt(kStartHost + 2);

    EXPECT_TRUE(result.hasAudio);
    const auto sound = test::probeStream(raw(), "a:0");
    EXPECT_EQ(sound.at("codec_name"), "aac");
    EXPECT_EQ(sound.at("sample_rate"), "48000");
    EXPECT_EQ(sound.at("channels"), "1");
    EXPECT_NEAR(field(sound, "duration"), 2.0, 0.06);
}

// A microphone that sent nothing the movie could keep is no sound, yet the sound track it was
// given holds a packet: a track without any cannot be read back, and the reel would never render.
TEST_F(EngineRun, MicrophoneThatSentNothingIsNoSoundInATrackThatReads) {
    struct Case {
        const char* what;
        double soundFrom;  // host seconds, relative to the first frame; from == to: none
        double soundTo;
    };
    const Case cases[] = {
        {"nothing at all", 0, 0},
        {"only before the first frame", -0.5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine_.reset();
        CaptureOptions options = small();
        options.microphone = true;
        ASSERT_TRUE(start(options));
        microphone(kStartHost + c.soundFrom, kStartHost + c.soundTo);
        screen(kStartHost, kStartHost + 1, 30);
        EXPECT_FALSE(stopAt(kStartHost + 1).hasAudio);

        const auto tracks = MovieTracks::load(raw());
        ASSERT_TRUE(tracks) << tracks.error().describe();
        EXPECT_TRUE(tracks->hasSound);
        ASSERT_TRUE(tracks->sound) << "the sound track's length is known";
        EXPECT_LT(tracks->sound->duration(), 0.1) << "a moment of silence, not a recording's worth";
        auto sound = AudioReader::open(raw());
        ASSERT_TRUE(sound) << "a render reads the sound: " << sound.error().describe();
        // A render seeks to where each piece of sound begins.
        const Status sought = sound->seek(0);
        ASSERT_TRUE(sought) << sought.error().describe();
        const auto read = sound->read(480);
        ASSERT_TRUE(read) << read.error().describe();
        EXPECT_TRUE(std::all_of(read->begin(), read->end(), [](float sample) { return sample == 0.0f; }));
        EXPECT_EQ(test::probeStream(raw(), "a:0").at("codec_name"), "aac");
    }
}

TEST_F(EngineRun, WithoutTheMicrophoneTheMovieHasNoSoundTrack) {
    ASSERT_TRUE(start(small()));
    screen(kStartHost, kStartHost + 1, 30);
    EXPECT_FALSE(stopAt(kStartHost + 1).hasAudio);
    const auto tracks = MovieTracks::load(raw());
    ASSERT_TRUE(tracks) << tracks.error().describe();
    EXPECT_FALSE(tracks->hasSound);
}

TEST_F(EngineRun, SoundGapIsFilledSoTheSoundStaysWithThePicture) {
    CaptureOptions options = small();
    options.microphone = true;
    ASSERT_TRUE(start(options));
    screen(kStartHost, kStartHost + 2, 30);
    microphone(kStartHost, kStartHost + 0.5);
    microphone(kStartHost + 1.5, kStartHost + 2);  // the device hiccuped for a second
    stopAt(kStartHost + 2);
    EXPECT_NEAR(field(test::probeStream(raw(), "a:0"), "duration"), 2.0, 0.06);
}

struct CameraCase {
    double lateBy;  // the camera's first frame after the first screen frame, seconds
};

void PrintTo(const CameraCase& c, std::ostream* os) { *os << "camera late by " << c.lateBy << " s"; }

class CameraOffset : public EngineRun, public ::testing::WithParamInterface<CameraCase> {};

TEST_P(CameraOffset, IsTheCameraStartOnTheScreenTimeline) {
    CaptureOptions options = small();
    options.camera = true;
    ASSERT_TRUE(start(options));
    const double cameraStart = kStartHost + GetParam().lateBy;
    if (cameraStart < kStartHost) camera(cameraStart, kStartHost);
    screen(kStartHost, kStartHost + 2, 30);
    camera(std::max(cameraStart, kStartHost), kStartHost + 2);
    const CaptureResult result = stopAt(kStartHost + 2);

    EXPECT_TRUE(result.hasCamera);
    EXPECT_NEAR(result.cameraOffset, GetParam().lateBy, 1e-9);
    EXPECT_EQ(test::probeStream(cameraMovie(), "v:0").at("codec_name"), "h264");
}

INSTANTIATE_TEST_SUITE_P(LateAndEarly, CameraOffset, ::testing::Values(CameraCase{0.3}, CameraCase{-0.2}),
                         [](const auto& info) { return std::string(info.param.lateBy > 0 ? "Late" : "Early"); });

TEST_F(EngineRun, CameraThatNeverStartedIsNoCamera) {
    CaptureOptions options = small();
    options.camera = true;
    ASSERT_TRUE(start(options));
    screen(kStartHost, kStartHost + 1, 30);
    const CaptureResult result = stopAt(kStartHost + 1);
    EXPECT_FALSE(result.hasCamera);
    EXPECT_EQ(result.cameraOffset, 0);
    EXPECT_FALSE(fs::exists(cameraMovie()));
}

// A stop that comes while the first camera picture is still opening camera.mov (the encoder
// takes a while to start): once the camera's call has returned there is no camera.mov, and the
// result says so. The opening is held at the chosen moment by a latch around the real one.
enum class StopComes { beforeTheFileIsMade, afterTheFileIsMade, afterTheMovieStarted };

struct CameraStopCase {
    StopComes when;
    bool hasCamera;
};

void PrintTo(const CameraStopCase& c, std::ostream* os) { *os << static_cast<int>(c.when); }

class CameraStop : public EngineRun, public ::testing::WithParamInterface<CameraStopCase> {};

TEST_P(CameraStop, LeavesNoCameraMovieUnlessTheResultHasOne) {
    const StopComes when = GetParam().when;
    std::promise<void> opening;
    std::promise<void> goOn;
    std::shared_future<void> released = goOn.get_future().share();
    engine().setMovieOpener([&, released](const fs::path& path, const MovieWriterSettings& settings,
                                          EncoderQueue::Options options, EncoderQueue::ErrorHandler onError) {
        const bool held = path.filename() == "camera.mov" && when != StopComes::afterTheMovieStarted;
        if (held && when == StopComes::beforeTheFileIsMade) {
            opening.set_value();
            released.wait();
        }
        auto queue = EncoderQueue::open(path, settings, std::move(options), std::move(onError));
        if (held && when == StopComes::afterTheFileIsMade) {
            opening.set_value();
            released.wait();
        }
        return queue;
    });
    CaptureOptions options = small();
    options.camera = true;
    ASSERT_TRUE(start(options));
    screen(kStartHost, kStartHost + 1, 30);

    std::jthread cameraThread([&] { engine().addCameraFrame(movingPicture(160, 120, 0), kStartHost + 0.5); });
    CaptureResult result;
    if (when == StopComes::afterTheMovieStarted) {
        cameraThread.join();
        result = stopAt(kStartHost + 1);
    } else {
        opening.get_future().wait();
        if (when == StopComes::afterTheFileIsMade) {
            EXPECT_TRUE(fs::exists(cameraMovie()));
        }
        result = stopAt(kStartHost + 1);  // the opening still holds: the stop does not wait for it
        goOn.set_value();
        cameraThread.join();
    }
    EXPECT_EQ(result.hasCamera, GetParam().hasCamera);
    EXPECT_EQ(fs::exists(cameraMovie()), GetParam().hasCamera);
    EXPECT_TRUE(fs::exists(raw()));
}

INSTANTIATE_TEST_SUITE_P(Moments, CameraStop,
                         ::testing::Values(CameraStopCase{StopComes::beforeTheFileIsMade, false},
                                           CameraStopCase{StopComes::afterTheFileIsMade, false},
                                           CameraStopCase{StopComes::afterTheMovieStarted, true}),
                         [](const auto& info) {
                             switch (info.param.when) {
                                 case StopComes::beforeTheFileIsMade: return std::string("BeforeTheFileIsMade");
                                 case StopComes::afterTheFileIsMade: return std::string("AfterTheFileIsMade");
                                 case StopComes::afterTheMovieStarted: break;
                             }
                             return std::string("AfterTheMovieStarted");
                         });

TEST_F(EngineRun, NoFramesLeaveNoMovie) {
    CaptureOptions options = small();
    options.microphone = true;
    options.camera = true;
    ASSERT_TRUE(start(options));
    microphone(kStartHost, kStartHost + 1);
    camera(kStartHost, kStartHost + 1);
    const CaptureResult result = stopAt(kStartHost + 1);
    EXPECT_FALSE(engine().hasFrames());
    EXPECT_FALSE(result.hasAudio);
    EXPECT_FALSE(result.hasCamera);
    EXPECT_EQ(result.firstFrameHost, 0);
    EXPECT_FALSE(fs::exists(raw()));
    EXPECT_FALSE(fs::exists(cameraMovie()));
}

struct EndCase {
    double stopAfterLastFrame;
    double duration;  // of the movie, whose last frame starts at 1.0 s
};

void PrintTo(const EndCase& c, std::ostream* os) {
    *os << "stop " << c.stopAfterLastFrame << " s after the last frame";
}

class EndTime : public EngineRun, public ::testing::WithParamInterface<EndCase> {};

TEST_P(EndTime, RunsToTheStopUnlessTheScreenWentStill) {
    ASSERT_TRUE(start(small()));
    screen(kStartHost, kStartHost + 1 + 1 / 60.0, 30);  // frames 0 ... 1.0 s
    stopAt(kStartHost + 1 + GetParam().stopAfterLastFrame);
    EXPECT_NEAR(field(test::probeStream(raw(), "v:0"), "duration"), GetParam().duration, 0.04);
}

// One second after the last frame the movie runs to the stop; three seconds after, the
// screen had gone still and the movie ends with its last frame (which lasts one frame).
INSTANTIATE_TEST_SUITE_P(Stops, EndTime, ::testing::Values(EndCase{1, 2}, EndCase{3, 1 + 1 / 30.0}),
                         [](const auto& info) {
                             return "StopAfter" + std::to_string(static_cast<int>(info.param.stopAfterLastFrame)) + "s";
                         });

TEST_F(EngineRun, EndsAtTheStopItIsGivenNotWhenItGetsToFinish) {
    ASSERT_TRUE(start(small()));
    screen(kStartHost, kStartHost + 1, 30);
    now_ = kStartHost + 4;  // the engine finishes long after the user stopped
    engine().stop(kStartHost + 1.5);
    EXPECT_NEAR(field(test::probeStream(raw(), "v:0"), "duration"), 1.5, 0.04);
}

TEST_F(EngineRun, PauseBeforeTheFirstFrameStartsTheMovieAfterIt) {
    ASSERT_TRUE(start(small()));
    engine().pause(kStartHost);
    screen(kStartHost, kStartHost + 0.5, 30);  // dropped
    engine().resume(kStartHost + 0.5);
    screen(kStartHost + 0.5, kStartHost + 1.5, 30);
    const CaptureResult result = stopAt(kStartHost + 1.5);
    EXPECT_DOUBLE_EQ(result.firstFrameHost, kStartHost);  // 500.5 less the half second paused
    EXPECT_NEAR(field(test::probeStream(raw(), "v:0"), "duration"), 1.0, 0.05);
}

TEST_F(EngineRun, FullQueueDropsFramesAndTheMovieStillPlays) {
    CaptureOptions options = small();
    ASSERT_TRUE(engine().start(options));  // live: frames that find no room are dropped
    // Twenty seconds of frames handed over at once: far faster than any encoder. The pictures
    // are drawn beforehand, so handing one over costs next to nothing however slow the build
    // (the thread sanitizer's draws no faster than an encoder encodes).
    std::vector<QImage> pictures;
    for (int i = 0; i < 30; ++i) pictures.push_back(movingPicture(kWidth, kHeight, i));
    const int fed = 600;
    for (int i = 0; i < fed; ++i) {
        now_ = kStartHost + i / 30.0;
        engine().addScreenFrame(pictures[static_cast<std::size_t>(i) % pictures.size()], now_);
    }
    const CaptureResult result = stopAt(now_ + 1 / 30.0);
    EXPECT_GT(result.framesDropped, 0);
    EXPECT_EQ(result.framesWritten + result.framesDropped, fed);
    // Plus, perhaps, the last picture shown again to hold it until the stop.
    const double inMovie = field(test::probeStream(raw(), "v:0"), "nb_read_frames");
    EXPECT_GE(inMovie, result.framesWritten);
    EXPECT_LE(inMovie, result.framesWritten + 1);
}

// A capture thread wakes late now and then; a frame stamped over half a frame late must not
// take the next frame's slot and make it be thrown away.
TEST_F(EngineRun, FramesWokenUpLateKeepTheirOwnSlots) {
    ASSERT_TRUE(start(small()));
    const int fed = 60;
    for (int i = 0; i < fed; ++i) {
        const double lateness = i % 3 == 1 ? 0.7 : (i % 3 == 2 ? 0.1 : 0.0);
        now_ = kStartHost + (i + lateness) / 30.0;
        engine().addScreenFrame(movingPicture(kWidth, kHeight, i), now_);
    }
    const CaptureResult result = stopAt(kStartHost + fed / 30.0);
    EXPECT_EQ(result.framesWritten, fed);
    EXPECT_EQ(result.framesDropped, 0);
    const auto video = test::probeStream(raw(), "v:0");
    EXPECT_NEAR(field(video, "nb_read_frames"), fed, 1);
    EXPECT_NEAR(field(video, "duration"), 2.0, 0.05);
}

TEST_F(EngineRun, ACrashKeepsTheFinishedFragments) {
    ASSERT_TRUE(start(small()));
    screen(kStartHost, kStartHost + 5, 30);
    engine_.reset();  // gone without stop, as in a crash
    const auto video = test::probeStream(raw(), "v:0");
    ASSERT_FALSE(video.empty());
    EXPECT_GE(field(video, "nb_read_frames"), 60);
}

TEST_F(EngineRun, FileThatCannotBeWrittenFailsTheStart) {
    fs::create_symlink("/dev/full", raw());  // every write fails: no space
    const Status started = start(small());
    ASSERT_FALSE(started);
    EXPECT_FALSE(started.error().message.empty());
}

TEST_F(EngineRun, DiskFullMidwayIsReportedOnceAndKeepsWhatWasWritten) {
    std::vector<Error> reports;
    std::mutex reportsMutex;
    engine().setOnError([&](const Error& error) {
        std::lock_guard lock(reportsMutex);
        reports.push_back(error);
    });
    CaptureResult result;
    {
        const test::FileSizeLimit limit(100'000);
        ASSERT_TRUE(start(small()));
        screen(kStartHost, kStartHost + 8, 30);
        result = stopAt(kStartHost + 8);
    }
    ASSERT_TRUE(result.writeError);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], *result.writeError);
    // The fragments that reached the disk still play.
    const auto video = test::probeStream(raw(), "v:0");
    ASSERT_FALSE(video.empty());
    EXPECT_GE(field(video, "nb_read_frames"), 1);
    EXPECT_LE(fs::file_size(raw()), 100'000u);
}

TEST_F(EngineRun, RefusesASizeItCannotRecord) {
    CaptureOptions options = small();
    options.pixelWidth = std::nan("");
    EXPECT_FALSE(start(options));
    EXPECT_FALSE(fs::exists(raw()));
}

}  // namespace
}  // namespace lumivid

#include "core/media/movie_probe.h"
#include "core/media/ffmpeg_support.h"
#include "core/media/movie_reader.h"
#include "core/media/movie_tracks.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/brought_movies.h"
#include "support/comma_locale.h"
#include "support/media_tools.h"
#include "support/temp_dir.h"

namespace lumivid {
namespace {

using test::makeTestMovie;
using test::runFfmpeg;

bool makeSoundOnly(const std::filesystem::path& path, double seconds) {
    return runFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000", "-t", std::to_string(seconds),
                      "-c:a", "aac", path.string()});
}

// The rotation tag only survives a stream copy (an encode drops it), so the tag is added to
// an already encoded movie.
bool makeRotated(const std::filesystem::path& path) {
    const auto plain = path.parent_path() / ("plain-" + path.filename().string());
    return makeTestMovie(plain, 1.0) &&
           runFfmpeg({"-i", plain.string(), "-c", "copy", "-metadata:s:v:0", "rotate=90", path.string()});
}

struct ProbeCase {
    const char* name;
    const char* file;
    std::function<bool(const std::filesystem::path&)> make;
    MovieProbe expected;
};

class MovieProbeTest : public ::testing::Test {
protected:
    test::TempDir dir;
};

TEST_F(MovieProbeTest, MeasuresMovies) {
    const std::vector<ProbeCase> cases{
        {"video only", "video.mov", [](const auto& p) { return makeTestMovie(p, 2.0); }, {true, 320, 180, 2.0, false}},
        {"video and sound",
         "both.mov",
         [](const auto& p) { return makeTestMovie(p, 1.5, 640, 360, 30, true); },
         {true, 640, 360, 1.5, true}},
        {"odd size in mp4",
         "odd.mp4",
         [](const auto& p) { return makeTestMovie(p, 1.0, 200, 120, 25); },
         {true, 200, 120, 1.0, false}},
        {"sound only", "sound.m4a", [](const auto& p) { return makeSoundOnly(p, 1.5); }, {false, 0, 0, 1.5, true}},
        {"sound only named like a movie",
         "sound.mov",
         [](const auto& p) { return makeSoundOnly(p, 1.0); },
         {false, 0, 0, 1.0, true}},
        {"rotation tag gives the displayed size", "rotated.mov", makeRotated, {true, 180, 320, 1.0, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir / c.file;
        ASSERT_TRUE(c.make(path));
        const auto probe = probeMovie(path);
        ASSERT_TRUE(probe.ok()) << probe.error().message;
        EXPECT_EQ(probe->hasVideo, c.expected.hasVideo);
        EXPECT_EQ(probe->width, c.expected.width);
        EXPECT_EQ(probe->height, c.expected.height);
        // AAC priming and container rounding move the length by a frame or two.
        EXPECT_NEAR(probe->durationSeconds, c.expected.durationSeconds, 0.1);
        EXPECT_EQ(probe->hasAudio, c.expected.hasAudio);
    }
}

// A reel made of a movie lasts as long as its picture, from the first picture to the last:
// not from the file's time 0 (an MPEG-TS starts at 1.45 s here), and not as long as sound
// that runs on past the picture (whose length a Matroska stream states only in a tag). The
// same under a locale whose decimal point is a comma, as the desktop's may be.
TEST_F(MovieProbeTest, AReelLastsAsLongAsThePicture) {
    std::vector<std::pair<const test::BroughtMovie*, std::filesystem::path>> made;
    for (const test::BroughtMovie& movie : test::broughtMovies()) {
        if (movie.pictureSeconds <= 0) continue;
        const auto path = test::makeBroughtMovie(movie.kind, dir.path());
        ASSERT_TRUE(path.has_value()) << movie.name;
        made.emplace_back(&movie, *path);
    }
    const auto check = [](const test::BroughtMovie& movie, const std::filesystem::path& path) {
        SCOPED_TRACE(movie.name);
        const auto probe = probeMovie(path);
        ASSERT_TRUE(probe.ok()) << probe.error().describe();
        ASSERT_TRUE(probe->picture.has_value());
        // Within a frame of 30 fps.
        EXPECT_NEAR(probe->reelSeconds(), movie.pictureSeconds, 0.034);
        EXPECT_NEAR(probe->picture->duration(), movie.pictureSeconds, 0.034);
        ASSERT_EQ(probe->sound.has_value(), movie.sound);
        if (movie.soundPastPicture) {
            EXPECT_NEAR(probe->sound->end - probe->picture->end, *movie.soundPastPicture, 0.1);
        }
    };
    for (const auto& [movie, path] : made) check(*movie, path);
    const test::CommaLocale comma;
    if (!comma.active()) GTEST_SKIP() << comma.reason();
    for (const auto& [movie, path] : made) check(*movie, path);
}

TEST_F(MovieProbeTest, RotatedFixtureReallyCarriesRotation) {
    // Guards the case above: without the display matrix it would prove nothing.
    const auto path = dir / "rotated.mov";
    ASSERT_TRUE(makeRotated(path));
    const auto sideData = test::runFfprobe(
        {"-select_streams", "v:0", "-show_entries", "stream_side_data=rotation", "-of", "csv=p=0", path.string()});
    EXPECT_NE(sideData.find("90"), std::string::npos) << sideData;
}

struct FailureCase {
    const char* name;
    const char* file;
    std::function<void(const std::filesystem::path&)> make;
};

TEST_F(MovieProbeTest, FailsOnWhatIsNotAMovie) {
    const std::vector<FailureCase> cases{
        {"missing file", "missing.mov", [](const auto&) {}},
        {"text named .mov", "notes.mov", [](const auto& p) { test::writeFile(p, "hello, this is not a movie\n"); }},
        {"empty file", "empty.mov", [](const auto& p) { test::writeFile(p, ""); }},
        {"truncated movie", "cut.mov",
         [](const auto& p) {
             const auto whole = p.parent_path() / "whole.mov";
             ASSERT_TRUE(makeTestMovie(whole, 1.0));
             // The QuickTime index sits at the end; without it there is nothing to read.
             test::writeFile(p, test::readFile(whole).substr(0, 64));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir / c.file;
        c.make(path);
        const auto probe = probeMovie(path);
        ASSERT_FALSE(probe.ok());
        EXPECT_EQ(probe.error().domain, ErrorDomain::ffmpeg);
        EXPECT_NE(probe.error().code, 0);
        // The message names the file so a log line says which movie failed.
        EXPECT_NE(probe.error().message.find(c.file), std::string::npos) << probe.error().message;
    }
}

// Reading a movie's stream information decodes its first pictures, seconds of them for a giant
// movie: a stop given to the opening (or to the reading of the movie's tracks, which opens it)
// is asked before each packet read for it, and the first ask that finds it ends the opening.
TEST_F(MovieProbeTest, OpeningHearsItsStopBetweenPackets) {
    const auto path = dir / "movie.mov";
    ASSERT_TRUE(makeTestMovie(path, 1.0));
    const auto statusOf = [](const auto& result) { return result ? success() : Status(result.error()); };
    const struct {
        const char* name;
        std::function<Status(const std::function<bool()>&)> open;
    } openings[] = {
        {"the opening", [&](const auto& stopped) { return statusOf(openMovieInput(path, stopped)); }},
        {"the tracks", [&](const auto& stopped) { return statusOf(MovieTracks::load(path, stopped)); }},
    };
    const struct {
        const char* name;
        int stopAtAsk;  // 0: never
    } cases[] = {
        {"no stop", 0},
        {"at the first packet", 1},
        {"at the second packet", 2},
    };
    for (const auto& opening : openings) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << opening.name << ", " << c.name);
            int asked = 0;
            const std::function<bool()> stopped = [&] { return ++asked == c.stopAtAsk; };
            const Status opened = opening.open(stopped);
            if (c.stopAtAsk == 0) {
                ASSERT_TRUE(opened.ok()) << opened.error().message;
                EXPECT_GE(asked, 2) << "asked before each packet";
                continue;
            }
            ASSERT_FALSE(opened.ok());
            EXPECT_EQ(opened.error().domain, ErrorDomain::cancelled);
            EXPECT_EQ(asked, c.stopAtAsk) << "nothing read once the stop was heard";
        }
    }
}

// FFmpeg decodes the first pictures of an H.264 movie to learn its pixel format; a giant
// movie's stream information is read without that decode (a second or more no stop can cut
// short), leaving the format to the decoder, and its pictures still come.
TEST_F(MovieProbeTest, AGiantMoviesStreamInformationIsReadWithoutDecodingAPicture) {
    const struct {
        const char* name;
        int side;
        bool formatKnownAfterOpening;
    } cases[] = {
        {"ordinary", 320, true},
        {"giant", 4100, false},  // just over 4096 x 4096 pixels
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir / (std::string(c.name) + ".mov");
        const std::string size = std::to_string(c.side) + "x" + std::to_string(c.side);
        ASSERT_TRUE(runFfmpeg({"-f", "lavfi", "-i", "color=c=green:s=" + size + ":r=10:d=0.1", "-c:v", "libx264",
                               "-preset", "ultrafast", "-pix_fmt", "yuv420p", path.string()}));
        auto opened = openMovieInput(path);
        ASSERT_TRUE(opened.ok()) << opened.error().message;
        EXPECT_EQ((*opened)->streams[0]->codecpar->format != AV_PIX_FMT_NONE, c.formatKnownAfterOpening);
        const auto tracks = MovieTracks::load(path);
        ASSERT_TRUE(tracks.ok()) << tracks.error().message;
        EXPECT_TRUE(tracks->hasVideo);
        EXPECT_FALSE(tracks->videoHasAlpha);
        auto reader = MovieReader::open(path, MovieReaderOptions{.maxSide = 64});
        ASSERT_TRUE(reader.ok()) << reader.error().message;
        const auto picture = reader->frameAt(0);
        ASSERT_TRUE(picture.ok()) << picture.error().message;
        EXPECT_EQ(reader->width(), c.side);
        EXPECT_EQ(picture->image.size(), QSize(64, 64));
    }
}

}  // namespace
}  // namespace lumivid

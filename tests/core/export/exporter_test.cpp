#include "core/export/exporter.h"

#include <gtest/gtest.h>

#include <gif_lib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "../composition/reel_fixtures.h"
#include "core/media/audio_reader.h"
#include "core/media/movie_reader.h"
#include "support/brought_movies.h"
#include "support/file_size_limit.h"
#include "support/media_tools.h"
#include "support/temp_dir.h"

namespace lumivid {
namespace {

constexpr int kFps = 30;

// What a viewer shows after frame `last`: each frame's rectangle drawn over the ones before,
// its see-through pixels leaving them in place.
QImage screenAfter(GifFileType* gif, int last) {
    QImage screen(gif->SWidth, gif->SHeight, QImage::Format_RGB32);
    screen.fill(Qt::black);
    for (int i = 0; i <= last; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        const GifImageDesc& d = image.ImageDesc;
        const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
        GraphicsControlBlock control{};
        DGifSavedExtensionToGCB(gif, i, &control);
        for (int y = 0; y < d.Height; ++y) {
            for (int x = 0; x < d.Width; ++x) {
                const int index = image.RasterBits[y * d.Width + x];
                if (index == control.TransparentColor) continue;
                const GifColorType c = map->Colors[index];
                screen.setPixel(d.Left + x, d.Top + y, qRgb(c.Red, c.Green, c.Blue));
            }
        }
    }
    return screen;
}

// A 2 s counting reel at 30 fps with a tone per second. Its settings speed the first second
// up twice, so the output lasts 1.5 s: output t < 0.5 shows source 2t, later ones source
// t + 0.5.
class ExporterTest : public test::SharedReelTest<ExporterTest> {
public:
    static test::ReelSpec reelSpec() {
        test::ReelSpec spec;
        spec.screen = {2.0, kFps, true};
        return spec;
    }

protected:
    static ProjectSettings spedUp() {
        ProjectSettings settings = reel_->info().settings;
        settings.speeds.push_back(SpeedSegment{Uuid::random(), 0.0, 1.0, 2.0});
        return settings;
    }

    static ExportOptions mp4Options() {
        ExportOptions options;
        options.shortSide = test::kReelHeight;
        options.fps = kFps;
        return options;
    }

    static ExportOptions gifOptions() {
        ExportOptions options;
        options.format = ExportFormat::gif;
        options.gifWidth = test::kReelWidth;
        options.gifFPS = 10;
        return options;
    }

    struct Run {
        Status status = success();
        std::vector<double> progress;
        std::vector<ExportFrame> previews;
    };

    // Exports with callbacks that record what they get; `cancelAfter` stops the export at that
    // progress report.
    static Run exportTo(const std::filesystem::path& to, const ExportOptions& options, const ProjectSettings& settings,
                        std::optional<int> cancelAfter = {}, bool wantPreviews = true) {
        Run run;
        ExportCancel cancel;
        std::mutex lock;
        const ExportFrameCallback onFrame = [&](const ExportFrame& frame) {
            std::lock_guard guard(lock);
            run.previews.push_back(frame);
        };
        run.status = Exporter::exportReel(*reel_, settings, options, to, std::nullopt, cancel,
                                          wantPreviews ? onFrame : ExportFrameCallback{}, [&](double fraction) {
                                              std::lock_guard guard(lock);
                                              run.progress.push_back(fraction);
                                              if (cancelAfter && static_cast<int>(run.progress.size()) == *cancelAfter)
                                                  cancel.cancel();
                                          });
        return run;
    }

    static nlohmann::json probe(const std::filesystem::path& file) {
        const std::string out = test::runFfprobe({"-show_entries",
                                                  "stream=codec_type,codec_name,profile,width,"
                                                  "height,r_frame_rate,nb_frames,color_primaries,"
                                                  "color_transfer,color_space,sample_rate,channels",
                                                  "-of", "json", file.string()});
        return nlohmann::json::parse(out, nullptr, false);
    }

    static std::vector<std::filesystem::path> filesIn(const std::filesystem::path& folder) {
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) files.push_back(entry.path());
        return files;
    }
};

TEST_F(ExporterTest, Mp4StreamsAreH264HighAndAacStereo) {
    test::TempDir out;
    const auto file = out / "reel.mp4";
    const Run run = exportTo(file, mp4Options(), spedUp());
    ASSERT_TRUE(run.status.ok()) << run.status.error().message;
    const nlohmann::json info = probe(file);
    ASSERT_TRUE(info.contains("streams"));
    ASSERT_EQ(info["streams"].size(), 2u);
    for (const auto& stream : info["streams"]) {
        if (stream["codec_type"] == "video") {
            EXPECT_EQ(stream["codec_name"], "h264");
            EXPECT_EQ(stream["profile"], "High");
            EXPECT_EQ(stream["width"], test::kReelWidth);
            EXPECT_EQ(stream["height"], test::kReelHeight);
            EXPECT_EQ(stream["r_frame_rate"], "30/1");
            EXPECT_EQ(stream["nb_frames"], "45");  // 1.5 s at 30 fps
            EXPECT_EQ(stream["color_primaries"], "bt709");
            EXPECT_EQ(stream["color_transfer"], "bt709");
            EXPECT_EQ(stream["color_space"], "bt709");
        } else {
            EXPECT_EQ(stream["codec_type"], "audio");
            EXPECT_EQ(stream["codec_name"], "aac");
            EXPECT_EQ(stream["sample_rate"], "48000");
            EXPECT_EQ(stream["channels"], 2);
        }
    }
}

TEST_F(ExporterTest, Mp4PicturesAndSoundFollowTheMap) {
    test::TempDir out;
    const auto file = out / "reel.mp4";
    ASSERT_TRUE(exportTo(file, mp4Options(), spedUp()).status.ok());

    auto reader = MovieReader::open(file);
    ASSERT_TRUE(reader.ok());
    // output frame -> source frame: 2n while sped up, then 30 + (n - 15)
    const std::pair<int, int> frames[] = {{0, 0}, {5, 10}, {14, 28}, {15, 30}, {30, 45}, {44, 59}};
    for (const auto& [output, source] : frames) {
        auto frame = reader->frameAt(output / static_cast<double>(kFps));
        ASSERT_TRUE(frame.ok());
        EXPECT_EQ(test::countedIndex(frame->image), source) << "output frame " << output;
    }

    auto sound = readAudioPcm(file, 0.0, 1.5);
    ASSERT_TRUE(sound.ok());
    const std::span<const float> pcm(*sound);
    auto at = [&](double from, double to) {
        return pcm.subspan(static_cast<std::size_t>(from * 48000) * 2,
                           static_cast<std::size_t>((to - from) * 48000) * 2);
    };
    EXPECT_EQ(test::dominantSecond(at(0.05, 0.45), 2), 0);
    EXPECT_EQ(test::dominantSecond(at(0.55, 1.45), 2), 1);
}

TEST_F(ExporterTest, GifLoopsWithDelaysThatAddUpToTheLength) {
    test::TempDir out;
    const auto file = out / "reel.gif";
    const Run run = exportTo(file, gifOptions(), spedUp());
    ASSERT_TRUE(run.status.ok()) << run.status.error().message;

    int error = 0;
    GifFileType* gif = DGifOpenFileName(file.c_str(), &error);
    ASSERT_NE(gif, nullptr);
    ASSERT_EQ(DGifSlurp(gif), GIF_OK);
    EXPECT_EQ(gif->SWidth, test::kReelWidth);
    EXPECT_EQ(gif->SHeight, test::kReelHeight);
    EXPECT_EQ(gif->ImageCount, 15);  // 1.5 s at 10 fps
    int totalDelay = 0;
    bool loopsForever = false;
    for (int i = 0; i < gif->ImageCount; ++i) {
        GraphicsControlBlock control{};
        ASSERT_EQ(DGifSavedExtensionToGCB(gif, i, &control), GIF_OK);
        totalDelay += control.DelayTime;
        const SavedImage& image = gif->SavedImages[i];
        for (int e = 0; e + 1 < image.ExtensionBlockCount; ++e) {
            const ExtensionBlock& block = image.ExtensionBlocks[e];
            if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
                std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0) {
                const ExtensionBlock& data = image.ExtensionBlocks[e + 1];
                loopsForever = data.ByteCount == 3 && data.Bytes[0] == 1 && data.Bytes[1] == 0 && data.Bytes[2] == 0;
            }
        }
    }
    EXPECT_EQ(totalDelay, 150);
    EXPECT_TRUE(loopsForever);
    // Frame 5 (output 0.5 s) shows source 1 s, frame 30, once frames 0 to 5 are drawn one
    // over the other as a viewer does.
    EXPECT_EQ(test::countedIndex(screenAfter(gif, 5)), 30);
    DGifCloseFile(gif, &error);
}

struct ProgressCase {
    const char* name;
    ExportOptions options;
    int total;
    std::vector<int> previewIndices;
};

TEST_F(ExporterTest, ProgressRisesToASingleOneAndPreviewsComeAtTheirFrames) {
    const ProgressCase cases[] = {
        {"MP4 at 30 fps", mp4Options(), 45, {1, 6, 11, 16, 21, 26, 31, 36, 41}},
        {"GIF at 10 fps", gifOptions(), 15, {1, 4, 7, 10, 13}},
    };
    for (const auto& c : cases) {
        test::TempDir out;
        const Run run = exportTo(out / "reel.out", c.options, spedUp());
        ASSERT_TRUE(run.status.ok()) << c.name << ": " << run.status.error().message;
        ASSERT_FALSE(run.progress.empty()) << c.name;
        EXPECT_EQ(run.progress.back(), 1.0) << c.name;
        for (std::size_t i = 0; i + 1 < run.progress.size(); ++i) {
            EXPECT_LE(run.progress[i], 0.99) << c.name;
            EXPECT_LE(run.progress[i], run.progress[i + 1]) << c.name;
        }
        EXPECT_GT(run.progress.size(), 2u) << c.name;
        std::vector<int> indices;
        for (const auto& preview : run.previews) {
            indices.push_back(preview.index);
            EXPECT_EQ(preview.total, c.total) << c.name;
            EXPECT_EQ(preview.image.size(), QSize(test::kReelWidth, test::kReelHeight)) << c.name;
        }
        EXPECT_EQ(indices, c.previewIndices) << c.name;
    }
}

TEST_F(ExporterTest, WithoutAFrameCallbackNoPreviewIsSentButProgressIs) {
    test::TempDir out;
    const Run run = exportTo(out / "reel.mp4", mp4Options(), spedUp(), std::nullopt, false);
    ASSERT_TRUE(run.status.ok());
    EXPECT_TRUE(run.previews.empty());
    EXPECT_EQ(run.progress.back(), 1.0);
}

TEST_F(ExporterTest, StoppingMidwayLeavesTheOldFileAndNoOther) {
    for (const ExportOptions& options : {mp4Options(), gifOptions()}) {
        test::TempDir out;
        const auto target = out / "reel.out";
        test::writeFile(target, "an older render");
        const Run run = exportTo(target, options, spedUp(), 3);
        ASSERT_FALSE(run.status.ok()) << options.label();
        EXPECT_TRUE(isCancellation(run.status.error())) << options.label();
        EXPECT_FALSE(Exporter::Failure::is(run.status.error()));
        EXPECT_EQ(test::readFile(target), "an older render") << options.label();
        EXPECT_EQ(filesIn(out.path()), std::vector<std::filesystem::path>{target}) << options.label();
        EXPECT_TRUE(std::find(run.progress.begin(), run.progress.end(), 1.0) == run.progress.end());

        // Without an older file nothing at all is left.
        std::filesystem::remove(target);
        EXPECT_TRUE(isCancellation(exportTo(target, options, spedUp(), 2).status.error()));
        EXPECT_TRUE(filesIn(out.path()).empty()) << options.label();
    }
}

TEST_F(ExporterTest, AFinishedRenderReplacesTheOldFile) {
    test::TempDir out;
    const auto target = out / "reel.mp4";
    test::writeFile(target, "an older render");
    ASSERT_TRUE(exportTo(target, mp4Options(), spedUp()).status.ok());
    EXPECT_NE(test::readFile(target), "an older render");
    EXPECT_EQ(filesIn(out.path()), std::vector<std::filesystem::path>{target});
}

TEST_F(ExporterTest, FailuresLeaveTheOldTargetAlone) {
    struct Case {
        const char* name;
        std::function<void(ProjectSettings&)> edit;
        std::string message;  // empty: any error that is not a stop
    };
    const Case cases[] = {
        {"everything trimmed away", [](ProjectSettings& s) { s.trimEnd = 0.01; },
         "Nothing is left to export \u2014 the whole recording is cut or trimmed away."},
        {"everything cut away",
         [](ProjectSettings& s) {
             s.cuts.push_back(CutSegment{Uuid::random(), 0.0, 1.99});
         },
         "Nothing is left to export \u2014 the whole recording is cut or trimmed away."},
        {"sped up beyond a frame",
         [](ProjectSettings& s) {
             s.speeds = {SpeedSegment{Uuid::random(), 0.0, 2.0, 1e9}};
         },
         "Nothing is left to export \u2014 the speed changes play what is kept in less than a frame."},
    };
    for (const auto& c : cases) {
        test::TempDir out;
        const auto target = out / "reel.mp4";
        test::writeFile(target, "an older render");
        ProjectSettings settings = spedUp();
        c.edit(settings);
        const Run run = exportTo(target, mp4Options(), settings);
        ASSERT_FALSE(run.status.ok()) << c.name;
        EXPECT_EQ(run.status.error().message, c.message) << c.name;
        EXPECT_TRUE(Exporter::Failure::is(run.status.error())) << c.name;
        EXPECT_EQ(test::readFile(target), "an older render") << c.name;
        EXPECT_TRUE(run.progress.empty()) << c.name;
    }
}

// The render reads the reel's files; whatever name leads to one of them, it is never the target.
TEST_F(ExporterTest, TheReelsOwnFilesAreNeverTheTarget) {
    ASSERT_TRUE(reel_->save());  // a reel on disk has its project file
    test::TempDir out;
    std::filesystem::create_hard_link(reel_->rawURL(), out / "linked.mp4");
    std::filesystem::create_symlink(reel_->infoURL(), out / "symlinked.mp4");
    const std::filesystem::path targets[] = {reel_->rawURL(), reel_->infoURL(), reel_->folder() / "." / "project.json",
                                             out / "linked.mp4", out / "symlinked.mp4"};
    for (const auto& target : targets) {
        SCOPED_TRACE(target.string());
        const std::string before = test::readFile(target);
        const Run run = exportTo(target, mp4Options(), spedUp());
        ASSERT_FALSE(run.status.ok());
        EXPECT_NE(run.status.error().message.find("is the reel’s own"), std::string::npos)
            << run.status.error().message;
        EXPECT_EQ(test::readFile(target), before);
        EXPECT_TRUE(run.progress.empty());
    }
    EXPECT_EQ(filesIn(out.path()).size(), 2u);
}

TEST_F(ExporterTest, AFileThatCannotTakeThePlaceOfTheTargetIsRemoved) {
    // The target is a folder with something in it: the finished file cannot replace it.
    test::TempDir out;
    const auto target = out / "reel.mp4";
    std::filesystem::create_directories(target);
    test::writeFile(target / "keep.txt", "kept");
    const Run run = exportTo(target, mp4Options(), spedUp());
    ASSERT_FALSE(run.status.ok());
    EXPECT_FALSE(isCancellation(run.status.error()));
    EXPECT_EQ(test::readFile(target / "keep.txt"), "kept");
    EXPECT_EQ(filesIn(out.path()), std::vector<std::filesystem::path>{target});
    EXPECT_TRUE(std::find(run.progress.begin(), run.progress.end(), 1.0) == run.progress.end());
}

// A write that fails part way (the disk fills up) names the movie asked for, never the hidden
// file the encoder was writing into, and leaves nothing behind.
TEST_F(ExporterTest, AFailedWriteNamesTheMovieAndLeavesNothing) {
    for (const ExportOptions& options : {mp4Options(), gifOptions()}) {
        SCOPED_TRACE(options.label());
        test::TempDir out;
        const auto target = out / (options.format == ExportFormat::gif ? "reel.gif" : "reel.mp4");
        Run run;
        {
            const test::FileSizeLimit limit(4 * 1024);
            run = exportTo(target, options, spedUp());
        }
        ASSERT_FALSE(run.status.ok());
        const std::string& message = run.status.error().message;
        EXPECT_EQ(message.find(".partial"), std::string::npos) << message;
        EXPECT_EQ(message.find(".lumivid-"), std::string::npos) << message;
        EXPECT_TRUE(filesIn(out.path()).empty());
    }
}

TEST_F(ExporterTest, MissingFoldersAreCreated) {
    test::TempDir out;
    const auto target = out / "a" / "b" / "c" / "reel.gif";
    ASSERT_TRUE(exportTo(target, gifOptions(), spedUp()).status.ok());
    EXPECT_TRUE(std::filesystem::is_regular_file(target));
}

TEST_F(ExporterTest, BothKindsOfFileGetTheSamePermissions) {
    // The GIF library alone would make its files readable by their owner only.
    test::TempDir out;
    ASSERT_TRUE(exportTo(out / "reel.mp4", mp4Options(), spedUp()).status.ok());
    ASSERT_TRUE(exportTo(out / "reel.gif", gifOptions(), spedUp()).status.ok());
    EXPECT_EQ(std::filesystem::status(out / "reel.gif").permissions(),
              std::filesystem::status(out / "reel.mp4").permissions());
}

TEST_F(ExporterTest, TheRendersShapeOverridesTheReels) {
    test::TempDir out;
    ExportOptions options = mp4Options();
    options.aspect = AspectRatio::square;
    const ProjectSettings settings = spedUp();
    ASSERT_TRUE(exportTo(out / "square.mp4", options, settings).status.ok());
    const nlohmann::json info = probe(out / "square.mp4");
    ASSERT_TRUE(info.contains("streams"));
    for (const auto& stream : info["streams"]) {
        if (stream["codec_type"] != "video") continue;
        EXPECT_EQ(stream["width"], test::kReelHeight);
        EXPECT_EQ(stream["height"], test::kReelHeight);
    }
    EXPECT_EQ(settings.aspect, AspectRatio::original);
}

// A recording of counting pictures with its index in front, as a damaged file keeps it readable.
void writeRecordingIndexedInFront(const std::filesystem::path& raw, int frames) {
    MovieWriterSettings settings;
    settings.width = test::kReelWidth;
    settings.height = test::kReelHeight;
    settings.fps = kFps;
    settings.encoderPreset = "ultrafast";
    settings.index = MovieIndex::atFront;
    std::filesystem::create_directories(raw.parent_path());
    auto writer = MovieWriter::create(raw, settings);
    ASSERT_TRUE(writer.ok());
    for (int n = 0; n < frames; ++n) ASSERT_TRUE(writer->writeVideo(test::countingPicture(n), n / 30.0).ok());
    ASSERT_TRUE(writer->finish().ok());
}

TEST(ExporterWithABrokenRecording, PicturesThatCannotBeDecodedFailTheExport) {
    // The movie's index is at the front and intact; every picture after it is cut away.
    test::TempDir dir;
    const auto raw = dir / "reel" / "raw.mov";
    ASSERT_NO_FATAL_FAILURE(writeRecordingIndexedInFront(raw, 30));
    const std::string bytes = test::readFile(raw);
    const auto mdat = bytes.find("mdat");
    ASSERT_NE(mdat, std::string::npos);
    test::writeFile(raw, bytes.substr(0, mdat + 4));

    ProjectInfo info;
    info.duration = 1;
    info.width = test::kReelWidth;
    info.height = test::kReelHeight;
    const Project reel(dir / "reel", info);
    // Neither writer may report success without a single picture: a GIF that got no frame is
    // a failure like a movie that got none.
    for (const ExportFormat format : kAllExportFormats) {
        const auto target = dir / (format == ExportFormat::gif ? "out.gif" : "out.mp4");
        test::writeFile(target, "an older render");
        ExportOptions options;
        options.format = format;
        options.shortSide = test::kReelHeight;
        options.gifWidth = test::kReelWidth;
        ExportCancel cancel;
        bool finished = false;
        const Status result = Exporter::exportReel(reel, info.settings, options, target, std::nullopt, cancel, {},
                                                   [&](double fraction) { finished = finished || fraction == 1.0; });
        ASSERT_FALSE(result.ok()) << rawValue(format);
        EXPECT_EQ(result.error().message, "Couldn\u2019t read the recording.") << rawValue(format);
        // The short message hides nothing: the reader's own failure, naming the file, is its cause.
        EXPECT_NE(result.error().cause.find("FFmpeg"), std::string::npos) << result.error().cause;
        EXPECT_NE(result.error().cause.find("raw.mov"), std::string::npos) << result.error().cause;
        EXPECT_FALSE(finished) << rawValue(format);
        EXPECT_EQ(test::readFile(target), "an older render") << rawValue(format);
    }
}

TEST(ExporterWithABrokenRecording, ARecordingCutShortFailsNamingWhereItStops) {
    // Three seconds written with the index in front, then the file cut right after the
    // picture at two seconds: a raw.mov whose recording was stopped by a full disk or a crash.
    test::TempDir dir;
    const auto raw = dir / "reel" / "raw.mov";
    ASSERT_NO_FATAL_FAILURE(writeRecordingIndexedInFront(raw, 3 * kFps));
    const int lastKept = 2 * kFps;
    std::istringstream packets(test::runFfprobe(
        {"-select_streams", "v:0", "-show_entries", "packet=pos,size", "-of", "csv=p=0", raw.string()}));
    std::string line;
    bool cut = false;
    for (int n = 0; n <= lastKept && std::getline(packets, line); ++n) {
        if (n < lastKept) continue;
        const auto comma = line.find(',');
        ASSERT_NE(comma, std::string::npos) << line;
        const auto size = std::stoull(line.substr(0, comma));
        const auto pos = std::stoull(line.substr(comma + 1));
        std::filesystem::resize_file(raw, pos + size);
        cut = true;
    }
    ASSERT_TRUE(cut);

    ProjectInfo info;
    info.name = "Cut Short";
    info.duration = 3;
    info.width = test::kReelWidth;
    info.height = test::kReelHeight;
    const Project reel(dir / "reel", info);
    for (const ExportFormat format : kAllExportFormats) {
        const test::TempDir out;
        const auto target = out / (format == ExportFormat::gif ? "out.gif" : "out.mp4");
        ExportOptions options;
        options.format = format;
        options.shortSide = test::kReelHeight;
        options.fps = kFps;
        options.gifWidth = test::kReelWidth;
        ExportCancel cancel;
        std::string note = "untouched";
        const Status result =
            Exporter::exportReel(reel, info.settings, options, target, std::nullopt, cancel, {}, [](double) {}, &note);
        ASSERT_FALSE(result.ok()) << rawValue(format);
        EXPECT_NE(result.error().message.find("0:02"), std::string::npos) << result.error().message;
        EXPECT_NE(result.error().message.find("Cut Short"), std::string::npos) << result.error().message;
        EXPECT_EQ(note, "") << rawValue(format);
        // Neither the movie nor a hidden part of it is left.
        EXPECT_TRUE(std::filesystem::is_empty(out.path())) << rawValue(format);
    }
}

// Where a note or a failure says the picture froze or was damaged: "at 0:01 for 0.5 s" or
// "from 0:01 its pictures are lost for 1.8 s", as seconds (whole ones, as written) and length.
std::optional<std::pair<double, double>> saidStretch(const std::string& said) {
    for (const char* before : {" at ", " from "}) {
        const auto at = said.find(before);
        if (at == std::string::npos) continue;
        const auto colon = said.find(':', at);
        const auto forWord = said.find(" for ", colon);
        if (colon == std::string::npos || forWord == std::string::npos) continue;
        const double minutes = std::strtod(said.c_str() + at + std::strlen(before), nullptr);
        const double seconds = std::strtod(said.c_str() + colon + 1, nullptr);
        const double length = std::strtod(said.c_str() + forWord + 5, nullptr);
        return std::make_pair(minutes * 60 + seconds, length);
    }
    return std::nullopt;
}

// A recording with garbage written over a known stretch of its data renders with a note, or
// fails, saying where the picture is frozen or damaged, and that place overlaps the garbage;
// the same recording whole renders without a word.
TEST(ExporterWithABrokenRecording, DamageIsSaidWhereTheGarbageIs) {
    const struct {
        const char* name;
        double fromSeconds;  // garbage over the pictures from here…
        double toSeconds;    // …to here; none when equal
        bool fails;
    } cases[] = {
        {"clean", 0.0, 0.0, false},
        {"a few pictures", 1.5, 1.6, false},
        {"over a key frame", 1.2, 2.6, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const auto raw = dir / "reel" / "raw.mov";
        std::filesystem::create_directories(raw.parent_path());
        // A key frame every second, as the recorder writes one every two.
        ASSERT_TRUE(test::runFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x180:rate=30", "-t", "4", "-c:v", "libx264",
                                     "-preset", "ultrafast", "-g", "30", "-pix_fmt", "yuv420p", raw.string()}));
        std::optional<test::GarbageStretch> garbage;
        if (c.toSeconds > c.fromSeconds) {
            garbage = test::writeGarbage(raw, c.fromSeconds, c.toSeconds);
            ASSERT_TRUE(garbage.has_value());
        }
        ProjectInfo info;
        info.name = "Garbled";
        info.duration = 4;
        info.width = 320;
        info.height = 180;
        const Project reel(dir / "reel", info);
        ExportOptions options;
        options.shortSide = 180;
        options.fps = kFps;
        ExportCancel cancel;
        std::string note;
        const Status result = Exporter::exportReel(reel, info.settings, options, dir / "out.mp4", std::nullopt,
                                                   cancel, {}, [](double) {}, &note);
        ASSERT_EQ(!result.ok(), c.fails) << (result.ok() ? note : result.error().message);
        if (!garbage) {
            EXPECT_EQ(note, "");
            continue;
        }
        const std::string said = c.fails ? result.error().message : note;
        ASSERT_FALSE(said.empty());
        EXPECT_NE(said.find(c.fails ? "Garbled" : "where the recording is damaged"), std::string::npos) << said;
        EXPECT_EQ(said.find("0.0 s"), std::string::npos) << said;
        const auto stretch = saidStretch(said);
        ASSERT_TRUE(stretch.has_value()) << said;
        EXPECT_GT(stretch->second, 0.0) << said;
        // The time is written in whole seconds: the stretch begins within the second it names.
        EXPECT_LT(stretch->first, garbage->toSeconds) << said;
        EXPECT_GT(stretch->first + 1.0 + stretch->second, garbage->fromSeconds) << said;
    }
}

// Each output frame of a render at another rate than the recording's shows the recording's
// frame on screen at that moment, the one its sound plays beside: at 60 fps a 30 fps
// recording's frame n fills output frames 2n and 2n + 1, never 2n - 1.
TEST_F(ExporterTest, EachOutputFrameShowsTheRecordingsFrameOnScreenThen) {
    test::TempDir out;
    const auto file = out / "sixty.mp4";
    ExportOptions options = mp4Options();
    options.fps = 60;
    ASSERT_TRUE(exportTo(file, options, reel_->info().settings, std::nullopt, false).status.ok());
    auto reader = MovieReader::open(file);
    ASSERT_TRUE(reader.ok());
    for (int k = 0; k < 2 * 60; ++k) {
        auto frame = reader->frameAt(k / 60.0);
        ASSERT_TRUE(frame.ok());
        EXPECT_EQ(test::countedIndex(frame->image), k / 2) << "output frame " << k;
    }
}

// The reel made of a movie as the import makes it: its movie copied in as raw.mov and
// registered.
std::optional<Project> registeredReel(const std::filesystem::path& movie, const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(movie, folder / "raw.mov");
    Project::Registration registration;
    registration.name = movie.stem().string();
    registration.hasAudio = true;
    auto reel = Project::registerReel(folder, registration);
    EXPECT_TRUE(reel.ok()) << reel.error().describe();
    return reel.ok() ? std::optional<Project>(*reel) : std::nullopt;
}

// The recording's flat red shows in the middle of every output frame (a black frame would not).
bool redInTheMiddle(const QImage& frame) {
    const QRgb middle = frame.pixel(frame.width() / 2, frame.height() / 2);
    return qRed(middle) > 160 && qGreen(middle) < 110 && qBlue(middle) < 110;
}

float peakOf(const std::vector<float>& pcm) {
    float peak = 0;
    for (const float sample : pcm) peak = std::max(peak, std::abs(sample));
    return peak;
}

// Movies as users bring them, each imported and rendered: the render lasts as long as the
// picture (not from the file's time 0, nor as long as sound that runs past the picture), its
// first frame and every frame of the looping GIF show the picture, and its sound never passes
// full scale (5.1 mixed to stereo keeps its level).
TEST(ExporterWithBroughtMovies, RendersFromTheFirstPictureAtItsLengthUnclipped) {
    test::TempDir dir;
    for (const test::BroughtMovie& movie : test::broughtMovies()) {
        if (movie.pictureSeconds <= 0) continue;
        SCOPED_TRACE(movie.name);
        const auto made = test::makeBroughtMovie(movie.kind, dir.path());
        ASSERT_TRUE(made.has_value());
        const auto reel = registeredReel(*made, dir / (std::string("reel ") + movie.file));
        ASSERT_TRUE(reel.has_value());
        EXPECT_NEAR(reel->info().duration, movie.pictureSeconds, 0.034) << "the reel's length";

        ExportCancel cancel;
        ExportOptions mp4;
        mp4.shortSide = test::kReelHeight;
        mp4.fps = kFps;
        const auto file = dir / (std::string(movie.file) + ".mp4");
        ASSERT_TRUE(Exporter::exportReel(*reel, reel->info().settings, mp4, file, std::nullopt, cancel, {},
                                         [](double) {})
                        .ok());
        auto reader = MovieReader::open(file);
        ASSERT_TRUE(reader.ok());
        const int frames = static_cast<int>(std::lround(movie.pictureSeconds * kFps));
        EXPECT_EQ(test::probeStream(file, "v:0")["nb_read_frames"], std::to_string(frames));
        auto first = reader->frameAt(0.0);
        ASSERT_TRUE(first.ok());
        EXPECT_TRUE(redInTheMiddle(first->image)) << "the first frame shows the first picture";
        auto sound = readAudioPcm(file, 0.0, movie.pictureSeconds);
        ASSERT_TRUE(sound.ok()) << sound.error().message;
        const float peak = peakOf(*sound);
        EXPECT_LE(peak, 1.0f);
        // The level kept, within what FFmpeg's AAC coder does to a lone tone (coded twice here).
        if (movie.kind == test::Brought::surround) {
            EXPECT_NEAR(peak, test::surroundLevel(), 0.25);
        }

        ExportOptions gif;
        gif.format = ExportFormat::gif;
        gif.gifWidth = test::kReelWidth;
        gif.gifFPS = 10;
        const auto loop = dir / (std::string(movie.file) + ".gif");
        ASSERT_TRUE(Exporter::exportReel(*reel, reel->info().settings, gif, loop, std::nullopt, cancel, {},
                                         [](double) {})
                        .ok());
        int error = 0;
        std::unique_ptr<GifFileType, void (*)(GifFileType*)> opened(DGifOpenFileName(loop.c_str(), &error),
                                                                    [](GifFileType* g) { DGifCloseFile(g, nullptr); });
        ASSERT_NE(opened, nullptr);
        ASSERT_EQ(DGifSlurp(opened.get()), GIF_OK);
        EXPECT_EQ(opened->ImageCount, static_cast<int>(std::lround(movie.pictureSeconds * 10)));
        for (int i = 0; i < opened->ImageCount; ++i) {
            EXPECT_TRUE(redInTheMiddle(screenAfter(opened.get(), i))) << "GIF frame " << i;
        }
    }
}

// A recording whose sound track holds no sound (a microphone that gave nothing, as the
// recorder's writer leaves it) or whose sound cannot be decoded renders all the same: the MP4
// without sound, said once in the finished render's note; the GIF, which has no sound of its
// own, with nothing to say.
TEST(ExporterWithoutSound, AnEmptyOrUnreadableSoundTrackRendersWithoutSoundAndSaysSo) {
    test::TempDir dir;
    const auto withEmptyTrack = [&](const char* name, MovieIndex index) -> std::optional<Project> {
        const auto folder = dir / name;
        std::filesystem::create_directories(folder);
        MovieWriterSettings settings;
        settings.width = test::kReelWidth;
        settings.height = test::kReelHeight;
        settings.fps = kFps;
        settings.encoderPreset = "ultrafast";
        settings.sound = SoundTrack::aac;
        settings.index = index;
        auto writer = MovieWriter::create(folder / "raw.mov", settings);
        if (!writer) return std::nullopt;
        for (int n = 0; n < kFps; ++n) {
            if (!writer->writeVideo(test::countingPicture(n), static_cast<double>(n) / kFps)) return std::nullopt;
        }
        if (!writer->finish()) return std::nullopt;
        Project::Registration registration;
        registration.hasAudio = true;
        auto reel = Project::registerReel(folder, registration);
        return reel ? std::optional<Project>(*reel) : std::nullopt;
    };
    // A sound stream in a format nothing decodes: its sample description renamed.
    const auto withUndecodableSound = [&]() -> std::optional<Project> {
        const auto folder = dir / "undecodable";
        std::filesystem::create_directories(folder);
        const auto movie = dir / "pcm.mov";
        if (!test::runFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=160x90:rate=30", "-f", "lavfi", "-i",
                              "sine=frequency=440:sample_rate=48000", "-t", "1", "-c:v", "libx264", "-preset",
                              "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "pcm_s16le", movie.string()})) {
            return std::nullopt;
        }
        std::string bytes = test::readFile(movie);
        const auto tag = bytes.find("sowt");
        if (tag == std::string::npos) return std::nullopt;
        bytes.replace(tag, 4, "zzzz");
        test::writeFile(folder / "raw.mov", bytes);
        Project::Registration registration;
        registration.hasAudio = true;
        auto reel = Project::registerReel(folder, registration);
        return reel ? std::optional<Project>(*reel) : std::nullopt;
    };
    const struct {
        const char* name;
        std::optional<Project> reel;
        std::string_view note;
    } cases[] = {
        {"an empty track, fragmented as a recording", withEmptyTrack("fragmented", MovieIndex::fragmented),
         Exporter::Failure::kSoundTrackEmpty},
        // FFmpeg leaves out a track of no samples where the index is whole: no sound, nothing lost.
        {"an empty track, index in front", withEmptyTrack("in front", MovieIndex::atFront), ""},
        {"sound in no format Lumivid decodes", withUndecodableSound(), Exporter::Failure::kSoundUnreadable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.reel.has_value());
        for (const ExportFormat format : kAllExportFormats) {
            const bool gif = format == ExportFormat::gif;
            SCOPED_TRACE(rawValue(format));
            ExportOptions options;
            options.format = format;
            options.shortSide = test::kReelHeight;
            options.fps = kFps;
            options.gifWidth = test::kReelWidth;
            ExportCancel cancel;
            std::string note = "not told";
            const auto file = dir / (std::string(c.name) + (gif ? ".gif" : ".mp4"));
            const Status done = Exporter::exportReel(*c.reel, c.reel->info().settings, options, file, std::nullopt,
                                                     cancel, {}, [](double) {}, &note);
            ASSERT_TRUE(done.ok()) << done.error().describe();
            ASSERT_TRUE(std::filesystem::exists(file));
            EXPECT_EQ(note, gif ? std::string() : std::string(c.note));
            if (!gif) {
                EXPECT_EQ(test::runFfprobe({"-show_entries", "stream=codec_type", "-of", "csv=p=0", file.string()}),
                          "video\n");
            }
        }
    }
}

TEST(ExporterWithoutSound, TheFileHasNoSoundTrack) {
    test::TempDir dir;
    test::ReelSpec spec;
    spec.screen = {1.0, kFps, false};
    auto reel = test::makeReel(dir / "reel", spec);
    ASSERT_TRUE(reel.has_value());
    ExportOptions options;
    options.shortSide = test::kReelHeight;
    options.fps = kFps;
    ExportCancel cancel;
    const auto file = dir / "silent.mp4";
    ASSERT_TRUE(Exporter::exportReel(*reel, reel->info().settings, options, file, std::nullopt, cancel, {}, [](double) {
                }).ok());
    const std::string streams =
        test::runFfprobe({"-show_entries", "stream=codec_type", "-of", "csv=p=0", file.string()});
    EXPECT_EQ(streams, "video\n");
}

}  // namespace
}  // namespace lumivid

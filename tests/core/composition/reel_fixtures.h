#pragma once

// Reels whose pictures and sound say where in the recording they come from, made at test
// time with our own movie writer. Shared by the composition and export tests (header only,
// since each test program builds its own folder's sources).

#include <gtest/gtest.h>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <filesystem>
#include <memory>
#include <numbers>
#include <optional>
#include <span>
#include <vector>

#include "core/media/movie_writer.h"
#include "core/model/project.h"
#include "core/model/project_info.h"
#include "support/temp_dir.h"

namespace lumivid::test {

constexpr int kReelWidth = 160;
constexpr int kReelHeight = 90;

// Frame n is two flat greys: the left half shows n / 10, the right half n % 10, each digit
// as a level far enough from its neighbours to survive H.264 and any scaling.
inline int digitLevel(int digit) { return 24 + 20 * digit; }

inline QImage countingPicture(int n, QSize size = {kReelWidth, kReelHeight}) {
    QImage picture(size, QImage::Format_RGB32);
    const int left = digitLevel(n / 10);
    const int right = digitLevel(n % 10);
    QPainter painter(&picture);
    painter.fillRect(QRect(0, 0, size.width() / 2, size.height()), QColor(left, left, left));
    painter.fillRect(QRect(size.width() / 2, 0, size.width() - size.width() / 2, size.height()),
                     QColor(right, right, right));
    return picture;
}

inline int digitAt(const QImage& picture, QPoint at) {
    const int level = qGreen(picture.pixel(at));
    return static_cast<int>(std::lround((level - 24) / 20.0));
}

// The frame index a counting picture shows, read at two points inside `area` (the place the
// recording was drawn; the whole picture by default).
inline int countedIndex(const QImage& picture, std::optional<QRect> area = std::nullopt) {
    const QRect r = area.value_or(picture.rect());
    const int y = r.top() + r.height() / 2;
    const int tens = digitAt(picture, QPoint(r.left() + r.width() * 3 / 10, y));
    const int units = digitAt(picture, QPoint(r.left() + r.width() * 7 / 10, y));
    return tens * 10 + units;
}

// Second k of a reel's sound is a tone of toneOfSecond(k) Hz.
inline double toneOfSecond(int second) { return 500.0 + 250.0 * second; }

// Goertzel power of `frequency` in the left channel of interleaved stereo at 48 kHz.
inline double tonePower(std::span<const float> stereo, double frequency) {
    const double w = 2.0 * std::numbers::pi * frequency / 48000.0;
    const double coefficient = 2.0 * std::cos(w);
    double s1 = 0;
    double s2 = 0;
    for (std::size_t i = 0; i < stereo.size(); i += 2) {
        const double s0 = stereo[i] + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return s1 * s1 + s2 * s2 - coefficient * s1 * s2;
}

// Which second's tone sounds loudest in a stretch of sound; -1 when it is silent.
inline int dominantSecond(std::span<const float> stereo, int seconds) {
    double energy = 0;
    for (std::size_t i = 0; i < stereo.size(); i += 2) energy += stereo[i] * stereo[i];
    if (stereo.empty() || energy / (stereo.size() / 2.0) < 1e-4) return -1;
    int best = 0;
    double bestPower = -1;
    for (int k = 0; k < seconds; ++k) {
        const double power = tonePower(stereo, toneOfSecond(k));
        if (power > bestPower) {
            bestPower = power;
            best = k;
        }
    }
    return best;
}

struct CountingMovie {
    double seconds = 3;
    int fps = 30;
    bool sound = false;
    QSize size{kReelWidth, kReelHeight};
};

// Writes a counting movie (and, with sound, the tones) with our own writer.
inline bool writeCountingMovie(const std::filesystem::path& path, const CountingMovie& movie) {
    MovieWriterSettings settings;
    settings.width = movie.size.width();
    settings.height = movie.size.height();
    settings.fps = movie.fps;
    settings.encoderPreset = "ultrafast";
    settings.sound = movie.sound ? SoundTrack::aac : SoundTrack::none;
    settings.index = MovieIndex::atEnd;
    auto writer = MovieWriter::create(path, settings);
    if (!writer) return false;
    const int frames = static_cast<int>(std::lround(movie.seconds * movie.fps));
    for (int n = 0; n < frames; ++n) {
        if (!writer->writeVideo(countingPicture(n, movie.size), static_cast<double>(n) / movie.fps)) {
            return false;
        }
    }
    if (movie.sound) {
        const auto total = static_cast<std::size_t>(std::lround(movie.seconds * 48000));
        std::vector<float> pcm(total * 2);
        for (std::size_t i = 0; i < total; ++i) {
            const double t = static_cast<double>(i) / 48000.0;
            const double f = toneOfSecond(static_cast<int>(t));
            const auto v = static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * f * t));
            pcm[2 * i] = v;
            pcm[2 * i + 1] = v;
        }
        if (!writer->writeAudio(pcm)) return false;
    }
    return writer->finish().ok();
}

struct ReelSpec {
    CountingMovie screen;
    std::optional<CountingMovie> camera;  // written as camera.mov when set
    double cameraOffset = 0;
    bool hasCamera = false;  // what the project says, whatever is on disk
};

// A reel folder held in memory: raw.mov (and camera.mov) on disk, the project not saved
// (nothing here reads project.json), no events.json (every reader falls back to no pointer).
inline std::optional<Project> makeReel(const std::filesystem::path& folder, const ReelSpec& spec) {
    std::filesystem::create_directories(folder);
    if (!writeCountingMovie(folder / "raw.mov", spec.screen)) return std::nullopt;
    if (spec.camera && !writeCountingMovie(folder / "camera.mov", *spec.camera)) return std::nullopt;
    ProjectInfo info;
    info.name = "Counting";
    info.duration = spec.screen.seconds;
    info.width = spec.screen.size.width();
    info.height = spec.screen.size.height();
    info.hasCamera = spec.hasCamera;
    info.cameraOffset = spec.cameraOffset;
    info.hasAudio = spec.screen.sound;
    info.settings.aspect = AspectRatio::original;
    return Project(folder, info);
}

// A suite whose tests all read one reel, made once for the suite because writing its movies
// is the slow part. `Suite` names its reel with a public `static ReelSpec reelSpec()`; being a
// template, each suite keeps a reel of its own.
template <typename Suite>
class SharedReelTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = std::make_unique<TempDir>();
        auto made = makeReel(dir_->path() / "reel", Suite::reelSpec());
        ASSERT_TRUE(made.has_value());
        reel_ = std::make_unique<Project>(*made);
    }
    static void TearDownTestSuite() {
        reel_.reset();
        dir_.reset();
    }

    static inline std::unique_ptr<Project> reel_;

private:
    static inline std::unique_ptr<TempDir> dir_;
};

}  // namespace lumivid::test

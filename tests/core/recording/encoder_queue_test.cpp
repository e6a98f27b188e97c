#include "core/recording/encoder_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <future>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/recording/capture_format.h"
#include "support/media_tools.h"
#include "support/temp_dir.h"

namespace lumivid {
namespace {

namespace fs = std::filesystem;

constexpr int kPacedWidth = 128;
constexpr int kPacedHeight = 72;
constexpr int kPacedFps = 30;
constexpr double kPacedStartHost = 100;  // the test clock's time of the first capture
// What a recording ended any way may lose: its last second.
constexpr double kMostLostSeconds = 1.0;

// A bar that moves with `n` over a corner of noise that changes every frame, so every picture
// is coded afresh.
QImage pacedPicture(int n) {
    QImage image(kPacedWidth, kPacedHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(0xff304050u);
    const int x = (n * 5) % (kPacedWidth - 8);
    auto noise = static_cast<quint32>(n) * 2654435761u + 7;
    for (int y = 0; y < kPacedHeight; ++y) {
        auto* row = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int i = 0; i < 8; ++i) row[x + i] = 0xffe0c080u;
        for (int i = 0; y < 32 && i < 32; ++i) {
            noise = noise * 1664525u + 1013904223u;
            row[i] = 0xff000000u | (noise >> 8);
        }
    }
    return image;
}

MovieWriterSettings pacedSettings() {
    return CaptureFormat::make(kPacedWidth, kPacedHeight, kPacedFps, VideoCodec::h264)
        ->writerSettings(SoundTrack::none);
}

// Where the finished movie keeps each of its frames: its time and the end of its bytes in the
// file. A frame was on the disk once the file reached that end: fragments are written whole,
// their index before their frames.
struct FramePlace {
    double seconds = 0;
    std::uintmax_t end = 0;
};

std::vector<FramePlace> framePlaces(const fs::path& movie) {
    std::istringstream out(test::runFfprobe({"-v", "error", "-select_streams", "v:0", "-show_entries",
                                             "packet=pts_time,size,pos", "-of", "compact=p=0", movie.string()}));
    std::vector<FramePlace> places;
    std::string line;
    while (std::getline(out, line)) {
        FramePlace place;
        std::uintmax_t size = 0;
        std::uintmax_t pos = 0;
        std::istringstream fields(line);
        std::string field;
        while (std::getline(fields, field, '|')) {
            const auto equals = field.find('=');
            if (equals == std::string::npos) continue;
            const std::string key = field.substr(0, equals);
            const std::string value = field.substr(equals + 1);
            if (key == "pts_time") place.seconds = std::stod(value);
            if (key == "size") size = std::stoull(value);
            if (key == "pos") pos = std::stoull(value);
        }
        place.end = pos + size;
        places.push_back(place);
    }
    return places;
}

// A screen captured at kPacedFps for `captureSeconds` into a live queue whose encoder takes
// `encodeSeconds` of the test's clock for each picture. The whole run happens on the encoder's
// thread, in the order a machine would live it: each picture the encoder takes moves the clock
// on by its cost, and the frames captured meanwhile are handed over then (the queue drops what
// it has no room for); an encoder that has caught up waits, the clock moving to the next
// capture. So a run is the same every time, however fast the build. As each picture goes to
// the encoder, the movie's size on the disk is noted with the time.
class PacedCapture {
public:
    struct DiskSample {
        double hostTime = 0;
        std::uintmax_t bytes = 0;
    };
    struct Taken {
        double movieSeconds = 0;
        double hostTime = 0;  // when the encoder took it
    };

    PacedCapture(fs::path movie, double encodeSeconds, double captureSeconds)
        : movie_(std::move(movie)),
          encodeSeconds_(encodeSeconds),
          frames_(static_cast<int>(std::lround(captureSeconds * kPacedFps))) {
        for (int i = 0; i < 30; ++i) pictures_.push_back(pacedPicture(i));
    }

    // Captures, then stops as the recorder does: what is queued is written and the file
    // completed.
    Status run() {
        EncoderQueue::Options options;
        options.clock = [this] { return now_; };
        options.whenFull = EncoderQueue::WhenFull::drop;
        options.beforePicture = [this](double movieSeconds) { encoding(movieSeconds); };
        auto opened = EncoderQueue::open(movie_, pacedSettings(), std::move(options), nullptr);
        if (!opened) return opened.error();
        queue_ = std::move(opened).value();
        // Only the first picture is pushed from here: from the moment the encoder has it, the
        // capture's state is its thread's, so this thread reads none of it again.
        ++pushed_;
        queue_->pushPicture(pictures_[static_cast<std::size_t>(next_++)], 0.0);
        captured_.get_future().wait();
        return queue_->finish(std::nullopt);
    }

    double captureTime(int frame) const { return kPacedStartHost + static_cast<double>(frame) / kPacedFps; }
    double captureEnd() const { return captureTime(frames_); }
    int framesCaptured() const { return frames_; }
    const EncoderQueue& queue() const { return *queue_; }
    const std::vector<DiskSample>& disk() const { return disk_; }
    const std::vector<Taken>& taken() const { return taken_; }

private:
    void encoding(double movieSeconds) {
        std::error_code error;
        const std::uintmax_t bytes = fs::file_size(movie_, error);
        disk_.push_back(DiskSample{now_, error ? 0 : bytes});
        taken_.push_back(Taken{movieSeconds, now_});
        ++started_;
        now_ += encodeSeconds_;
        captureUntil(now_);
        if (waiting() == 0 && next_ < frames_) {
            now_ = std::max(now_, captureTime(next_));
            captureUntil(now_);
        }
    }

    void captureUntil(double hostTime) {
        while (next_ < frames_ && captureTime(next_) <= hostTime + 1e-9) {
            // Counted before it is handed over: the encoder may take it at once.
            const int frame = next_++;
            ++pushed_;
            queue_->pushPicture(pictures_[static_cast<std::size_t>(frame) % pictures_.size()],
                                static_cast<double>(frame) / kPacedFps);
        }
        if (next_ == frames_ && !capturedTold_) {
            capturedTold_ = true;
            captured_.set_value();
        }
    }

    std::int64_t waiting() const { return pushed_ - started_ - queue_->picturesDropped(); }

    fs::path movie_;
    double encodeSeconds_;
    int frames_;
    std::vector<QImage> pictures_;
    // Read and moved on the encoder's thread only, once the first picture is queued.
    double now_ = kPacedStartHost;
    int next_ = 0;
    std::int64_t pushed_ = 0;
    std::int64_t started_ = 0;
    std::vector<DiskSample> disk_;
    std::vector<Taken> taken_;
    std::promise<void> captured_;
    bool capturedTold_ = false;
    std::unique_ptr<EncoderQueue> queue_;
};

struct PaceCase {
    const char* name;
    double encodeSeconds;  // a picture's encoding, on the clock
    bool drops;
};

// However long the encoder takes for a picture, the recording reaches the disk in fragments
// at most a second apart, each frame within a second of its capture: a busy encoder drops
// frames (and counts them) rather than let them wait, and the frames it keeps keep their
// capture times.
TEST(EncoderQueuePace, FramesReachTheDiskWithinASecondWhateverTheEncodersPace) {
    const PaceCase cases[] = {
        {"an encoder that keeps up", 1.0 / 240, false},
        {"a tenth of a second a picture", 0.1, true},
        {"a third of a second a picture", 0.3, true},
    };
    for (const PaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        const test::TempDir folder;
        PacedCapture capture(folder / "raw.mov", c.encodeSeconds, 6.0);
        ASSERT_TRUE(capture.run());
        const EncoderQueue& queue = capture.queue();
        const auto places = framePlaces(folder / "raw.mov");

        // Every capture is either in the movie or counted as dropped.
        EXPECT_EQ(queue.picturesWritten() + queue.picturesDropped(), capture.framesCaptured());
        EXPECT_EQ(static_cast<std::int64_t>(places.size()), queue.picturesWritten());
        EXPECT_EQ(queue.picturesDropped() > 0, c.drops) << queue.picturesDropped() << " dropped";

        // The frames kept are at their capture times, gaps and all, up to the last one captured.
        ASSERT_EQ(places.size(), capture.taken().size());
        for (std::size_t i = 0; i < places.size(); ++i) {
            EXPECT_NEAR(places[i].seconds, capture.taken()[i].movieSeconds, 1e-3) << "frame " << i;
        }
        ASSERT_FALSE(places.empty());
        EXPECT_NEAR(places.back().seconds, static_cast<double>(capture.framesCaptured() - 1) / kPacedFps, 1e-3);

        // No picture waited long for the encoder: a full queue loses its oldest. (Once the
        // capture has ended, what is queued is written however long it takes.)
        double longestWait = 0;
        for (const auto& taken : capture.taken()) {
            if (taken.hostTime > capture.captureEnd()) break;
            longestWait = std::max(longestWait, taken.hostTime - (kPacedStartHost + taken.movieSeconds));
        }
        EXPECT_LE(longestWait, static_cast<double>(EncoderQueue::kPictureCapacity) / kPacedFps + 1e-9);

        // When each frame the encoder took while the capture ran reached the disk, and the
        // fragments' times.
        const auto& disk = capture.disk();
        std::vector<double> fragmentTimes;
        for (std::size_t i = 1; i < disk.size(); ++i) {
            if (disk[i].bytes > disk[i - 1].bytes) fragmentTimes.push_back(disk[i].hostTime);
        }
        double worstLatency = 0;
        // From the encoder's taking a frame of the movie's first seconds to its fragment on the disk.
        double worstEarlyWrite = 0;
        std::size_t reached = 0;
        for (const FramePlace& place : places) {
            const auto taken = std::find_if(capture.taken().begin(), capture.taken().end(), [&](const auto& t) {
                return std::abs(t.movieSeconds - place.seconds) < 1e-6;
            });
            if (taken == capture.taken().end() || taken->hostTime > capture.captureEnd()) continue;
            const auto onDisk = std::find_if(disk.begin(), disk.end(),
                                             [&](const PacedCapture::DiskSample& s) { return s.bytes >= place.end; });
            if (onDisk == disk.end()) continue;
            ++reached;
            worstLatency = std::max(worstLatency, onDisk->hostTime - (kPacedStartHost + place.seconds));
            if (place.seconds < EncoderQueue::kFirstSeconds) {
                worstEarlyWrite = std::max(worstEarlyWrite, onDisk->hostTime - taken->hostTime);
            }
        }
        // In the first seconds a coded frame waits at most a tenth of a second for its fragment
        // (seen at the next picture the encoder takes), so a kill then loses less.
        EXPECT_LE(worstEarlyWrite, EncoderQueue::kFirstSecondsFragmentWaitSeconds + c.encodeSeconds + 1e-9);
        ::testing::Test::RecordProperty(std::string("worst_capture_to_disk_ms, ") + c.name,
                                        static_cast<int>(std::lround(worstLatency * 1000)));
        EXPECT_GT(reached, 0u);
        EXPECT_LE(worstLatency, kMostLostSeconds);

        // Fragments at most a second apart while recording, the first within a second.
        double previous = kPacedStartHost;
        for (const double at : fragmentTimes) {
            if (at > capture.captureEnd()) break;
            EXPECT_LE(at - previous, kMostLostSeconds) << "fragment at " << at - kPacedStartHost << " s";
            previous = at;
        }
        // A kill just before any fragment reached the disk, or at the end, loses at most a second:
        // the movie then plays up to its newest frame on the disk.
        std::vector<double> kills = fragmentTimes;
        kills.push_back(capture.captureEnd());
        for (const double kill : kills) {
            if (kill > capture.captureEnd()) continue;
            double plays = kPacedStartHost;
            for (const FramePlace& place : places) {
                const auto before = std::find_if(disk.begin(), disk.end(), [&](const PacedCapture::DiskSample& s) {
                    return s.hostTime < kill && s.bytes >= place.end;
                });
                if (before != disk.end()) plays = std::max(plays, kPacedStartHost + place.seconds + 1.0 / kPacedFps);
            }
            EXPECT_LE(kill - plays, kMostLostSeconds) << "a kill at " << kill - kPacedStartHost << " s";
        }
    }
}

// A screen that goes still sends no frames: the last ones must not wait for a next frame
// that may never come. The encoder's thread writes them out when their time is up, so only a
// real wait shows it; how long it takes is not measured.
TEST(EncoderQueuePace, AStillScreenStillReachesTheDisk) {
    const test::TempDir folder;
    std::atomic<double> now{kPacedStartHost};
    EncoderQueue::Options options;
    options.clock = [&now] { return now.load(); };
    options.whenFull = EncoderQueue::WhenFull::wait;  // the frames come faster than real time
    auto queue = EncoderQueue::open(folder / "raw.mov", pacedSettings(), std::move(options), nullptr);
    ASSERT_TRUE(queue) << queue.error().describe();
    constexpr int kStillAfter = 10;
    for (int i = 0; i < kStillAfter; ++i) {
        now = kPacedStartHost + static_cast<double>(i) / kPacedFps;
        (*queue)->pushPicture(pacedPicture(i), static_cast<double>(i) / kPacedFps);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((*queue)->picturesWritten() < kStillAfter && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ((*queue)->picturesWritten(), kStillAfter);
    now = now.load() + kMostLostSeconds;

    // What a kill would leave, once the file has grown past the frames.
    std::size_t onDisk = 0;
    while (onDisk < kStillAfter && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::error_code ignored;
        fs::copy_file(folder / "raw.mov", folder / "killed.mov", fs::copy_options::overwrite_existing, ignored);
        onDisk = framePlaces(folder / "killed.mov").size();
    }
    EXPECT_EQ(onDisk, static_cast<std::size_t>(kStillAfter));
    EXPECT_TRUE((*queue)->finish(std::nullopt));
}

}  // namespace
}  // namespace lumivid

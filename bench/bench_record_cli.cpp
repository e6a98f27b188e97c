// Records the first display of the X server in DISPLAY the way the recorder does (the X11
// screen source, our capture engine, the pointer log), for bench/record_vs_ffmpeg.sh.
//
//   bench_record_cli record <folder> <seconds> <fps> [clicks]
//       writes <folder>/raw.mov; with clicks, presses the left button through xdotool once a
//       second and reports the worst delay between a press and its logged row
//   bench_record_cli latency <folder> <seconds> <fps>
//       records as above while watching raw.mov grow, then reports how long after its capture
//       each frame reached the disk and the most a kill at any moment would have lost (what
//       bench/record_latency.sh runs, on an idle and on a busy machine)
//   bench_record_cli encoder <width> <height> <fps>
//       prints the capture's x264 settings for the ffmpeg side of the comparison

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <QGuiApplication>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/recording/capture_engine.h"
#include "core/recording/event_logger.h"
#include "platform/common/host_clock.h"
#include "platform/linux_platform.h"

using namespace lumivid;

namespace {

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

int printEncoder(int width, int height, int fps) {
    const auto format = CaptureFormat::make(width, height, fps, VideoCodec::h264);
    if (!format) return 1;
    const MovieWriterSettings s = format->writerSettings(SoundTrack::none);
    std::printf("preset=%s bitrate=%lld keyint=%d coder=%s tune=%s\n", s.encoderPreset.c_str(),
                static_cast<long long>(s.bitRate), s.maxKeyFrameInterval,
                s.entropyCoding == H264EntropyCoding::cavlc ? "cavlc" : "cabac",
                s.encoderLatency == EncoderLatency::immediate ? "zerolatency" : "none");
    return 0;
}

// xdotool started without forking this process: a fork of a process this size makes every
// page the encoder writes afterwards fault once more, which a recording itself never pays.
pid_t spawnClick() {
    char program[] = "xdotool";
    char click[] = "click";
    char button[] = "1";
    char* args[] = {program, click, button, nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, program, nullptr, nullptr, args, environ) != 0) return -1;
    return pid;
}

// raw.mov's size as the recording goes, read every few milliseconds on a thread of its own.
class FileWatch {
public:
    struct Sample {
        double hostTime = 0;
        std::uintmax_t bytes = 0;
    };

    explicit FileWatch(std::filesystem::path file)
        : file_(std::move(file)), thread_([this](std::stop_token stop) { run(stop); }) {}

    std::vector<Sample> stop() {
        thread_.request_stop();
        thread_.join();
        return samples_;
    }

private:
    void run(const std::stop_token& stop) {
        while (!stop.stop_requested()) {
            std::error_code error;
            const std::uintmax_t bytes = std::filesystem::file_size(file_, error);
            samples_.push_back(Sample{hostTimeNow(), error ? 0 : bytes});
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    std::filesystem::path file_;
    std::vector<Sample> samples_;
    std::jthread thread_;
};

struct VideoPacket {
    double seconds = 0;      // on the movie's timeline
    std::uintmax_t end = 0;  // its last byte's offset in the file, plus one
};

std::vector<VideoPacket> videoPackets(const std::filesystem::path& movie) {
    const std::string command =
        "ffprobe -v error -select_streams v:0 -show_entries packet=pts_time,size,pos "
        "-of compact=p=0 '" +
        movie.string() + "'";
    std::vector<VideoPacket> packets;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return packets;
    char line[512];
    while (std::fgets(line, sizeof line, pipe.get()) != nullptr) {
        VideoPacket packet;
        std::uintmax_t size = 0;
        std::uintmax_t pos = 0;
        std::istringstream fields(line);
        std::string field;
        while (std::getline(fields, field, '|')) {
            const auto equals = field.find('=');
            if (equals == std::string::npos) continue;
            const std::string key = field.substr(0, equals);
            const std::string value = field.substr(equals + 1);
            if (key == "pts_time") packet.seconds = std::atof(value.c_str());
            if (key == "size") size = std::strtoull(value.c_str(), nullptr, 10);
            if (key == "pos") pos = std::strtoull(value.c_str(), nullptr, 10);
        }
        packet.end = pos + size;
        packets.push_back(packet);
    }
    return packets;
}

double percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[index];
}

// When each frame reached the disk, from the file's growth and where the finished movie keeps
// each frame; and how much of the recording a kill would have lost at worst. The watch is a
// thread of this process, as starved as the rest on a busy machine: a kill just before a watch
// is counted as if the disk had not changed since the watch before, so both figures are upper
// bounds.
void reportLatency(const std::vector<FileWatch::Sample>& samples, const std::vector<VideoPacket>& packets,
                   double firstFrameHost, double stopHost, int fps) {
    std::vector<double> latencies;
    for (const VideoPacket& packet : packets) {
        const auto reached = std::find_if(samples.begin(), samples.end(),
                                          [&](const FileWatch::Sample& s) { return s.bytes >= packet.end; });
        if (reached != samples.end()) latencies.push_back(reached->hostTime - (firstFrameHost + packet.seconds));
    }
    // What the file on the disk plays, up to where on the host clock.
    const auto playsUntil = [&](std::uintmax_t bytes) {
        double end = firstFrameHost;
        for (const VideoPacket& packet : packets) {
            if (packet.end <= bytes) end = std::max(end, firstFrameHost + packet.seconds + 1.0 / fps);
        }
        return end;
    };
    double worstLoss = 0;
    int fragments = 0;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        if (samples[i].bytes != samples[i - 1].bytes) ++fragments;
        if (samples[i].hostTime < firstFrameHost || samples[i].hostTime > stopHost) continue;
        worstLoss = std::max(worstLoss, samples[i].hostTime - playsUntil(samples[i - 1].bytes));
    }
    std::printf(
        "capture_to_disk_ms median=%.0f p95=%.0f worst=%.0f frames_on_disk=%zu of %zu fragments=%d "
        "worst_kill_loss_ms=%.0f\n",
        percentile(latencies, 0.5) * 1000, percentile(latencies, 0.95) * 1000, percentile(latencies, 1.0) * 1000,
        latencies.size(), packets.size(), fragments, worstLoss * 1000);
}

int record(int argc, char** argv, bool watch) {
    const std::filesystem::path folder = argv[2];
    const double seconds = std::atof(argv[3]);
    const int fps = std::atoi(argv[4]);
    const bool clicks = argc > 5 && std::string(argv[5]) == "clicks";
    QGuiApplication app(argc, argv);

    auto provider = LinuxPlatform::makeSourceProvider();
    auto content = provider->content();
    if (!content || content->displays.empty()) {
        std::fprintf(stderr, "no display to record\n");
        return 1;
    }
    const DisplayInfo display = content->displays.front();
    std::filesystem::create_directories(folder);

    CaptureEngine engine(folder, hostTimeNow);
    CaptureOptions options;
    options.pixelWidth = display.frame.width();
    options.pixelHeight = display.frame.height();
    options.fps = fps;
    if (auto started = engine.start(options); !started) {
        std::fprintf(stderr, "engine: %s\n", started.error().message.c_str());
        return 1;
    }
    EventLogger logger;
    logger.start(display.frame);
    std::vector<double> pressTimes;
    std::vector<double> clickTimes;
    auto pointer = LinuxPlatform::makePointerSource();
    const auto pointerStarted = pointer->start([&](const PointerSample& s) { logger.sample(s.hostTime, s.position); },
                                               [&](const PointerPress& p) {
                                                   logger.press(p.hostTime, p.position, EventLogger::Button::left);
                                                   pressTimes.push_back(p.hostTime);
                                               });
    if (!pointerStarted) std::fprintf(stderr, "pointer: %s\n", pointerStarted.error().cause.c_str());

    auto screen = LinuxPlatform::makeScreenSource();
    ScreenCaptureConfig config;
    config.target = CaptureTarget{CaptureTarget::Kind::display, display.id, std::nullopt};
    config.fps = fps;
    // OWN_WINDOWS=included grabs the screen as it is, without building display frames from
    // the other windows' pictures: what the composition costs shows as the difference.
    const char* own = std::getenv("OWN_WINDOWS");
    if (own != nullptr && std::string(own) == "included") config.ownWindows = OwnWindows::included;
    std::optional<FileWatch> fileWatch;
    if (watch) fileWatch.emplace(folder / "raw.mov");
    const double cpuBefore = cpuSeconds();
    const double startHost = hostTimeNow();
    const auto started = screen->start(
        config, [&](const ScreenFrame& frame) { engine.addScreenFrame(frame.view(), frame.hostTime); },
        [](const Error& error) { std::fprintf(stderr, "capture ended: %s\n", error.cause.c_str()); });
    if (!started) {
        std::fprintf(stderr, "screen: %s\n", started.error().cause.c_str());
        return 1;
    }
    QTimer clicker;
    std::vector<pid_t> clickers;
    if (clicks) {
        QObject::connect(&clicker, &QTimer::timeout, [&] {
            clickTimes.push_back(hostTimeNow());
            clickers.push_back(spawnClick());
        });
        clicker.start(1000);
    }
    QTimer::singleShot(static_cast<int>(seconds * 1000), &app, &QCoreApplication::quit);
    app.exec();
    clicker.stop();
    for (const pid_t pid : clickers) {
        if (pid > 0) waitpid(pid, nullptr, 0);
    }
    screen->stop();
    pointer->stop();
    const double stopHost = hostTimeNow();
    const double recorded = stopHost - startHost;
    // Only what reached the disk while recording counts: the stop writes the rest at once.
    const std::vector<FileWatch::Sample> samples = fileWatch ? fileWatch->stop() : std::vector<FileWatch::Sample>{};
    const CaptureResult result = engine.stop(stopHost);
    const double cpu = cpuSeconds() - cpuBefore;

    // A press belongs to the click asked for just before it.
    double worstDelay = 0;
    for (const double asked : clickTimes) {
        const auto press = std::lower_bound(pressTimes.begin(), pressTimes.end(), asked);
        if (press != pressTimes.end()) worstDelay = std::max(worstDelay, *press - asked);
    }
    const ScreenCaptureStats stats = screen->stats();
    // Due: every tick of the capture clock while it ran, whatever became of its frame.
    const uint64_t due = stats.delivered + stats.late + stats.withoutBuffer + stats.failedGrabs;
    std::printf(
        "written=%lld due=%llu dropped=%lld late=%llu nobuffer=%llu delivered=%llu seconds=%.2f cpu=%.2f "
        "clicks=%zu presses=%zu worst_click_delay_ms=%.1f\n",
        static_cast<long long>(result.framesWritten), static_cast<unsigned long long>(due),
        static_cast<long long>(result.framesDropped), static_cast<unsigned long long>(stats.late),
        static_cast<unsigned long long>(stats.withoutBuffer), static_cast<unsigned long long>(stats.delivered),
        recorded, cpu, clickTimes.size(), pressTimes.size(), worstDelay * 1000);
    if (watch) reportLatency(samples, videoPackets(folder / "raw.mov"), result.firstFrameHost, stopHost, fps);
    return result.writeError ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "record" && argc >= 5) return record(argc, argv, false);
    if (command == "latency" && argc >= 5) return record(argc, argv, true);
    if (command == "encoder" && argc == 5) {
        return printEncoder(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]));
    }
    std::fprintf(stderr,
                 "usage: %s record <folder> <seconds> <fps> [clicks]\n"
                 "       %s latency <folder> <seconds> <fps>\n"
                 "       %s encoder <width> <height> <fps>\n",
                 argv[0], argv[0], argv[0]);
    return 2;
}

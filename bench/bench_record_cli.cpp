// Records the first display of the X server in DISPLAY the way the recorder does (the X11
// screen source, our capture engine, the pointer log), for bench/record_vs_ffmpeg.sh.
//
//   bench_record_cli record <folder> <seconds> <fps> [clicks]
//       writes <folder>/raw.mov; with clicks, presses the left button through xdotool once a
//       second and reports the worst delay between a press and its logged row
//   bench_record_cli encoder <width> <height> <fps>
//       prints the capture's x264 settings for the ffmpeg side of the comparison

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <QGuiApplication>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/recording/capture_engine.h"
#include "core/recording/event_logger.h"
#include "platform/host_clock.h"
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
    std::printf("preset=%s bitrate=%lld keyint=%d coder=%s\n", s.encoderPreset.c_str(),
                static_cast<long long>(s.bitRate), s.maxKeyFrameInterval,
                s.entropyCoding == H264EntropyCoding::cavlc ? "cavlc" : "cabac");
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

int record(int argc, char** argv) {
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
    const double recorded = hostTimeNow() - startHost;
    const CaptureResult result = engine.stop();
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
    return result.writeError ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "record" && argc >= 5) return record(argc, argv);
    if (command == "encoder" && argc == 5) {
        return printEncoder(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]));
    }
    std::fprintf(stderr,
                 "usage: %s record <folder> <seconds> <fps> [clicks]\n"
                 "       %s encoder <width> <height> <fps>\n",
                 argv[0], argv[0]);
    return 2;
}

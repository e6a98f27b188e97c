// Screen capture on X11. Needs an X server of at least 1920 × 1080 on $DISPLAY with Composite;
// bench/screen_capture_vs_x11grab.sh starts Xvfb for it and runs ffmpeg's x11grab beside it.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include <unistd.h>

#include "platform/common/host_clock.h"
#include "platform/screen/composite_frame_builder.h"
#include "platform/screen/x11_image_buffer.h"
#include "platform/screen/x11_screen_source.h"
#include "platform/screen/x11_source_provider.h"
#include "x11/x11_test_support.h"

namespace lumivid {
namespace {

const QRect kFullHd(0, 0, 1920, 1080);

std::shared_ptr<X11Connection> openX11() {
    auto opened = X11Connection::open();
    if (!opened) {
        std::fprintf(stderr, "%s (%s)\n", opened.error().message.c_str(), opened.error().cause.c_str());
        std::exit(1);
    }
    return std::move(opened.value());
}

double processCpuSeconds() {
    timespec cpu{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    return hostTimeFrom(cpu);
}

// CPU seconds the X server used so far, when the script names its process.
double serverCpuSeconds() {
    const char* pid = std::getenv("LUMIVID_BENCH_SERVER_PID");
    if (pid == nullptr) return 0.0;
    std::ifstream stat(std::string("/proc/") + pid + "/stat");
    std::string line;
    std::getline(stat, line);
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    unsigned long long user = 0, system = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) user = std::stoull(field);
        if (i == 15) system = std::stoull(field);
    }
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Ten windows of another program spread over the screen, and one of ours on top of them.
struct Desktop {
    std::vector<std::unique_ptr<test::TestWindow>> windows;

    Desktop() {
        for (int i = 0; i < 10; ++i) {
            test::TestWindowOptions options;
            options.rect = QRect(60 + (i % 5) * 340, 80 + (i / 5) * 440, 480, 360);
            options.overrideRedirect = true;
            windows.push_back(std::make_unique<test::TestWindow>(options));
        }
        test::TestWindowOptions ours;
        ours.rect = QRect(700, 900, 520, 80);
        ours.solid = 0x202020;
        ours.processId = static_cast<uint32_t>(getpid());
        ours.overrideRedirect = true;
        windows.push_back(std::make_unique<test::TestWindow>(ours));
        for (auto& window : windows) window->waitMapped(false);
    }
};

// One desktop and one connection for every benchmark: Google Benchmark runs each function
// several times, and a busy Xvfb refuses connections that come and go that fast.
Desktop& desktop() {
    static Desktop shared;
    return shared;
}

std::shared_ptr<X11Connection> connection() {
    static const std::shared_ptr<X11Connection> shared = openX11();
    return shared;
}

void BM_PlainGrab1080p(benchmark::State& state) {
    const std::shared_ptr<X11Connection> x11 = connection();
    desktop();
    auto buffer = X11ImageBuffer::create(x11, 1920 * 1080 * 4);
    for (auto _ : state) {
        if (!buffer->grab(x11->root(), kFullHd)) state.SkipWithError("grab failed");
        benchmark::DoNotOptimize(buffer->data()[0]);
    }
    state.counters["shm"] = buffer->shared() ? 1 : 0;
}
BENCHMARK(BM_PlainGrab1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

// The display frame built from the other windows' pixmaps, leaving ours out, then grabbed.
void BM_CompositeGrab1080p10Windows(benchmark::State& state) {
    const std::shared_ptr<X11Connection> x11 = connection();
    desktop();
    auto builder = CompositeFrameBuilder::create(*x11, getpid(), kFullHd);
    if (!builder) {
        state.SkipWithError("no Composite");
        return;
    }
    auto buffer = X11ImageBuffer::create(x11, 1920 * 1080 * 4);
    for (auto _ : state) {
        if (!builder->hiddenWindowsShow(hostTimeNow())) state.SkipWithError("our window not seen");
        if (!buffer->grab(builder->build(), QRect(0, 0, 1920, 1080))) state.SkipWithError("grab failed");
        benchmark::DoNotOptimize(buffer->data()[0]);
        builder->takeEvents();
    }
}
BENCHMARK(BM_CompositeGrab1080p10Windows)->Unit(benchmark::kMillisecond)->UseRealTime();

// The capture source itself for 10 s at 60 frames a second: frames delivered against the 600
// due, and the CPU it and the server spent per frame.
void captureFor10Seconds(benchmark::State& state, OwnWindows ownWindows) {
    desktop();
    const DisplayInfo display = queryDisplays(*connection()).front();
    for (auto _ : state) {
        X11ScreenSource source;
        std::atomic<uint64_t> frames{0};
        ScreenCaptureConfig config;
        config.target = {CaptureTarget::Kind::display, display.id, kFullHd};
        config.ownWindows = ownWindows;
        const double cpuBefore = processCpuSeconds();
        const double serverBefore = serverCpuSeconds();
        if (!source.start(config, [&](const ScreenFrame&) { ++frames; }, {})) {
            state.SkipWithError("capture did not start");
            return;
        }
        std::this_thread::sleep_for(std::chrono::seconds(10));
        const bool composite = source.excludesOwnWindows();
        source.stop();
        const double cpu = processCpuSeconds() - cpuBefore;
        const double server = serverCpuSeconds() - serverBefore;
        const ScreenCaptureStats stats = source.stats();
        state.counters["frames"] = static_cast<double>(frames.load());
        state.counters["late"] = static_cast<double>(stats.late);
        state.counters["client_ms_per_frame"] = 1000.0 * cpu / static_cast<double>(std::max<uint64_t>(1, frames));
        state.counters["server_ms_per_frame"] = 1000.0 * server / static_cast<double>(std::max<uint64_t>(1, frames));
        state.counters["composite"] = composite ? 1 : 0;
    }
}

void BM_Capture1080p60For10s(benchmark::State& state) { captureFor10Seconds(state, OwnWindows::included); }
BENCHMARK(BM_Capture1080p60For10s)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_Capture1080p60For10sWithoutOwnWindows(benchmark::State& state) {
    captureFor10Seconds(state, OwnWindows::excluded);
}
BENCHMARK(BM_Capture1080p60For10sWithoutOwnWindows)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Two round windows of another program (as xeyes is) over the desktop, one of them over ours:
// each is drawn through its shape, a clip of one rectangle a row. Last, so that the windows it
// adds stay out of the other benchmarks.
void BM_CompositeGrab1080p10WindowsTwoRound(benchmark::State& state) {
    const std::shared_ptr<X11Connection> x11 = connection();
    desktop();
    static const std::vector<std::unique_ptr<test::TestWindow>> round = [] {
        std::vector<std::unique_ptr<test::TestWindow>> windows;
        for (const QRect& rect : {QRect(300, 300, 400, 400), QRect(800, 760, 300, 300)}) {
            test::TestWindowOptions options;
            options.rect = rect;
            options.round = true;
            options.overrideRedirect = true;
            windows.push_back(std::make_unique<test::TestWindow>(options));
            windows.back()->waitMapped(false);
        }
        return windows;
    }();
    auto builder = CompositeFrameBuilder::create(*x11, getpid(), kFullHd);
    if (!builder) {
        state.SkipWithError("no Composite");
        return;
    }
    auto buffer = X11ImageBuffer::create(x11, 1920 * 1080 * 4);
    for (auto _ : state) {
        if (!builder->hiddenWindowsShow(hostTimeNow())) state.SkipWithError("our window not seen");
        if (!buffer->grab(builder->build(), QRect(0, 0, 1920, 1080))) state.SkipWithError("grab failed");
        benchmark::DoNotOptimize(buffer->data()[0]);
        builder->takeEvents();
    }
}
BENCHMARK(BM_CompositeGrab1080p10WindowsTwoRound)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace lumivid

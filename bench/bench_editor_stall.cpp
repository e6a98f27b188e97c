// The editor's main thread through a whole editing session, measured as the longest time its
// event loop went without a turn. A heartbeat (a 1 ms precise timer) notes the gap between its
// runs while a script drives the real editor model over a reel with a pointer log of about
// 128 MB:
//
//   open    the model made with the application's own services, until the pointer log is read
//           (eventsLoaded()) and the first frame is handed out (frameReady);
//   play    two seconds of playback, a pause, twenty seeks;
//   edit    fifty edits through the model's commands: zooms, cuts, undo and redo, drags of the
//           padding and of the pointer's smoothing (beginGesture, update, commit), aspects and
//           Looks;
//   save    saveNow() with a save that takes two seconds on the writer thread, editing on
//           meanwhile;
//   close   close(), which waits for the last write by design, and the model's destruction:
//           timed apart and left out of the stall figures.
//
// The player is the real PreviewPlayer; its sound goes to a stand-in device whose opening and
// closing take 500 ms each, so a wait for the device on the main thread shows as a stall of that
// size. The reel (a 2-minute 1920 x 1080 raw.mov with sound, made with the ffmpeg tool, and the
// pointer log) is made once in a work folder and kept for later runs: $LUMIVID_BENCH_WORK, else
// lumivid-bench-stall in the temporary folder. Each run edits a copy of its project file.
//
// Counters: worst_stall_ms (the longest gap before close), its main thread's own CPU time,
// p99_gap_ms, stalls_over_50ms, open_ms, close_ms and destroy_ms; the label names the step the
// worst gap happened in. Every step with a gap over 16 ms is printed with its worst gap, and the
// worst gap with the CPU time each thread spent during it (read from /proc as it happened).
// LUMIVID_BENCH_TRACE=1 also samples the main thread's stack every 5 ms while its loop is late
// and prints the stacks of the worst gap, of every step over 50 ms and of close and destruction.
//
//   cmake --preset bench && cmake --build build/bench -j4 --target bench_editor_stall
//   taskset -c 0,1 build/bench/bench/bench_editor_stall

#include <benchmark/benchmark.h>

#include <cxxabi.h>
#include <dirent.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QApplication>
#include <QAudioFormat>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QIODevice>
#include <QTimer>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/editor/editor_model.h"
#include "app/editor/editor_services.h"
#include "app/polish/clock.h"
#include "core/common/atomic_file.h"
#include "core/composition/composition_sound.h"
#include "core/looks/look.h"
#include "core/model/project.h"
#include "core/model/recording_events.h"
#include "core/playback/preview_player.h"
#include "core/playback/speaker_output.h"
#include "main_thread_steps.h"
#include "platform/desktop/desktop_picture.h"

namespace fs = std::filesystem;
using namespace lumivid;
using namespace std::chrono_literals;

namespace {

// Made again when this changes.
constexpr const char* kFixtureVersion = "2";
constexpr double kMovieSeconds = 120;
constexpr std::uintmax_t kLogBytes = 128'000'000;
constexpr auto kDeviceOpenTime = 500ms;
constexpr auto kDeviceCloseTime = 500ms;
constexpr auto kSaveTime = 2s;
constexpr double kGoalMs = 50;
constexpr double kReportStepsOverMs = 16;
// The watchdog's idea of a late loop: past this, it notes each thread's CPU time (and, when
// tracing, samples the main thread's stack).
constexpr double kLateAfterMs = 8;

std::int64_t steadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// --- The reel -------------------------------------------------------------------------------

fs::path workFolder() {
    if (const char* given = std::getenv("LUMIVID_BENCH_WORK"); given && *given) return given;
    return fs::temp_directory_path() / "lumivid-bench-stall";
}

// A pointer wandering over the screen with a hand's tremor, and a click every three seconds,
// logged densely enough that the compact JSON comes to about kLogBytes: a log of that size
// belongs to hours of recording, squeezed here into the movie's two minutes.
RecordingEvents bigLog() {
    const auto at = [](double t) {
        return std::pair{0.5 + 0.32 * std::sin(t * 0.71) + 0.01 * std::sin(t * 37.3),
                         0.5 + 0.30 * std::cos(t * 0.53) + 0.01 * std::cos(t * 41.9)};
    };
    const auto rows = [&](std::size_t count) {
        RecordingEvents events;
        events.duration = kMovieSeconds;
        for (std::size_t i = 0; i < count; ++i) {
            const double t = kMovieSeconds * double(i) / double(count);
            const auto [x, y] = at(t);
            events.cursor.push_back(std::vector<double>{t, x, y});
        }
        for (double t = 1.5; t < kMovieSeconds - 1; t += 3.0) {
            const auto [x, y] = at(t);
            events.clicks.push_back(std::vector<double>{t, x, y});
        }
        return events;
    };
    // The digits a row takes depend on its time's spacing, so the count is found by encoding:
    // scaled from a first guess until the file is within a percent of the size wanted.
    std::size_t count = kLogBytes / 55;
    for (;;) {
        RecordingEvents events = rows(count);
        const double bytes = double(events.encodeFile()->size());
        if (std::abs(bytes - double(kLogBytes)) < 0.01 * double(kLogBytes)) return events;
        count = std::size_t(double(count) * double(kLogBytes) / bytes);
    }
}

void makeFixture(const fs::path& folder) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::fprintf(stderr, "Making the reel in %s (once)...\n", folder.c_str());
    const std::string movie = (folder / "raw.mov").string();
    const std::string command =
        "ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc2=s=1920x1080:r=30:d=" +
        std::to_string(int(kMovieSeconds)) + " -f lavfi -i sine=frequency=440:sample_rate=48000:d=" +
        std::to_string(int(kMovieSeconds)) +
        " -c:v libx264 -preset ultrafast -crf 30 -g 30 -bf 0 -pix_fmt yuv420p -c:a aac -b:a 128k '" + movie + "'";
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "ffmpeg could not make %s\n", movie.c_str());
        std::exit(1);
    }
    const auto bytes = bigLog().encodeFile();
    if (!bytes || !writeFileAtomically(folder / "events.json", *bytes)) {
        std::fprintf(stderr, "The pointer log could not be written\n");
        std::exit(1);
    }
    Project::Registration registration;
    registration.name = "Stall benchmark";
    registration.hasAudio = true;
    if (!Project::registerReel(folder, registration)) {
        std::fprintf(stderr, "The reel could not be registered\n");
        std::exit(1);
    }
    std::ofstream(folder / "ready") << kFixtureVersion << "\n";
}

// A fresh copy of the reel for one session: the movie and the log linked, the project file
// copied, since the session's saves write it.
Project freshReel() {
    const fs::path fixture = workFolder() / "fixture";
    std::string version;
    std::ifstream(fixture / "ready") >> version;
    if (version != kFixtureVersion) makeFixture(fixture);
    const fs::path run = workFolder() / ("run-" + std::to_string(::getpid()));
    fs::remove_all(run);
    fs::create_directories(run);
    fs::create_hard_link(fixture / "raw.mov", run / "raw.mov");
    fs::create_hard_link(fixture / "events.json", run / "events.json");
    fs::copy_file(fixture / "project.json", run / "project.json");
    auto project = Project::load(run);
    if (!project) {
        std::fprintf(stderr, "The reel in %s does not load\n", run.c_str());
        std::exit(1);
    }
    return std::move(*project);
}

// --- A slow sound device --------------------------------------------------------------------

// Stands in for the computer's sound device: opening it (made) and closing it (destroyed) each
// take as long as a sound server on a busy desktop can. It pulls the sound as a device would,
// 10 ms at a time on the output's thread, so the composition's sound is really read.
class SlowSink final : public SpeakerOutput::Sink {
public:
    SlowSink() {
        std::this_thread::sleep_for(kDeviceOpenTime);
        format_.setSampleRate(CompositionSound::kSampleRate);
        format_.setChannelCount(2);
        format_.setSampleFormat(QAudioFormat::Float);
        pull_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&pull_, &QTimer::timeout, [this] { pull(); });
    }
    ~SlowSink() override { std::this_thread::sleep_for(kDeviceCloseTime); }
    SlowSink(const SlowSink&) = delete;
    SlowSink& operator=(const SlowSink&) = delete;

    QAudioFormat format() const override { return format_; }
    bool start(QIODevice* feed) override {
        feed_ = feed;
        startedNs_ = steadyNs();
        playedUs_ = 0;
        pull_.start(10);
        return true;
    }
    void stop() override {
        pull_.stop();
        feed_ = nullptr;
    }
    qint64 playedMicroseconds() const override { return playedUs_; }
    bool broken() const override { return false; }

private:
    void pull() {
        if (!feed_) return;
        const qint64 dueUs = (steadyNs() - startedNs_) / 1000;
        const qint32 bytes = format_.bytesForDuration(dueUs - playedUs_);
        if (bytes <= 0) return;
        buffer_.resize(std::size_t(bytes));
        const qint64 read = feed_->read(buffer_.data(), bytes);
        if (read > 0) playedUs_ += format_.durationForBytes(qint32(read));
    }

    QAudioFormat format_;
    QTimer pull_;
    QIODevice* feed_ = nullptr;
    std::int64_t startedNs_ = 0;
    qint64 playedUs_ = 0;
    std::vector<char> buffer_;
};

// --- Threads' CPU time ----------------------------------------------------------------------

struct ThreadTime {
    std::string name;
    std::uint64_t cpuNs = 0;
};

// Every thread of the process with the time it has run, from /proc (schedstat counts in
// nanoseconds; stat's ticks are too coarse for a gap of tens of milliseconds).
std::map<int, ThreadTime> threadTimes() {
    std::map<int, ThreadTime> times;
    DIR* tasks = ::opendir("/proc/self/task");
    if (!tasks) return times;
    while (const dirent* entry = ::readdir(tasks)) {
        if (entry->d_name[0] == '.') continue;
        const std::string task = std::string("/proc/self/task/") + entry->d_name;
        ThreadTime time;
        std::ifstream(task + "/schedstat") >> time.cpuNs;
        std::getline(std::ifstream(task + "/comm"), time.name);
        times[std::atoi(entry->d_name)] = std::move(time);
    }
    ::closedir(tasks);
    return times;
}

struct ThreadUse {
    int tid = 0;
    std::string name;
    double cpuMs = 0;
};

// What each thread ran during one late stretch of the main loop, as the watchdog saw it: from
// kLateAfterMs into the gap to the beat that ended it.
struct LateStretch {
    std::uint64_t beat = 0;  // the beat the gap began after
    double seenMs = 0;       // the stretch the times cover
    std::vector<ThreadUse> use;
};

// --- Stack samples (LUMIVID_BENCH_TRACE=1) ----------------------------------------------------

constexpr int kFrames = 40;
constexpr int kMaxSamples = 8192;
struct StackSample {
    std::uint64_t beat = 0;
    int depth = 0;
    std::array<void*, kFrames> frames{};
};
std::array<StackSample, kMaxSamples> gSamples;
std::atomic<int> gSampleCount{0};
std::atomic<std::uint64_t> gBeat{0};
const int kSampleSignal = SIGRTMIN + 4;

void takeSample(int) {
    const int at = gSampleCount.load(std::memory_order_relaxed);
    if (at >= kMaxSamples) return;
    StackSample& sample = gSamples[std::size_t(at)];
    sample.beat = gBeat.load(std::memory_order_relaxed);
    sample.depth = ::backtrace(sample.frames.data(), kFrames);
    gSampleCount.store(at + 1, std::memory_order_release);
}

std::string demangled(const char* name) {
    int status = 0;
    char* plain = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string text = status == 0 && plain ? plain : name;
    std::free(plain);
    return text;
}

// A code address as "function (file)": the dynamic symbol when there is one, else what
// addr2line finds in the file's own symbol table.
std::string symbolName(void* address) {
    static std::map<void*, std::string> known;
    if (auto found = known.find(address); found != known.end()) return found->second;
    Dl_info info{};
    std::string text;
    if (::dladdr(address, &info) == 0 || !info.dli_fname) {
        text = "?";
    } else if (info.dli_sname) {
        text = demangled(info.dli_sname);
    } else {
        char command[1024];
        const auto offset = reinterpret_cast<std::uintptr_t>(address) - reinterpret_cast<std::uintptr_t>(info.dli_fbase);
        std::snprintf(command, sizeof command, "addr2line -f -C -e '%s' 0x%lx 2>/dev/null", info.dli_fname,
                      static_cast<unsigned long>(offset));
        if (FILE* pipe = ::popen(command, "r")) {
            char line[2048] = {};
            if (std::fgets(line, sizeof line, pipe)) text = line;
            ::pclose(pipe);
        }
        while (!text.empty() && (text.back() == '\n')) text.pop_back();
        if (text.empty() || text == "??") text = "?";
    }
    const std::string file = info.dli_fname ? fs::path(info.dli_fname).filename().string() : "";
    if (text.size() > 160) text = text.substr(0, 157) + "...";
    text += "  [" + file + "]";
    return known[address] = text;
}

// Frames of the script and of the event loop that carries it: in every sample, saying nothing.
bool machinery(const std::string& name) {
    for (const char* part : {"benchmark", "BM_EditorSession", "runFor", "runUntil", "main  [", "__libc_start", "_start  [",
                             "g_main_context", "QEventLoop::exec", "QEventDispatcherGlib", "notify_helper",
                             "notifyInternal2", "sendPostedEvents", "activateTimers", "QObject::event",
                             "operator<<(QDebug"}) {
        if (name.find(part) != std::string::npos) return true;
    }
    return false;
}

// The samples taken during the gap after `beat`, as each function's share of them (the
// function or one it called was running: a call path reads from the top down), then the
// innermost frames, which tell a wait (a futex, a join) from work.
void printStacks(std::uint64_t beat, const std::string& title) {
    struct Share {
        int samples = 0;
        double depthSum = 0;  // from the outermost frame, to order callers before callees
    };
    std::map<std::string, Share> inclusive;
    std::map<std::string, int> innermost;
    int total = 0;
    const int count = std::min(gSampleCount.load(std::memory_order_acquire), kMaxSamples);
    for (int i = 0; i < count; ++i) {
        const StackSample& sample = gSamples[std::size_t(i)];
        if (sample.beat != beat) continue;
        ++total;
        // Frame 0 is takeSample, 1 the signal's trampoline; a return address points after its
        // call, so one byte back is inside it.
        std::set<std::string> seen;
        for (int f = sample.depth - 1; f >= 2; --f) {
            void* address = static_cast<char*>(sample.frames[std::size_t(f)]) - (f > 2 ? 1 : 0);
            const std::string name = symbolName(address);
            if (f == 2) ++innermost[name];
            if (machinery(name) || !seen.insert(name).second) continue;
            Share& share = inclusive[name];
            ++share.samples;
            share.depthSum += sample.depth - 1 - f;
        }
    }
    std::printf("  the main thread during %s: %d stack samples, one every 5 ms while its loop was late\n",
                title.c_str(), total);
    if (total == 0) return;
    std::vector<std::pair<std::string, Share>> sorted(inclusive.begin(), inclusive.end());
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        if (a.second.samples != b.second.samples) return a.second.samples > b.second.samples;
        return a.second.depthSum / a.second.samples < b.second.depthSum / b.second.samples;
    });
    std::printf("    in (share of samples, callers first):\n");
    int shown = 0;
    for (const auto& [name, share] : sorted) {
        if (share.samples * 10 < total || ++shown > 24) break;
        std::printf("    %4.0f%%  %s\n", 100.0 * share.samples / total, name.c_str());
    }
    std::vector<std::pair<int, std::string>> leaves;
    for (const auto& [name, n] : innermost) leaves.emplace_back(n, name);
    std::sort(leaves.rbegin(), leaves.rend());
    std::printf("    innermost frames:\n");
    for (std::size_t l = 0; l < std::min<std::size_t>(leaves.size(), 4); ++l) {
        std::printf("    %4.0f%%  %s\n", 100.0 * leaves[l].first / total, leaves[l].second.c_str());
    }
}

// --- The heartbeat --------------------------------------------------------------------------

// The steps of the script, by name; each gap is put down to the step that was running when it
// ended (the step's own call, or what the step set going that reached the loop since).
struct Steps {
    std::vector<std::string> names;
    std::vector<bool> measured;
    int current = 0;

    int start(std::string name, bool measure = true) {
        names.push_back(std::move(name));
        measured.push_back(measure);
        current = int(names.size()) - 1;
        return current;
    }
};

struct Gap {
    double ms = 0;
    double cpuMs = 0;  // the main thread's own
    int step = 0;
    std::uint64_t beat = 0;  // the beat the gap began after
};

class Heartbeat {
public:
    Heartbeat(Steps& steps, bool trace) : steps_(steps), trace_(trace) {
        gaps_.reserve(200'000);
        mainTid_ = int(::syscall(SYS_gettid));
        if (trace_) {
            // backtrace() loads its unwinder on first use, which must not happen in a handler.
            void* warm[4];
            ::backtrace(warm, 4);
            struct sigaction action {};
            action.sa_handler = takeSample;
            action.sa_flags = SA_RESTART;
            sigemptyset(&action.sa_mask);
            ::sigaction(kSampleSignal, &action, nullptr);
        }
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] { beat(); });
        lastNs_ = steadyNs();
        lastCpu_ = bench::threadCpuMs();
        lastBeatNs_.store(lastNs_);
        timer_.start();
        watchdog_ = std::jthread([this](std::stop_token stop) { watch(stop); });
    }

    ~Heartbeat() { stop(); }
    Heartbeat(const Heartbeat&) = delete;
    Heartbeat& operator=(const Heartbeat&) = delete;

    void stop() {
        timer_.stop();
        if (watchdog_.joinable()) {
            watchdog_.request_stop();
            watchdog_.join();
        }
    }

    const std::vector<Gap>& gaps() const { return gaps_; }

    std::optional<LateStretch> stretchAfter(std::uint64_t beat) {
        std::lock_guard guard(lock_);
        for (const LateStretch& stretch : stretches_) {
            if (stretch.beat == beat) return stretch;
        }
        return std::nullopt;
    }

private:
    void beat() {
        const std::int64_t now = steadyNs();
        const double cpu = bench::threadCpuMs();
        const std::uint64_t before = gBeat.load(std::memory_order_relaxed);
        gaps_.push_back({double(now - lastNs_) / 1e6, cpu - lastCpu_, steps_.current, before});
        lastNs_ = now;
        lastCpu_ = cpu;
        lastBeatNs_.store(now);
        gBeat.store(before + 1);
    }

    void watch(const std::stop_token& stop) {
        std::optional<std::pair<std::uint64_t, std::map<int, ThreadTime>>> open;
        std::int64_t openedNs = 0;
        int ticks = 0;
        while (!stop.stop_requested()) {
            std::this_thread::sleep_for(1ms);
            ++ticks;
            const std::uint64_t beat = gBeat.load();
            const std::int64_t now = steadyNs();
            if (open && open->first != beat) {
                closeStretch(open->first, open->second, double(now - openedNs) / 1e6);
                open.reset();
            }
            const bool late = double(now - lastBeatNs_.load()) / 1e6 > kLateAfterMs;
            if (!late) continue;
            if (!open && (stretches_.empty() || lastStretchBeat_ != beat)) {
                open.emplace(beat, threadTimes());
                openedNs = steadyNs();
                lastStretchBeat_ = beat;
            }
            if (trace_ && ticks % 5 == 0) ::syscall(SYS_tgkill, ::getpid(), mainTid_, kSampleSignal);
        }
    }

    void closeStretch(std::uint64_t beat, const std::map<int, ThreadTime>& before, double seenMs) {
        LateStretch stretch;
        stretch.beat = beat;
        stretch.seenMs = seenMs;
        for (auto& [tid, after] : threadTimes()) {
            const auto was = before.find(tid);
            const std::uint64_t from = was == before.end() ? 0 : was->second.cpuNs;
            const double ms = double(after.cpuNs - std::min(after.cpuNs, from)) / 1e6;
            if (ms >= 0.5) stretch.use.push_back({tid, after.name, ms});
        }
        std::sort(stretch.use.begin(), stretch.use.end(), [](const auto& a, const auto& b) { return a.cpuMs > b.cpuMs; });
        std::lock_guard guard(lock_);
        stretches_.push_back(std::move(stretch));
    }

    Steps& steps_;
    const bool trace_;
    QTimer timer_;
    std::vector<Gap> gaps_;
    std::int64_t lastNs_ = 0;
    double lastCpu_ = 0;
    int mainTid_ = 0;
    std::atomic<std::int64_t> lastBeatNs_{0};
    std::uint64_t lastStretchBeat_ = ~std::uint64_t(0);
    std::mutex lock_;
    std::vector<LateStretch> stretches_;
    std::jthread watchdog_;
};

// --- The session ----------------------------------------------------------------------------

void runFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

bool runUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > timeoutMs) return false;
        runFor(5);
    }
    return true;
}

double percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto at = std::size_t(std::ceil(fraction * double(values.size()))) - 1;
    return values[std::min(at, values.size() - 1)];
}

EditorServices sessionServices(std::shared_ptr<std::atomic<int>> saves) {
    EditorServices services;
    services.makePlayer = []() -> std::unique_ptr<Player> {
        PreviewPlayer::Options options;
        options.sound = std::make_unique<SpeakerOutput>([] { return std::make_unique<SlowSink>(); });
        return std::make_unique<PreviewPlayer>(std::move(options));
    };
    // A disk that takes its time: the writer thread sleeps, then the project file is written.
    services.save = [saves](const Project& project, const std::string& bytes, const Project::Expected&) -> Status {
        std::this_thread::sleep_for(kSaveTime);
        ++*saves;
        return project.saveEncoded(bytes);
    };
    services.wallpaper = currentDesktopPicture;
    services.clock = &Clock::system();
    return services;
}

// The shot `index` places on (cycling over the reel's shots), for a command to act on.
std::optional<Shot> shotNumber(const EditorModel& model, int index) {
    const auto& shots = model.shots();
    if (shots.empty()) return std::nullopt;
    return shots[std::size_t(index) % shots.size()];
}

void BM_EditorSession(benchmark::State& state) {
    const bool trace = std::getenv("LUMIVID_BENCH_TRACE") != nullptr;
    for (auto _ : state) {
        Project reel = freshReel();
        const fs::path runFolder = reel.folder();
        auto saves = std::make_shared<std::atomic<int>>(0);
        Steps steps;
        steps.start("warming up");
        std::optional<Heartbeat> heart;
        heart.emplace(steps, trace);
        runFor(100);

        // 1. Open.
        QElapsedTimer opening;
        opening.start();
        steps.start("open: EditorModel made");
        auto model = std::make_unique<EditorModel>(reel, sessionServices(saves));
        int frames = 0;
        QObject::connect(&model->preview(), &PreviewSession::frameReady, [&frames](const auto&) { ++frames; });
        steps.start("open: waiting for the log and the first frame");
        const bool opened = runUntil([&] { return model->eventsLoaded() && frames > 0; }, 120'000);
        const double openMs = double(opening.nsecsElapsed()) / 1e6;
        if (!opened) {
            state.SkipWithError("the reel did not open");
            break;
        }
        const std::size_t logRows = model->events().cursor.size();
        if (logRows == 0) {
            state.SkipWithError("the pointer log did not load");
            break;
        }
        steps.start("open: settling");
        runFor(300);

        // 2. Play, pause, seek, edit.
        steps.start("play");
        model->togglePlay();
        const int framesBeforePlay = frames;
        runFor(2000);
        const int framesPlayed = frames - framesBeforePlay;
        steps.start("pause");
        model->togglePlay();
        runFor(300);
        for (int i = 0; i < 20; ++i) {
            steps.start("seek " + std::to_string(i + 1));
            model->seek(std::fmod(7.3 + 37.9 * i, model->duration()));
            runFor(120);
        }
        int edit = 0;
        const auto step = [&](const std::string& what, const std::function<void()>& call, int thenMs = 80) {
            ++edit;
            steps.start("edit " + std::to_string(edit) + ": " + what);
            call();
            runFor(thenMs);
        };
        const auto gesture = [&](const char* name, const std::function<void(ProjectSettings&, double)>& change) {
            ++edit;
            steps.start("edit " + std::to_string(edit) + ": gesture " + name);
            model->beginGesture(QString::fromUtf8(name));
            runFor(16);
            for (int i = 1; i <= 12; ++i) {
                model->update([&change, i](ProjectSettings& s) { change(s, i / 12.0); });
                runFor(16);
            }
            model->commit();
            runFor(80);
        };
        const std::array<AspectRatio, 4> aspects{AspectRatio::square, AspectRatio::tall, AspectRatio::classic,
                                                 AspectRatio::wide};
        const auto editRound = [&](int round) {
            if (auto shot = shotNumber(*model, 3 + 5 * round)) {
                step("setZoom 2.5", [&] { model->setZoom(2.5, shot); });
            }
            step("setZoom 1.6", [&] { model->setZoom(1.6); });
            step("cutShot", [&] { model->cutShot(shotNumber(*model, 7 + 5 * round)); });
            step("undo", [&] { model->undo(); });
            step("redo", [&] { model->redo(); });
            step("undo", [&] { model->undo(); });
            if (round % 2 == 0) {
                gesture("padding", [](ProjectSettings& s, double f) { s.padding = 0.02 + 0.12 * f; });
            } else {
                gesture("pointer smoothing", [](ProjectSettings& s, double f) { s.cursorSmoothing = 0.1 + 0.8 * f; });
            }
            step("setAspect", [&] { model->setAspect(aspects[std::size_t(round) % aspects.size()]); });
            step("applyLook", [&] { model->applyLook(Look::all()[std::size_t(round * 3 + 1) % Look::all().size()]); });
            step("undo", [&] { model->undo(); });
        };
        for (int round = 0; round < 5; ++round) editRound(round);

        // 3. Save, editing on while the writer works.
        steps.start("save: saveNow");
        model->saveNow();
        runFor(50);
        editRound(5);
        steps.start("save: writing");
        runFor(2500);

        steps.start("close", /*measure=*/false);
        QElapsedTimer closing;
        closing.start();
        model->close();
        const double closeMs = double(closing.nsecsElapsed()) / 1e6;
        runFor(50);
        steps.start("destroy", /*measure=*/false);
        QElapsedTimer destroying;
        destroying.start();
        model.reset();
        const double destroyMs = double(destroying.nsecsElapsed()) / 1e6;
        runFor(50);
        steps.start("after", /*measure=*/false);
        runFor(20);

        // The figures.
        heart->stop();
        const std::vector<Gap>& gaps = heart->gaps();
        std::vector<double> measured;
        std::optional<Gap> worst;
        int over = 0;
        std::map<int, Gap> worstOfStep;
        for (const Gap& gap : gaps) {
            if (gap.ms > worstOfStep[gap.step].ms) worstOfStep[gap.step] = gap;
            if (!steps.measured[std::size_t(gap.step)] || gap.step == 0) continue;
            measured.push_back(gap.ms);
            over += gap.ms > kGoalMs ? 1 : 0;
            if (!worst || gap.ms > worst->ms) worst = gap;
        }

        const auto printThreads = [&](const Gap& gap) {
            const auto stretch = heart->stretchAfter(gap.beat);
            if (!stretch) return;
            std::printf("    CPU time of each thread over the last %.0f ms of it:", stretch->seenMs);
            for (std::size_t u = 0; u < std::min<std::size_t>(stretch->use.size(), 5); ++u) {
                std::printf("%s %s (%d) %.1f ms", u ? "," : "", stretch->use[u].name.c_str(), stretch->use[u].tid,
                            stretch->use[u].cpuMs);
            }
            std::printf("\n");
        };
        std::printf("\nSteps with a gap over %.0f ms (worst gap, the main thread's CPU time in it):\n",
                    kReportStepsOverMs);
        for (const auto& [index, gap] : worstOfStep) {
            if (gap.ms <= kReportStepsOverMs) continue;
            std::printf("  %-52s %8.1f ms  (CPU %.1f ms)%s\n", steps.names[std::size_t(index)].c_str(), gap.ms,
                        gap.cpuMs, steps.measured[std::size_t(index)] ? "" : "  [not counted]");
            if (gap.ms > kGoalMs) printThreads(gap);
        }
        if (worst) {
            std::printf("Worst gap before close: %.1f ms in \"%s\", main thread's CPU %.1f ms\n", worst->ms,
                        steps.names[std::size_t(worst->step)].c_str(), worst->cpuMs);
        }
        std::printf("log of %zu pointer rows; ", logRows);
        std::printf("open %.0f ms, %d frames in 2 s of play, %d saves written, close %.0f ms, destroy %.0f ms\n",
                    openMs, framesPlayed, saves->load(), closeMs, destroyMs);
        if (trace) {
            if (worst) printStacks(worst->beat, "the worst gap");
            for (const auto& [index, gap] : worstOfStep) {
                const bool counted = steps.measured[std::size_t(index)];
                if ((counted && gap.ms <= kGoalMs) || (worst && gap.beat == worst->beat) || gap.ms <= kLateAfterMs) {
                    continue;
                }
                printStacks(gap.beat, steps.names[std::size_t(index)].c_str());
            }
        }
        std::fflush(stdout);

        state.counters["worst_stall_ms"] = worst ? worst->ms : 0;
        state.counters["worst_stall_cpu_ms"] = worst ? worst->cpuMs : 0;
        state.counters["p99_gap_ms"] = percentile(measured, 0.99);
        state.counters["stalls_over_50ms"] = over;
        state.counters["open_ms"] = openMs;
        state.counters["close_ms"] = closeMs;
        state.counters["destroy_ms"] = destroyMs;
        state.counters["frames_played"] = framesPlayed;
        state.SetLabel(worst ? steps.names[std::size_t(worst->step)] : "");
        heart.reset();
        fs::remove_all(runFolder);
    }
}
BENCHMARK(BM_EditorSession)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

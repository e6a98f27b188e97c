#pragma once

// The main thread's steps of an interface benchmark (a frame, an event and its repaint): each
// one's own CPU time and its wall time, which on a shared machine includes waiting for a core.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <utility>

namespace lumivid::bench {

// CPU time of the calling thread: what the main thread itself spent, apart from waiting for a
// core on a busy machine.
inline double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The repaint the step asked for, into the window's backing store, as the window does before
// the next frame.
inline void repaintNow() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
}

class MainThreadSteps {
public:
    explicit MainThreadSteps(double budgetMs) : budgetMs_(budgetMs) {}

    void add(double cpu, double wall, const std::string& what) {
        ++count_;
        worstCpu_ = std::max(worstCpu_, cpu);
        worstWall_ = std::max(worstWall_, wall);
        overCpu_ += cpu > budgetMs_ ? 1 : 0;
        overWall_ += wall > budgetMs_ ? 1 : 0;
        totalCpu_ += cpu;
        totalWall_ += wall;
        // LUMIVID_BENCH_TRACE=1 names every step over the budget.
        if (std::getenv("LUMIVID_BENCH_TRACE") && (cpu > budgetMs_ || wall > budgetMs_)) {
            std::fprintf(stderr, "%s: %.1f ms CPU, %.1f ms wall\n", what.c_str(), cpu, wall);
        }
    }

    // Runs `step` as one main-thread step and records it.
    template <typename Step>
    void measure(const std::string& what, Step&& step) {
        QElapsedTimer wall;
        wall.start();
        const double cpu = threadCpuMs();
        std::forward<Step>(step)();
        add(threadCpuMs() - cpu, double(wall.nsecsElapsed()) / 1e6, what);
    }

    void report(benchmark::State& state) const {
        const std::string over = "over_" + std::to_string(int(budgetMs_)) + "ms";
        state.counters["steps"] = count_;
        state.counters["worst_cpu_ms"] = worstCpu_;
        state.counters["worst_ms"] = worstWall_;
        state.counters[over + "_cpu"] = overCpu_;
        state.counters[over] = overWall_;
        state.counters["mean_cpu_ms"] = count_ ? totalCpu_ / count_ : 0;
        state.counters["mean_ms"] = count_ ? totalWall_ / count_ : 0;
    }

private:
    double budgetMs_ = 0;
    int count_ = 0;
    double worstCpu_ = 0;
    double worstWall_ = 0;
    int overCpu_ = 0;
    int overWall_ = 0;
    double totalCpu_ = 0;
    double totalWall_ = 0;
};

}  // namespace lumivid::bench

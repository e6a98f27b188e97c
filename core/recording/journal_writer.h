#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "core/common/error.h"
#include "core/recording/host_clock.h"

namespace lumivid {

// Appends a recording's journal records to their file. Records wait in memory and go to the
// disk together at most a second apart on the recording's clock; a record that matters more
// than a pointer row (the first frame, a pause) goes at once. The writing and the flush to the
// disk run on a thread of its own, so neither the pointer's sampler nor the interface ever
// waits on the disk. Thread-safe.
class JournalWriter {
public:
    static constexpr double kFlushSeconds = 1.0;

    // Creates the file with `firstRecords` on the disk before it returns; `clock` decides when
    // the next batch is due.
    static Result<std::unique_ptr<JournalWriter>> create(const std::filesystem::path& path,
                                                         std::string_view firstRecords, HostClock clock);
    ~JournalWriter();
    JournalWriter(const JournalWriter&) = delete;
    JournalWriter& operator=(const JournalWriter&) = delete;

    enum class Urgency { batched, now };
    // One record, without its end of line. Ignored after close().
    void append(std::string_view record, Urgency urgency = Urgency::batched);
    // Hands what waits to the writing thread when a batch is due, without a record to add.
    void poll();
    // Returns once everything handed to the writing thread so far is on the disk.
    void waitWritten();
    // Writes what waits, then ends the writing thread. Later records are dropped. The owner's
    // call, like the destructor: the two never run at the same time.
    void close();

    const std::filesystem::path& path() const { return path_; }

private:
    JournalWriter(std::filesystem::path path, int fd, HostClock clock);
    // Under the lock: a batch is due, or `urgency` says now.
    void handOverLocked(Urgency urgency);
    // Gives what waits to the writing thread.
    void handOverWaitingLocked();
    void run(std::stop_token stop);

    std::filesystem::path path_;
    int fd_ = -1;
    HostClock clock_;

    std::mutex mutex_;  // everything below
    std::condition_variable_any wake_;
    std::condition_variable written_;
    std::string waiting_;          // records not handed over yet
    std::string handedOver_;       // records for the writing thread
    std::uint64_t handOvers_ = 0;  // batches handed to the writing thread
    std::uint64_t writes_ = 0;     // of them, those on the disk
    std::optional<double> nextBatch_;  // host time the next batch is due
    bool closed_ = false;
    bool failed_ = false;  // the disk refused a write: one warning, then the recording goes on

    std::jthread thread_;  // last: it ends before the members it uses go
};

}  // namespace lumivid

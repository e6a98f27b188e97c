#include "core/recording/journal_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/common/log.h"

namespace lumivid {

namespace {

// Writes all of `bytes`, going on after a short write or an interruption.
bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// On the disk, so a power cut keeps it as well as a crash.
bool writeDurably(int fd, std::string_view bytes) { return writeAll(fd, bytes) && ::fdatasync(fd) == 0; }

}  // namespace

Result<std::unique_ptr<JournalWriter>> JournalWriter::create(const std::filesystem::path& path,
                                                             std::string_view firstRecords, HostClock clock) {
    const Error unwritten{ErrorDomain::lumivid, "The recording journal could not be written.", path.string()};
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return Error(unwritten).because(std::strerror(errno));
    // The descriptor belongs to the writer from here, which closes it on every path.
    std::unique_ptr<JournalWriter> writer(new JournalWriter(path, fd, std::move(clock)));
    std::string first(firstRecords);
    if (!first.empty() && first.back() != '\n') first += '\n';
    if (!writeDurably(fd, first)) return Error(unwritten).because(std::strerror(errno));
    return writer;
}

JournalWriter::JournalWriter(std::filesystem::path path, int fd, HostClock clock)
    : path_(std::move(path)), fd_(fd), clock_(std::move(clock)) {
    thread_ = std::jthread([this](std::stop_token stop) { run(std::move(stop)); });
}

JournalWriter::~JournalWriter() {
    close();
    ::close(fd_);
}

void JournalWriter::append(std::string_view record, Urgency urgency) {
    const std::lock_guard lock(mutex_);
    if (closed_) return;
    waiting_.append(record);
    waiting_ += '\n';
    handOverLocked(urgency);
}

void JournalWriter::poll() {
    const std::lock_guard lock(mutex_);
    if (!closed_) handOverLocked(Urgency::batched);
}

void JournalWriter::handOverLocked(Urgency urgency) {
    if (urgency == Urgency::now) {
        // A moment that matters goes at once, from whichever thread saw it (the one opening
        // the devices, too), and reads no clock: only the pointer's and the tick's threads do,
        // so the clock needs to be safe on those alone. The batches keep their own pace.
        handOverWaitingLocked();
        return;
    }
    const double now = clock_();
    // The first batch is due a second after the first batched record.
    if (!nextBatch_) nextBatch_ = now + kFlushSeconds;
    if (waiting_.empty() || now < *nextBatch_) return;
    handOverWaitingLocked();
    nextBatch_ = now + kFlushSeconds;
}

void JournalWriter::handOverWaitingLocked() {
    if (waiting_.empty()) return;
    handedOver_ += waiting_;
    waiting_.clear();
    ++handOvers_;
    wake_.notify_one();
}

void JournalWriter::waitWritten() {
    std::unique_lock lock(mutex_);
    written_.wait(lock, [this] { return writes_ == handOvers_; });
}

void JournalWriter::close() {
    {
        const std::lock_guard lock(mutex_);
        if (closed_) return;
        closed_ = true;
        handOverWaitingLocked();
    }
    // The thread writes what it was handed before it ends.
    thread_.request_stop();
    if (thread_.joinable()) thread_.join();
}

void JournalWriter::run(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, stop, [this] { return handOvers_ > writes_; });
        if (handOvers_ == writes_) return;  // asked to stop with nothing left to write
        const std::string batch = std::exchange(handedOver_, {});
        const std::uint64_t batches = handOvers_;
        lock.unlock();
        const bool ok = writeDurably(fd_, batch);
        const int cause = errno;
        lock.lock();
        if (!ok && !failed_) {
            failed_ = true;
            // The recording itself goes on; only its rescue after a crash would lose rows.
            qCWarning(lcRecording) << "The recording journal could not be written:"
                                   << QString::fromStdString(path_.string()) << std::strerror(cause);
        }
        writes_ = batches;
        written_.notify_all();
    }
}

}  // namespace lumivid

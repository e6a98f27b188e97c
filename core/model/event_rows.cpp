/*
 * Keeps rows of numbers in one flat array, storing row ends only after the first row that is not
 * three numbers long, and fingerprints them with two hashes. Each change first goes through
 * changing(), which gives the rows a fresh memo unless the present one is theirs alone and
 * unfilled. fingerprint() fills the memo once, under call_once, and copies sharing it reuse the
 * result.
 */
#include "core/model/event_rows.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <ostream>

namespace lumivid {

namespace {

// FNV-1a with two bases over every row's length and numbers.
RowsFingerprint hashRows(const EventRows& rows) {
    std::uint64_t a = 0xcbf29ce484222325ull;
    std::uint64_t b = 0x84222325cbf29ce4ull;
    auto mix = [&](std::uint64_t word) {
        for (int i = 0; i < 8; ++i) {
            const std::uint64_t byte = (word >> (8 * i)) & 0xFF;
            a = (a ^ byte) * 0x100000001b3ull;
            b = (b ^ byte) * 0x100000001b3ull + 0x9e3779b97f4a7c15ull;
        }
    };
    // The row count and each row's length are mixed in too, so [[1,2],[3]] and [[1],[2,3]], which
    // share their numbers, hash apart.
    mix(rows.size());
    for (const EventRows::Row row : rows) {
        mix(row.size());
        for (const double value : row) {
            std::uint64_t word = 0;
            // The double's bits are hashed, so 0.0 and -0.0 give different fingerprints.
            std::memcpy(&word, &value, sizeof word);
            mix(word);
        }
    }
    return {a, b};
}

}  // namespace

struct EventRows::Memo {
    std::once_flag once;
    RowsFingerprint fingerprint;
    std::atomic<int> workings{0};
};

EventRows::EventRows(std::initializer_list<std::initializer_list<double>> rows) {
    for (const auto& row : rows) push_back(row);
}

EventRows::EventRows(const std::vector<std::vector<double>>& rows) {
    for (const auto& row : rows) push_back(Row(row));
}

void EventRows::push_back(Row row) {
    changing();
    if (ends_.empty() && row.size() != kWidth) {
        // The first row of another length: from here on every row's end is written down.
        ends_.reserve(count_ + 1);
        // After two rows of three, a row of two makes ends_ 3 and 6 here, then 8 once its values
        // are in.
        for (std::size_t i = 1; i <= count_; ++i) ends_.push_back(i * kWidth);
    }
    values_.insert(values_.end(), row.begin(), row.end());
    // Once ends_ is in use, every later row records its end, even a three-wide one.
    if (!ends_.empty() || row.size() != kWidth) ends_.push_back(values_.size());
    ++count_;
}

void EventRows::clear() {
    changing();
    values_.clear();
    ends_.clear();
    count_ = 0;
}

void EventRows::changing() {
    // Checked on every row pushed, so a log built row by row makes its memo once: a memo these
    // rows alone hold and nobody has filled yet stays.
    if (!memo_ || memo_.use_count() > 1 || memo_->workings.load(std::memory_order_acquire) > 0)
        memo_ = std::make_shared<Memo>();
}

RowsFingerprint EventRows::fingerprint() const {
    // Rows never pushed to nor cleared have no memo, so each call hashes them afresh.
    if (!memo_) return hashRows(*this);
    Memo& memo = *memo_;
    std::call_once(memo.once, [&] {
        memo.fingerprint = hashRows(*this);
        // Counting the fill lets changing() tell a filled memo from an empty one and replace it.
        memo.workings.fetch_add(1, std::memory_order_release);
    });
    return memo.fingerprint;
}

int EventRows::fingerprintWorkings() const { return memo_ ? memo_->workings.load(std::memory_order_acquire) : 0; }

bool operator==(const EventRows& a, const EventRows& b) {
    if (a.count_ != b.count_ || a.values_ != b.values_) return false;
    // Equal counts and equal flat values can still split the numbers differently, so row lengths
    // are compared too.
    return std::equal(a.begin(), a.end(), b.begin(),
                      [](EventRows::Row x, EventRows::Row y) { return x.size() == y.size(); });
}

std::ostream& operator<<(std::ostream& out, const EventRows& rows) {
    out << '[';
    const char* rowSeparator = "";
    for (const EventRows::Row row : rows) {
        out << rowSeparator << '[';
        const char* separator = "";
        for (const double value : row) {
            out << separator << value;
            separator = ", ";
        }
        out << ']';
        rowSeparator = ", ";
    }
    return out << ']';
}

}  // namespace lumivid

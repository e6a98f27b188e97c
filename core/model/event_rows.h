#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <iterator>
#include <memory>
#include <span>
#include <vector>

namespace lumivid {

// Two independent 64-bit hashes of rows of numbers: equal rows give equal fingerprints, and rows
// that differ in any number or in how they are split into rows give different ones (but for
// chances too small to meet), so what is made from rows is found again without keeping them.
struct RowsFingerprint {
    std::uint64_t first = 0;
    std::uint64_t second = 0;
    bool operator==(const RowsFingerprint&) const = default;
};

// Rows of numbers, as the pointer log stores them, held in one flat array: a log of millions of
// rows must cost its numbers and little more, not a block of memory per row. Rows of any length
// are kept; while every row has three numbers (a well-formed log) no row lengths are stored.
class EventRows {
public:
    using Row = std::span<const double>;

    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = Row;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = Row;

        const_iterator() = default;
        const_iterator(const EventRows* rows, std::size_t index) : rows_(rows), index_(index) {}
        Row operator*() const { return (*rows_)[index_]; }
        Row operator[](difference_type n) const { return (*rows_)[index_ + static_cast<std::size_t>(n)]; }
        const_iterator& operator++() {
            ++index_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++index_;
            return before;
        }
        const_iterator& operator--() {
            --index_;
            return *this;
        }
        const_iterator operator--(int) {
            const_iterator before = *this;
            --index_;
            return before;
        }
        const_iterator& operator+=(difference_type n) {
            index_ += static_cast<std::size_t>(n);
            return *this;
        }
        const_iterator& operator-=(difference_type n) {
            index_ -= static_cast<std::size_t>(n);
            return *this;
        }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
            return static_cast<difference_type>(a.index_) - static_cast<difference_type>(b.index_);
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.index_ == b.index_; }
        friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.index_ <=> b.index_; }

    private:
        const EventRows* rows_ = nullptr;
        std::size_t index_ = 0;
    };
    using iterator = const_iterator;
    using value_type = Row;
    using size_type = std::size_t;

    // The width of a well-formed row: [t, x, y].
    static constexpr std::size_t kWidth = 3;

    EventRows() = default;
    EventRows(std::initializer_list<std::initializer_list<double>> rows);
    EventRows(const std::vector<std::vector<double>>& rows);  // NOLINT: rows convert freely

    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    Row operator[](std::size_t index) const {
        const std::size_t begin = ends_.empty() ? index * kWidth : (index == 0 ? 0 : ends_[index - 1]);
        const std::size_t end = ends_.empty() ? begin + kWidth : ends_[index];
        return Row(values_.data() + begin, end - begin);
    }
    Row front() const { return (*this)[0]; }
    Row back() const { return (*this)[count_ - 1]; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, count_}; }

    void push_back(Row row);
    void push_back(std::initializer_list<double> row) { push_back(Row(row.begin(), row.size())); }
    // Room for `rows` well-formed rows, so a log of known length is not copied as it grows.
    void reserve(std::size_t rows) { values_.reserve(rows * kWidth); }
    void clear();

    // The rows' fingerprint. Going through a long log takes a while, and the same log is asked
    // again for every new look of its reel, so it is worked out once, by whichever thread asks
    // first, and kept with these rows and every copy made of them; a change to the rows forgets
    // it (for these rows alone: copies made before keep theirs).
    RowsFingerprint fingerprint() const;
    // How many times the fingerprint of these rows was worked out, here or in a copy that shares
    // it: at most 1 while they stay as they are.
    int fingerprintWorkings() const;

    friend bool operator==(const EventRows& a, const EventRows& b);

private:
    struct Memo;
    // Before a change: a fingerprint in hand, or shared with copies, is no longer these rows'.
    void changing();

    std::vector<double> values_;
    std::vector<std::size_t> ends_;  // where each row ends in values_; empty while all are kWidth long
    std::size_t count_ = 0;
    // Made by a change, never by a const call, so that threads reading the same rows never
    // race to make it. None while no row was ever added: an empty log's fingerprint is cheap.
    std::shared_ptr<Memo> memo_;
};

// For test failure messages: the rows as a list of lists.
std::ostream& operator<<(std::ostream& out, const EventRows& rows);

}  // namespace lumivid

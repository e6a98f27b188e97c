#pragma once

#include <cstddef>
#include <iterator>
#include <optional>
#include <string_view>

#include "core/common/atomic_file.h"
#include "core/common/error.h"

namespace lumivid {

// A file's characters for the JSON reader, one chunk at a time, so a pointer log of any size is
// read with one chunk in memory. Copies of an iterator share one position, as the reader only
// ever walks forward; the end is the iterator of no text.
class FileText {
public:
    explicit FileText(FileChunks& file) : file_(file) {}

    bool atEnd() {
        if (at_ == piece_.size() && !failure_) {
            auto next = file_.next();
            if (next) {
                piece_ = *next;
                bytesRead_ += piece_.size();
            } else {
                failure_ = next.error();
                piece_ = {};
            }
            at_ = 0;
        }
        return at_ == piece_.size();
    }
    char current() const { return piece_[at_]; }
    void advance() { ++at_; }
    // Why the text ended early, when a read failed.
    const std::optional<Error>& failure() const { return failure_; }
    // Bytes taken from the file so far.
    std::size_t bytesRead() const { return bytesRead_; }

    class Iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = char;
        using difference_type = std::ptrdiff_t;
        using pointer = const char*;
        using reference = char;

        Iterator() = default;
        explicit Iterator(FileText* text) : text_(text) {}
        char operator*() const { return text_->current(); }
        Iterator& operator++() {
            text_->advance();
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            text_->advance();
            return before;
        }
        friend bool operator==(const Iterator& a, const Iterator& b) { return a.done() == b.done(); }

    private:
        bool done() const { return text_ == nullptr || text_->atEnd(); }
        FileText* text_ = nullptr;
    };

private:
    FileChunks& file_;
    std::string_view piece_;
    std::size_t at_ = 0;
    std::size_t bytesRead_ = 0;
    std::optional<Error> failure_;
};

}  // namespace lumivid

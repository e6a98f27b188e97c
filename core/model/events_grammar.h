#pragma once

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace lumivid {

// The strict grammar of events.json, walked as parse events: an object with "version" (a whole
// number that fits an int), "duration" (a number) and "cursor" and "clicks" (arrays of arrays of
// numbers), and optionally "pointerInPicture" (true where the desktop drew the pointer into the
// picture and told nothing of its place); null counts as missing, other keys are skipped
// whatever they hold, and a repeated key counts as its last value. Returning false stops the parse: the record is refused. What
// becomes of the rows is the reader's: it hears each number of a row and each row's end.
class EventsGrammar : public nlohmann::json_sax<nlohmann::json> {
public:
    bool null() override { return scalar(std::nullopt, std::nullopt); }
    bool boolean(bool value) override {
        if (skipping_ == 0 && depth_ == 1 && key_ == Key::pointerInPicture) {
            pointerInPicture_ = value;
            return true;
        }
        return scalar(std::nullopt, std::nullopt);
    }
    bool number_integer(number_integer_t value) override {
        const bool fits = value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max();
        return scalar(static_cast<double>(value), fits ? std::optional<int>(static_cast<int>(value)) : std::nullopt);
    }
    bool number_unsigned(number_unsigned_t value) override {
        const bool fits = value <= static_cast<number_unsigned_t>(std::numeric_limits<int>::max());
        return scalar(static_cast<double>(value), fits ? std::optional<int>(static_cast<int>(value)) : std::nullopt);
    }
    bool number_float(number_float_t value, const string_t&) override {
        std::optional<int> whole;
        if (std::isfinite(value) && std::trunc(value) == value && value >= std::numeric_limits<int>::min() &&
            value <= std::numeric_limits<int>::max())
            whole = static_cast<int>(value);
        return scalar(value, whole);
    }
    bool string(string_t&) override { return scalar(std::nullopt, std::nullopt); }
    bool binary(binary_t&) override { return scalar(std::nullopt, std::nullopt); }

    bool start_object(std::size_t) override {
        if (skipping_ > 0 || (depth_ == 1 && !inRows())) return ++skipping_, true;
        if (depth_ != 0) return false;  // an object where a row or a number belongs
        depth_ = 1;
        return true;
    }
    bool end_object() override {
        if (skipping_ > 0) return --skipping_, true;
        done_ = true;
        depth_ = 0;
        return true;
    }
    bool start_array(std::size_t) override {
        if (skipping_ > 0) return ++skipping_, true;
        if (depth_ == 1) {
            if (!inRows()) return ++skipping_, true;
            forgetRows(cursorRows());
            (cursorRows() ? cursorSeen_ : clicksSeen_) = true;
            depth_ = 2;
            return true;
        }
        if (depth_ == 2) {
            startRow();
            depth_ = 3;
            return true;
        }
        return false;  // an array inside a row, or at the top
    }
    bool end_array() override {
        if (skipping_ > 0) return --skipping_, true;
        if (depth_ == 3) finishRow(cursorRows());
        --depth_;
        return true;
    }
    bool key(string_t& name) override {
        if (skipping_ > 0) return true;
        key_ = name == "version"            ? Key::version
               : name == "duration"         ? Key::duration
               : name == "cursor"           ? Key::cursor
               : name == "clicks"           ? Key::clicks
               : name == "pointerInPicture" ? Key::pointerInPicture
                                            : Key::other;
        // A repeated key replaces what the earlier one gave.
        if (key_ == Key::version) version_.reset();
        if (key_ == Key::duration) duration_.reset();
        if (inRows()) {
            (cursorRows() ? cursorSeen_ : clicksSeen_) = false;
            forgetRows(cursorRows());
        }
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

protected:
    // The record was whole: both numbers and both lists seen, the object closed.
    bool complete() const { return done_ && version_ && duration_ && cursorSeen_ && clicksSeen_; }
    int version() const { return *version_; }
    double duration() const { return *duration_; }
    // Optional, added later: anything but true (missing, another kind) is false.
    bool pointerInPicture() const { return pointerInPicture_; }

    // The list of rows of `cursor` (else the clicks) starts anew: what it gave so far is void.
    virtual void forgetRows(bool cursor) = 0;
    virtual void startRow() = 0;
    virtual void rowNumber(double value) = 0;
    virtual void finishRow(bool cursor) = 0;

private:
    enum class Key { other, version, duration, cursor, clicks, pointerInPicture };

    bool inRows() const { return key_ == Key::cursor || key_ == Key::clicks; }
    bool cursorRows() const { return key_ == Key::cursor; }

    bool scalar(std::optional<double> number, std::optional<int> whole) {
        if (skipping_ > 0) return true;
        switch (depth_) {
            case 1:
                if (key_ == Key::version) {
                    if (!whole) return false;
                    version_ = *whole;
                } else if (key_ == Key::duration) {
                    if (!number) return false;
                    duration_ = *number;
                } else if (inRows()) {
                    return false;  // a list that is not an array
                }
                return true;
            case 3:
                if (!number) return false;
                rowNumber(*number);
                return true;
            default: return false;  // a row that is not an array, or a bare value
        }
    }

    int depth_ = 0;     // 1 inside the record, 2 inside a list of rows, 3 inside a row
    int skipping_ = 0;  // nesting inside a value under a key nobody reads
    Key key_ = Key::other;
    bool done_ = false;
    std::optional<int> version_;
    std::optional<double> duration_;
    bool cursorSeen_ = false;
    bool clicksSeen_ = false;
    bool pointerInPicture_ = false;
};

}  // namespace lumivid

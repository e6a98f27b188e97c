/*
 * Scans a file's JSON text straight from its chunks and hands the handler the parse events of a
 * narrow subset: integer, decimal and exponent numbers, true, false, null, and strings of
 * printable ASCII without escapes. Characters gives one byte at a time, with -1 for the end.
 * Scanner walks values with an explicit stack of open containers instead of recursion. Every step
 * outside the subset or the grammar, and every read failure, ends the scan as unsure, and a false
 * from the handler ends it as refused.
 */
#include "core/model/plain_json_scanner.h"

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lumivid {

namespace {

using Sax = nlohmann::json_sax<nlohmann::json>;
using Outcome = PlainJsonScanner::Outcome;

// The file's characters, a piece at a time; -1 past the end or after a failed read.
class Characters {
public:
    explicit Characters(FileChunks& file) : file_(file) {}

    int peek() {
        if (at_ == piece_.size() && !refill()) return -1;
        // Bytes are read as unsigned, so a non-ASCII byte comes out as 128 to 255, never negative
        // like the end mark.
        return static_cast<unsigned char>(piece_[at_]);
    }
    void skip() { ++at_; }
    int skipWhiteSpace() {
        for (;;) {
            const int c = peek();
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return c;
            skip();
        }
    }
    bool failed() const { return failed_; }

private:
    bool refill() {
        // After a failed read, no further read is tried.
        if (failed_) return false;
        auto next = file_.next();
        if (!next) failed_ = true;
        piece_ = next ? *next : std::string_view();
        at_ = 0;
        // An empty piece counts as the end of the file, as does a failed read.
        return !piece_.empty();
    }

    FileChunks& file_;
    std::string_view piece_;
    std::size_t at_ = 0;
    bool failed_ = false;
};

bool isDigit(int c) { return c >= '0' && c <= '9'; }

class Scanner {
public:
    Scanner(FileChunks& file, Sax& handler) : in_(file), handler_(handler) {}

    // Walks the text without recursion, so no nesting can exhaust the stack.
    Outcome run() {
        // Says whether a value comes next (at the start, after a comma or key, or in a container
        // just opened) or what follows one: a comma, a closer, or the end.
        bool wantValue = true;
        for (;;) {
            if (wantValue) {
                const int c = in_.skipWhiteSpace();
                if (c == '[' || c == '{') {
                    const Outcome opened = open(c == '[' ? inArray : inObject);
                    if (opened != Outcome::read) return opened;
                    // An empty container is a whole value; otherwise its first member follows.
                    wantValue = justOpened_;
                    continue;
                }
                const Outcome read = scalar(c);
                if (read != Outcome::read) return read;
                wantValue = false;
                continue;
            }
            // Nothing is open, so the single top-level value is complete.
            if (stack_.empty()) break;
            const int c = in_.skipWhiteSpace();
            const Container inside = stack_.back();
            // Only the closer of the innermost container is accepted. In [1} the '}' is neither
            // ']' nor ',', so the scan is unsure.
            if (c == (inside == inArray ? ']' : '}')) {
                in_.skip();
                stack_.pop_back();
                if (!(inside == inArray ? handler_.end_array() : handler_.end_object())) return Outcome::refused;
                continue;
            }
            if (c != ',') return Outcome::unsure;
            in_.skip();
            // In an object, a comma must be followed by the next key and its colon, read here
            // before the value.
            if (inside == inObject) {
                const Outcome keyed = key();
                if (keyed != Outcome::read) return keyed;
            }
            wantValue = true;
        }
        // Anything but white space after the value, or a read that failed at the end, leaves the
        // verdict to the general reader.
        if (in_.skipWhiteSpace() != -1 || in_.failed()) return Outcome::unsure;
        return Outcome::read;
    }

private:
    enum Container : char { inArray, inObject };

    // Opens an array or object; an empty one is closed at once, else it is pushed (with its
    // first key read, for an object) and justOpened_ says so.
    Outcome open(Container kind) {
        in_.skip();
        const bool array = kind == inArray;
        // Cleared first, because an empty container must leave it false, which run takes as a
        // finished value.
        justOpened_ = false;
        if (!(array ? handler_.start_array(kUnknownSize) : handler_.start_object(kUnknownSize)))
            return Outcome::refused;
        if (in_.skipWhiteSpace() == (array ? ']' : '}')) {
            in_.skip();
            return decide(array ? handler_.end_array() : handler_.end_object());
        }
        stack_.push_back(kind);
        justOpened_ = true;
        // An object that is not empty must start with a key, so {1} ends as unsure here.
        return array ? Outcome::read : key();
    }

    // A key and its colon.
    Outcome key() {
        // Keys keep the string subset, so a key with an escape or a non-ASCII byte makes the whole
        // scan unsure.
        if (in_.skipWhiteSpace() != '"' || !text()) return Outcome::unsure;
        if (!handler_.key(text_)) return Outcome::refused;
        if (in_.skipWhiteSpace() != ':') return Outcome::unsure;
        in_.skip();
        return Outcome::read;
    }

    Outcome scalar(int c) {
        switch (c) {
            case '"':
                if (!text()) return Outcome::unsure;
                return decide(handler_.string(text_));
            // Only the literal's own letters are checked. Text after them, as in truex, is caught
            // by run as a missing comma or closer.
            case 't': return literal("true") ? decide(handler_.boolean(true)) : Outcome::unsure;
            case 'f': return literal("false") ? decide(handler_.boolean(false)) : Outcome::unsure;
            case 'n': return literal("null") ? decide(handler_.null()) : Outcome::unsure;
            // Anything else, the end of text (-1) included, is tried as a number and fails there
            // if it is not one.
            default: return number();
        }
    }

    static Outcome decide(bool goOn) { return goOn ? Outcome::read : Outcome::refused; }

    bool literal(std::string_view word) {
        for (const char expected : word) {
            if (in_.peek() != expected) return false;
            in_.skip();
        }
        return true;
    }

    // A string of printable ASCII without escapes, into text_.
    bool text() {
        in_.skip();
        text_.clear();
        for (;;) {
            const int c = in_.peek();
            if (c == '"') {
                in_.skip();
                return true;
            }
            // Control characters, bytes past ASCII, a backslash, and the end of the file (-1,
            // below 0x20) all end the string as outside the subset.
            if (c < 0x20 || c > 0x7E || c == '\\') return false;
            text_.push_back(static_cast<char>(c));
            in_.skip();
        }
    }

    // Copies the characters of JSON's number grammar into the token; false when the grammar is
    // broken or the token is longer than any number worth reading here.
    bool numberText(bool& whole) {
        length_ = 0;
        whole = true;
        auto take = [&] {
            // A token longer than the 64-byte buffer is not read here, so a number with 70 digits
            // gives unsure.
            if (length_ == sizeof token_) return false;
            token_[length_++] = static_cast<char>(in_.peek());
            in_.skip();
            return true;
        };
        auto digits = [&] {
            if (!isDigit(in_.peek())) return false;
            while (isDigit(in_.peek()))
                if (!take()) return false;
            return true;
        };
        if (in_.peek() == '-' && !take()) return false;
        // A leading 0 stands alone. In 012 the token ends after the 0, and the stray 1 then makes
        // run return unsure.
        if (in_.peek() == '0') {
            if (!take()) return false;
        } else if (!digits()) {
            return false;
        }
        // A point and an exponent each need at least one digit after them, and either one makes
        // the number a double.
        if (in_.peek() == '.') {
            whole = false;
            if (!take() || !digits()) return false;
        }
        if (in_.peek() == 'e' || in_.peek() == 'E') {
            whole = false;
            if (!take()) return false;
            if ((in_.peek() == '+' || in_.peek() == '-') && !take()) return false;
            if (!digits()) return false;
        }
        return true;
    }

    // As the general reader types numbers: a whole number as a signed (when negative) or
    // unsigned integer, anything else as a double. Out of range is left to the general reader.
    Outcome number() {
        bool whole = true;
        if (!numberText(whole)) return Outcome::unsure;
        const char* first = token_;
        const char* last = token_ + length_;
        // For example, -12 goes as a signed 64-bit number_integer, 12 as number_unsigned, and 1.5
        // or 1e2 as a double.
        if (whole && token_[0] == '-') {
            std::int64_t value = 0;
            const auto [end, error] = std::from_chars(first, last, value);
            // A whole number past 64 bits, such as 18446744073709551616, fails from_chars as out
            // of range and ends as unsure.
            if (error != std::errc() || end != last) return Outcome::unsure;
            return decide(handler_.number_integer(value));
        }
        if (whole) {
            std::uint64_t value = 0;
            const auto [end, error] = std::from_chars(first, last, value);
            if (error != std::errc() || end != last) return Outcome::unsure;
            return decide(handler_.number_unsigned(value));
        }
        double value = 0;
        const auto [end, error] = std::from_chars(first, last, value);
        if (error != std::errc() || end != last) return Outcome::unsure;
        // The token's text goes along with the double, since number_float takes both.
        shown_.assign(first, last);
        return decide(handler_.number_float(value, shown_));
    }

    static constexpr std::size_t kUnknownSize = static_cast<std::size_t>(-1);

    Characters in_;
    Sax& handler_;
    // One entry per open container, held on the heap rather than the call stack.
    std::vector<Container> stack_;
    bool justOpened_ = false;
    std::string text_;
    std::string shown_;
    char token_[64] = {};
    std::size_t length_ = 0;
};

}  // namespace

// A fresh Scanner for each scan, so no position or token carries over from an earlier one.
PlainJsonScanner::Outcome PlainJsonScanner::scan(FileChunks& file, Sax& handler) {
    return Scanner(file, handler).run();
}

}  // namespace lumivid

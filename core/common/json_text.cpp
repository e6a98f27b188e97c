/*
 * Turns JSON values into text: appendJsonString checks and escapes one string, and JsonTextWriter
 * builds a document in its own buffer one token at a time. The writer keeps one level per open
 * object or array, recording whether that container has had an entry yet, plus a flag set right
 * after a key; beforeValue() reads both to place commas and, when pretty, line breaks. value()
 * walks an nlohmann tree through the same calls, passing any node listed in its splices to that
 * node's function instead.
 */
#include "core/common/json_text.h"

#include <charconv>
#include <cmath>

#include <nlohmann/json.hpp>

namespace lumivid {

namespace {

using nlohmann::json;

Error unwritable(std::string message) { return Error{ErrorDomain::lumivid, std::move(message)}; }

template <typename N>
void appendNumber(std::string& out, N value) {
    // Zeroed, and far more room than a shortest-form double or a 64-bit integer needs, which is
    // under 30 characters.
    char buffer[64] = {};
    // std::to_chars ignores the C locale, so a comma never becomes the decimal mark; with no
    // format given it picks the shortest text that reads back to the same double, and prints
    // whole values without a fraction.
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (ec == std::errc{}) out.append(buffer, end);
}

// The length of the well-formed UTF-8 sequence at the start of `text` (whose first byte is
// 0x80 or above), or 0 when it is not one: no overlong forms, no surrogates, nothing past
// U+10FFFF, as the Unicode standard's table of well-formed sequences has it.
std::size_t utf8SequenceLength(std::string_view text) {
    const auto byte = [&text](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    // True when byte `at` exists and lies in [low, high]; by default any continuation byte, and a
    // sequence cut short by the end of `text` fails here.
    const auto follows = [&](std::size_t at, unsigned char low = 0x80, unsigned char high = 0xBF) {
        return at < text.size() && byte(at) >= low && byte(at) <= high;
    };
    const unsigned char lead = byte(0);
    if (lead >= 0xC2 && lead <= 0xDF) return follows(1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        // After E0 the second byte must be A0 or more, refusing overlong forms; after ED it is at
        // most 9F, refusing surrogates: ED A0 80 (U+D800) gives 0, while E2 82 AC gives 3.
        const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
        return follows(1, low, high) && follows(2) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        // F0 needs 90 or more and F4 at most 8F, so F4 90 80 80, past U+10FFFF, gives 0.
        const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
        return follows(1, low, high) && follows(2) && follows(3) ? 4 : 0;
    }
    // C0, C1, F5 and up, and a stray continuation byte cannot start a sequence.
    return 0;
}

}  // namespace

Status appendJsonString(std::string& out, std::string_view text) {
    // Where the quote starts, so a failure cuts `out` back to what it held.
    const std::size_t mark = out.size();
    out += '"';
    std::size_t plain = 0;  // the start of the run of bytes that go out as they are
    const auto flush = [&](std::size_t at) { out.append(text.data() + plain, at - plain); };
    for (std::size_t at = 0; at < text.size();) {
        const auto c = static_cast<unsigned char>(text[at]);
        if (c >= 0x80) {
            const std::size_t length = utf8SequenceLength(text.substr(at));
            if (length == 0) {
                out.resize(mark);
                return unwritable("Text that is not valid UTF-8 cannot be written as JSON.");
            }
            at += length;
            continue;
        }
        if (c >= 0x20 && c != '"' && c != '\\') {
            ++at;
            continue;
        }
        // An escape is needed: the plain run before this byte goes out first, and after the escape
        // the run restarts at the next byte.
        flush(at);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default: {
                static constexpr char kHex[] = "0123456789abcdef";
                out += "\\u00";
                out += kHex[c >> 4];
                out += kHex[c & 0xF];
            }
        }
        plain = ++at;
    }
    flush(text.size());
    out += '"';
    return success();
}

JsonTextWriter::JsonTextWriter(JsonLayout layout, std::size_t expectedBytes) : layout_(layout) {
    out_.reserve(expectedBytes);
}

void JsonTextWriter::newline(std::size_t depth) {
    // Pretty text indents two spaces per level, so depth 2 gives a newline and four spaces.
    if (layout_ == JsonLayout::compact) return;
    out_ += '\n';
    out_.append(depth * 2, ' ');
}

void JsonTextWriter::beforeValue() {
    // A value right after its key stays on the key's line, and a top-level value has no separator;
    // otherwise a container's first entry gets no comma, later ones do, and each starts a line one
    // level deeper.
    if (std::exchange(afterKey_, false) || levels_.empty()) return;
    if (!std::exchange(levels_.back().empty, false)) out_ += ',';
    newline(levels_.size());
}

void JsonTextWriter::open(char bracket) {
    beforeValue();
    out_ += bracket;
    levels_.push_back({});
}

void JsonTextWriter::close(char bracket) {
    // An empty container closes at once as {} or []; otherwise the bracket gets its own line at
    // the outer depth, so pretty {"a":1} becomes three lines.
    const bool empty = levels_.back().empty;
    levels_.pop_back();
    if (!empty) newline(levels_.size());
    out_ += bracket;
}

Status JsonTextWriter::key(std::string_view name) {
    beforeValue();
    if (auto status = appendJsonString(out_, name); !status) return status;
    out_ += layout_ == JsonLayout::pretty ? ": " : ":";
    afterKey_ = true;
    return success();
}

Status JsonTextWriter::string(std::string_view text) {
    beforeValue();
    return appendJsonString(out_, text);
}

Status JsonTextWriter::number(double value) {
    // Checked before beforeValue() so a refused number leaves no comma or line break behind.
    if (!std::isfinite(value)) return unwritable("A number that is not finite has no JSON form.");
    beforeValue();
    appendNumber(out_, value);
    return success();
}

void JsonTextWriter::integer(std::int64_t value) {
    beforeValue();
    appendNumber(out_, value);
}

void JsonTextWriter::boolean(bool value) {
    beforeValue();
    out_ += value ? "true" : "false";
}

void JsonTextWriter::null() {
    beforeValue();
    out_ += "null";
}

Status JsonTextWriter::value(const json& value, const Splices& splices) {
    // Matched by address, a splice stands for that one node of this tree and writes its whole
    // subtree.
    for (const auto& [node, splice] : splices) {
        if (node == &value) return splice(*this);
    }
    switch (value.type()) {
        case json::value_t::object:
            beginObject();
            for (const auto& [name, member] : value.items()) {
                if (auto status = key(name); !status) return status;
                if (auto status = this->value(member, splices); !status) return status;
            }
            endObject();
            return success();
        case json::value_t::array:
            beginArray();
            for (const auto& element : value) {
                if (auto status = this->value(element, splices); !status) return status;
            }
            endArray();
            return success();
        case json::value_t::string: return string(value.get_ref<const std::string&>());
        case json::value_t::boolean: boolean(value.get<bool>()); return success();
        case json::value_t::number_integer: integer(value.get<std::int64_t>()); return success();
        // integer() takes a signed value, so an unsigned one is written here, keeping values above
        // the signed range whole.
        case json::value_t::number_unsigned:
            beforeValue();
            appendNumber(out_, value.get<std::uint64_t>());
            return success();
        case json::value_t::number_float: return number(value.get<double>());
        case json::value_t::null: null(); return success();
        // Binary and discarded values have no JSON text.
        case json::value_t::binary:
        case json::value_t::discarded: break;
    }
    return unwritable("This value has no JSON form.");
}

}  // namespace lumivid

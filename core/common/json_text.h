#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/common/error.h"

namespace lumivid {

// How a JSON text is laid out. Keys are sorted at every level either way (nlohmann's objects
// keep them ordered), so the same value always gives the same bytes.
enum class JsonLayout { compact, pretty };

// Writes JSON text piece by piece, in the layout of writeJson (two spaces of indent and one
// member per line when pretty). A long list of records can be written straight from its
// source this way instead of first becoming a tree of values, which for a large project costs
// more than the writing itself. The caller gives an object's keys in sorted order, as a tree
// would have them.
class JsonTextWriter {
public:
    explicit JsonTextWriter(JsonLayout layout, std::size_t expectedBytes = 0);

    void beginObject() { open('{'); }
    void endObject() { close('}'); }
    void beginArray() { open('['); }
    void endArray() { close(']'); }
    // The next member's key; its value follows. Keys are text like any other.
    Status key(std::string_view name);
    // Fails on text that is not valid UTF-8, which a reader would refuse.
    Status string(std::string_view text);
    // The shortest text that reads back to the same double, a whole value without a fraction
    // (40.0 as 40); fails on a number that is not finite, which JSON cannot spell.
    Status number(double value);
    void integer(std::int64_t value);
    void boolean(bool value);
    void null();

    // A part of a tree written by its own code instead of from its node (see value()).
    using Splice = std::function<Status(JsonTextWriter&)>;
    using Splices = std::vector<std::pair<const nlohmann::json*, Splice>>;
    // The whole tree `value`, with each node listed in `splices` written by its function.
    Status value(const nlohmann::json& value, const Splices& splices = {});

    std::string take() { return std::move(out_); }

private:
    struct Level {
        bool empty = true;
    };
    void open(char bracket);
    void close(char bracket);
    // Before any value: the comma and line of an array's element (a member's come with its key).
    void beforeValue();
    void newline(std::size_t depth);

    JsonLayout layout_;
    std::string out_;
    std::vector<Level> levels_;
    bool afterKey_ = false;
};

// Appends `text` to `out` as a JSON string, quotes included, escaped exactly as nlohmann's own
// writer escapes it (control characters as \u00xx, everything else of valid UTF-8 as it is).
// Fails, with `out` unchanged, on text that is not valid UTF-8.
Status appendJsonString(std::string& out, std::string_view text);

}  // namespace lumivid

#include "core/common/json_helpers.h"

#include <algorithm>

#include <cmath>
#include <limits>
#include <string>

namespace lumivid {

namespace {

using nlohmann::json;

Error jsonError(std::string message) { return Error{ErrorDomain::lumivid, std::move(message)}; }

// nlohmann's id for a number too large for a double.
constexpr int kNumberOverflow = 406;

// Whether a number of the JSON text is one the parser refuses as too large for a double: the
// parser's own verdict, so that the two never disagree on a number at the edge.
bool isHugeNumber(std::string_view token) {
    try {
        [[maybe_unused]] const json number = json::parse(token.begin(), token.end());
        return false;
    } catch (const json::out_of_range& error) {
        return error.id == kNumberOverflow;
    } catch (const json::exception&) {
        return false;  // not a number at all: the parse of the whole text says so
    }
}

// The text with each number too large for a double spelled null, all else byte for byte.
// Numbers are found as the parser finds them: outside strings, from a minus or a digit on.
std::string hugeNumbersAsNull(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool inString = false;
    for (std::size_t at = 0; at < text.size();) {
        const char c = text[at];
        if (inString) {
            // An escape takes the character after the backslash with it, a quote among them.
            const std::size_t length = c == '\\' && at + 1 < text.size() ? 2 : 1;
            out.append(text.substr(at, length));
            at += length;
            inString = c != '"';
            continue;
        }
        if (c != '-' && (c < '0' || c > '9')) {
            out += c;
            inString = c == '"';
            ++at;
            continue;
        }
        const std::size_t end = text.find_first_not_of("0123456789+-.eE", at);
        const std::string_view token = text.substr(at, end == std::string_view::npos ? text.npos : end - at);
        if (isHugeNumber(token)) {
            out += "null";
        } else {
            out.append(token);
        }
        at += token.size();
    }
    return out;
}

}  // namespace

Result<std::string> writeJson(const nlohmann::json& value, JsonLayout layout) {
    JsonTextWriter writer(layout);
    if (auto status = writer.value(value); !status) return status.error();
    return writer.take();
}

bool allNumbersFinite(const nlohmann::json& value) {
    switch (value.type()) {
        case json::value_t::number_float: return std::isfinite(value.get<double>());
        case json::value_t::object:
        case json::value_t::array:
            for (const auto& element : value)
                if (!allNumbersFinite(element)) return false;
            return true;
        default: return true;
    }
}

Result<nlohmann::json> parseJson(std::string_view text, HugeNumbers huge) {
    // The parser's exception is the only way it says what is wrong and where.
    try {
        return json::parse(text.begin(), text.end());
    } catch (const json::out_of_range& error) {
        // Rare enough to pay for a second reading of the text.
        if (huge == HugeNumbers::readAsNull && error.id == kNumberOverflow) {
            const std::string nulled = hugeNumbersAsNull(text);
            try {
                return json::parse(nulled.begin(), nulled.end());
            } catch (const json::exception& again) {
                return jsonError("The text is not valid JSON.").because(again.what());
            }
        }
        return jsonError("The text is not valid JSON.").because(error.what());
    } catch (const json::exception& error) {
        return jsonError("The text is not valid JSON.").because(error.what());
    }
}

std::optional<double> jsonNumber(const nlohmann::json& value) {
    if (!value.is_number()) return std::nullopt;
    return value.get<double>();
}

std::optional<std::int64_t> jsonInteger(const nlohmann::json& value) {
    if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(number);
    }
    if (value.is_number_float()) {
        // A writer may have spelled a whole number as 3.0; that is still 3. The bounds are
        // powers of two, exact as doubles, so the cast below cannot overflow.
        const double number = value.get<double>();
        if (!std::isfinite(number) || std::trunc(number) != number) return std::nullopt;
        if (number < -9223372036854775808.0 || number >= 9223372036854775808.0) return std::nullopt;
        return static_cast<std::int64_t>(number);
    }
    return std::nullopt;
}

std::optional<int> jsonInt(const nlohmann::json& value) {
    const auto number = jsonInteger(value);
    if (!number || *number < std::numeric_limits<int>::min() || *number > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(*number);
}

std::optional<bool> jsonBool(const nlohmann::json& value) {
    if (!value.is_boolean()) return std::nullopt;
    return value.get<bool>();
}

std::optional<std::string> jsonString(const nlohmann::json& value) {
    if (!value.is_string()) return std::nullopt;
    return value.get<std::string>();
}

const nlohmann::json* jsonMember(const nlohmann::json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return nullptr;
    return &*found;
}

std::optional<double> memberNumber(const nlohmann::json& object, std::string_view key) {
    const auto* member = jsonMember(object, key);
    return member ? jsonNumber(*member) : std::nullopt;
}

std::optional<int> memberInt(const nlohmann::json& object, std::string_view key) {
    const auto* member = jsonMember(object, key);
    return member ? jsonInt(*member) : std::nullopt;
}

std::optional<bool> memberBool(const nlohmann::json& object, std::string_view key) {
    const auto* member = jsonMember(object, key);
    return member ? jsonBool(*member) : std::nullopt;
}

std::optional<std::string> memberString(const nlohmann::json& object, std::string_view key) {
    const auto* member = jsonMember(object, key);
    return member ? jsonString(*member) : std::nullopt;
}

const nlohmann::json* memberObject(const nlohmann::json& object, std::string_view key) {
    const auto* member = jsonMember(object, key);
    return member && member->is_object() ? member : nullptr;
}

const nlohmann::json* memberArray(const nlohmann::json& object, std::string_view key) {
    const auto* member = jsonMember(object, key);
    return member && member->is_array() ? member : nullptr;
}

std::string unknownMembers(const nlohmann::json& object, std::initializer_list<std::string_view> known) {
    if (!object.is_object()) return {};
    nlohmann::json unknown = nlohmann::json::object();
    for (const auto& [key, value] : object.items()) {
        if (std::find(known.begin(), known.end(), std::string_view(key)) == known.end()) unknown[key] = value;
    }
    if (unknown.empty()) return {};
    return unknown.dump();
}

void addUnknownMembers(nlohmann::json& object, const std::string& unknown) {
    if (unknown.empty() || !object.is_object()) return;
    const auto members = parseJson(unknown);
    if (!members || !members->is_object()) return;
    for (const auto& [key, value] : members->items()) {
        if (!object.contains(key)) object[key] = value;
    }
}

}  // namespace lumivid

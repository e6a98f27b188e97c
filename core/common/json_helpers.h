#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/common/error.h"
#include "core/common/json_text.h"

namespace lumivid {

// Writes `value` as JSON text. Pretty means two spaces of indent and one member per line.
// Numbers come out in the shortest form that reads back to the same double, and whole values
// without a fraction (40.0 as 40). Fails on a number that is not finite, since JSON has no
// spelling for it, and on text that is not valid UTF-8.
Result<std::string> writeJson(const nlohmann::json& value, JsonLayout layout);

// True when no number anywhere inside `value` is infinite or not a number.
bool allNumbersFinite(const nlohmann::json& value);

// What a number too large for a double (1e400, as another program may write one) reads as.
// The grammar allows it, but the parser refuses the whole text over it; a stored record read
// key by key loses that one value instead, as a null, which its readers treat as a missing key.
enum class HugeNumbers { refuse, readAsNull };

// The value of a JSON text. Fails when the text is not well-formed JSON (or holds a number too
// large for a double, unless `huge` reads it as null), with the parser's words (what and
// where) as the cause.
Result<nlohmann::json> parseJson(std::string_view text, HugeNumbers huge = HugeNumbers::refuse);

// Strict readers of one JSON value: none when it has another type. A number never reads as a
// Boolean nor the other way round.
std::optional<double> jsonNumber(const nlohmann::json& value);
// A whole number inside the range of the type; 2.0 reads as 2, 2.5 reads as nothing.
std::optional<std::int64_t> jsonInteger(const nlohmann::json& value);
std::optional<int> jsonInt(const nlohmann::json& value);
std::optional<bool> jsonBool(const nlohmann::json& value);
std::optional<std::string> jsonString(const nlohmann::json& value);

// The member `key` of `object`, or null when `object` is not an object, has no such member or
// the member is null: stored records treat a null like a missing key.
const nlohmann::json* jsonMember(const nlohmann::json& object, std::string_view key);

// Strict readers of one member, combining the two above.
std::optional<double> memberNumber(const nlohmann::json& object, std::string_view key);
std::optional<int> memberInt(const nlohmann::json& object, std::string_view key);
std::optional<bool> memberBool(const nlohmann::json& object, std::string_view key);
std::optional<std::string> memberString(const nlohmann::json& object, std::string_view key);
// The member when it is an object, or an array; null otherwise.
const nlohmann::json* memberObject(const nlohmann::json& object, std::string_view key);
const nlohmann::json* memberArray(const nlohmann::json& object, std::string_view key);

// Members of a stored object that this version does not know (a newer version's), carried
// through a load and a save so that saving never drops them. Held as compact JSON text of an
// object so that records stay plain comparable values; empty when there are none.
std::string unknownMembers(const nlohmann::json& object, std::initializer_list<std::string_view> known);
// Adds the members held by `unknown` to `object`; members `object` already has win.
void addUnknownMembers(nlohmann::json& object, const std::string& unknown);

}  // namespace lumivid

#include "core/common/ci_color.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

namespace lumivid {

namespace {

std::string_view trimmed(std::string_view text) {
    // Only spaces and tabs: a line break is part of the text and makes it unreadable.
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// An unsigned 32-bit number in base 16 with an optional sign, or nothing. Leading zeros may
// make the text longer than eight digits; only the value must fit.
std::optional<std::uint32_t> parseHex32(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        const int digit = hexDigit(c);
        if (digit < 0) return std::nullopt;
        value = value * 16 + static_cast<std::uint64_t>(digit);
        if (value > 0xFFFFFFFFull) return std::nullopt;
    }
    if (negative && value != 0) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

}  // namespace

QColor ciColor(std::string_view hex, double alpha) {
    std::string_view text = trimmed(hex);
    if (!text.empty() && text.front() == '#') text.remove_prefix(1);
    std::uint32_t value = 0;
    if (!text.empty()) value = parseHex32(text).value_or(0);

    QColor colour(static_cast<int>((value >> 16) & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                  static_cast<int>(value & 0xFF));
    // QColor refuses an opacity outside 0..1 (it would turn invalid), so keep it in range.
    const double opacity = std::isnan(alpha) ? 0.0 : std::clamp(alpha, 0.0, 1.0);
    colour.setAlphaF(static_cast<float>(opacity));
    return colour;
}

}  // namespace lumivid

#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <utility>

#include <QSizeF>

namespace lumivid {

// The settings' closed choice lists. Each case has a fixed value text, its stored form.

enum class BackgroundKind { gradient, solid, wallpaper };
enum class AspectRatio { wide, tall, square, classic, original };
enum class CamCorner { topLeft, topRight, bottomLeft, bottomRight };
enum class CamShape { circle, rounded };

template <typename E>
struct ChoiceList;

template <>
struct ChoiceList<BackgroundKind> {
    static constexpr std::array<std::pair<BackgroundKind, std::string_view>, 3> cases{{
        {BackgroundKind::gradient, "gradient"},
        {BackgroundKind::solid, "solid"},
        {BackgroundKind::wallpaper, "wallpaper"},
    }};
};

template <>
struct ChoiceList<AspectRatio> {
    static constexpr std::array<std::pair<AspectRatio, std::string_view>, 5> cases{{
        {AspectRatio::wide, "16:9"},
        {AspectRatio::tall, "9:16"},
        {AspectRatio::square, "1:1"},
        {AspectRatio::classic, "4:3"},
        {AspectRatio::original, "Source"},
    }};
};

template <>
struct ChoiceList<CamCorner> {
    static constexpr std::array<std::pair<CamCorner, std::string_view>, 4> cases{{
        {CamCorner::topLeft, "topLeft"},
        {CamCorner::topRight, "topRight"},
        {CamCorner::bottomLeft, "bottomLeft"},
        {CamCorner::bottomRight, "bottomRight"},
    }};
};

template <>
struct ChoiceList<CamShape> {
    static constexpr std::array<std::pair<CamShape, std::string_view>, 2> cases{{
        {CamShape::circle, "circle"},
        {CamShape::rounded, "rounded"},
    }};
};

// The stored text of a case; for AspectRatio also the label the interface shows.
template <typename E>
constexpr std::string_view valueText(E value) {
    for (const auto& [c, text] : ChoiceList<E>::cases)
        if (c == value) return text;
    return {};
}

// The case whose value text is exactly `text` (case-sensitive), or none.
template <typename E>
constexpr std::optional<E> choiceFromText(std::string_view text) {
    for (const auto& [c, t] : ChoiceList<E>::cases)
        if (t == text) return c;
    return std::nullopt;
}

// Every case in declaration order, the order views list them in.
template <typename E>
constexpr auto allCases() {
    std::array<E, ChoiceList<E>::cases.size()> out{};
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = ChoiceList<E>::cases[i].first;
    return out;
}

std::string_view title(BackgroundKind kind);
std::string_view shortLabel(CamCorner corner);

// Canvas width ÷ height. For `original` the source's own proportion, 16:9 when its height is
// not a positive number.
double ratio(AspectRatio aspect, QSizeF source);

}  // namespace lumivid

#include "core/looks/look.h"

#include <cmath>

namespace lumivid {

namespace {

// Sliders and stored files round the frame values slightly; closer than this is the same.
constexpr double kMatchTolerance = 0.0005;

bool close(double a, double b) {
    // Written so that a value that is not a number never matches.
    return std::abs(a - b) < kMatchTolerance;
}

char asciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Colour texts are compared without regard to case; ASCII only, so the user's locale has no say.
bool sameHex(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (asciiUpper(a[i]) != asciiUpper(b[i])) return false;
    return true;
}

std::array<Look, 8> makeBuiltIns() {
    using BK = BackgroundKind;
    // "#16161C" in the gradient and wallpaper rows and index 0 in the solid and wallpaper rows
    // are fillers: `apply` and `matches` never read them for those kinds.
    return {{
        {"Aurora", "Violet into blue", BK::gradient, 0, "#16161C", 0.075, 20, 0.65, false},
        {"Studio", "Charcoal, soft light", BK::gradient, 12, "#16161C", 0.07, 18, 0.8, false},
        {"Dusk", "Plum fading to coral", BK::gradient, 11, "#16161C", 0.08, 22, 0.7, false},
        {"Midnight", "Deep navy", BK::gradient, 7, "#16161C", 0.07, 18, 0.85, false},
        {"Paper", "Warm off-white", BK::solid, 0, "#F3EFE8", 0.07, 12, 0.3, false},
        {"Mono", "Ink black, tight frame", BK::solid, 0, "#0D0B14", 0.045, 10, 0.5, false},
        {"Desktop", "Your wallpaper, blurred", BK::wallpaper, 0, "#16161C", 0.07, 16, 0.6, false},
        {"Bare", "Just the recording", BK::gradient, 0, "#16161C", 0, 0, 0, true},
    }};
}

}  // namespace

const std::array<Look, 8>& Look::all() {
    // A function-local static is initialised once, thread-safely, and never changes after.
    static const std::array<Look, 8> looks = makeBuiltIns();
    return looks;
}

std::optional<Look> Look::named(std::string_view name) {
    for (const Look& look : all())
        if (look.name == name) return look;
    return std::nullopt;
}

std::optional<Look> Look::current(const ProjectSettings& settings) {
    for (const Look& look : all())
        if (look.matches(settings)) return look;
    return std::nullopt;
}

void Look::apply(ProjectSettings& settings) const {
    if (!keepsBackdrop) {
        settings.background = background;
        switch (background) {
            case BackgroundKind::gradient: settings.gradientIndex = gradientIndex; break;
            case BackgroundKind::solid: settings.solidHex = solidHex; break;
            case BackgroundKind::wallpaper: break;  // the desktop picture needs no choice
        }
    }
    settings.padding = padding;
    settings.cornerRadius = cornerRadius;
    settings.shadow = shadow;
}

ProjectSettings Look::applied(ProjectSettings settings) const {
    apply(settings);
    return settings;
}

bool Look::matches(const ProjectSettings& settings) const {
    if (!close(settings.padding, padding) || !close(settings.cornerRadius, cornerRadius) ||
        !close(settings.shadow, shadow))
        return false;
    if (keepsBackdrop) return true;
    if (settings.background != background) return false;
    switch (background) {
        case BackgroundKind::gradient: return settings.gradientIndex == gradientIndex;
        case BackgroundKind::solid: return sameHex(settings.solidHex, solidHex);
        case BackgroundKind::wallpaper: return true;  // the blur is the user's own
    }
    return false;
}

}  // namespace lumivid

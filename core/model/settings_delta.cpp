#include "core/model/settings_delta.h"

namespace lumivid {

namespace {

// Every field of the settings, so that a new field cannot be forgotten by one of its users:
// the static_assert below fails when the struct grows without this list.
template <typename Visit>
void forEachSettingsField(Visit&& visit) {
    visit(&ProjectSettings::background);
    visit(&ProjectSettings::gradientIndex);
    visit(&ProjectSettings::solidHex);
    visit(&ProjectSettings::wallpaperBlur);
    visit(&ProjectSettings::padding);
    visit(&ProjectSettings::cornerRadius);
    visit(&ProjectSettings::shadow);
    visit(&ProjectSettings::aspect);
    visit(&ProjectSettings::showCursor);
    visit(&ProjectSettings::cursorSize);
    visit(&ProjectSettings::cursorSmoothing);
    visit(&ProjectSettings::clickRipple);
    visit(&ProjectSettings::zooms);
    visit(&ProjectSettings::followCursor);
    visit(&ProjectSettings::trimStart);
    visit(&ProjectSettings::trimEnd);
    visit(&ProjectSettings::cuts);
    visit(&ProjectSettings::speeds);
    visit(&ProjectSettings::splits);
    visit(&ProjectSettings::showCamera);
    visit(&ProjectSettings::camCorner);
    visit(&ProjectSettings::camShape);
    visit(&ProjectSettings::camSize);
    visit(&ProjectSettings::unknownKeys);
}

// Rebuilt by hand from the list above; a field added to the struct changes its size.
struct ListedFields {
    BackgroundKind background;
    int gradientIndex;
    std::string solidHex;
    double wallpaperBlur, padding, cornerRadius, shadow;
    AspectRatio aspect;
    bool showCursor;
    double cursorSize, cursorSmoothing;
    bool clickRipple;
    std::vector<ZoomSegment> zooms;
    bool followCursor;
    double trimStart;
    std::optional<double> trimEnd;
    std::vector<CutSegment> cuts;
    std::vector<SpeedSegment> speeds;
    std::vector<double> splits;
    bool showCamera;
    CamCorner camCorner;
    CamShape camShape;
    double camSize;
    std::string unknownKeys;
};
static_assert(sizeof(ListedFields) == sizeof(ProjectSettings),
              "a field of ProjectSettings is missing from forEachSettingsField");

}  // namespace

void applyDelta(ProjectSettings& into, const ProjectSettings& from, const ProjectSettings& to) {
    forEachSettingsField([&](auto field) {
        if (!(from.*field == to.*field)) into.*field = to.*field;
    });
}

}  // namespace lumivid

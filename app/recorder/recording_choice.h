#pragma once

#include <QRectF>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/recorder/capture_source.h"
#include "app/recorder/recording_phase.h"
#include "platform/screen/source_provider.h"

namespace lumivid {

struct RecordingStaging;

// What the user chooses to record while the bar is open: the desktop's displays and windows as
// the bar lists them, the kind of source, the one selected and the area drawn. The lists are
// the desktop's answer; a later answer (the one a start reads afresh) is looked up without
// changing what the bar lists.
class RecordingChoice {
public:
    using Mode = RecordingMode;

    Mode mode() const { return mode_; }
    const std::vector<CaptureSource>& displays() const { return displays_; }
    const std::vector<CaptureSource>& windows() const { return windows_; }
    const std::optional<CaptureSource::Kind>& selection() const { return selection_; }
    const std::optional<QRectF>& area() const { return area_; }
    // `windows` in window mode, else `displays`.
    const std::vector<CaptureSource>& sources() const;
    // Whether the desktop has answered what there is to record.
    bool loaded() const { return content_.has_value(); }
    const std::optional<ShareableContent>& content() const { return content_; }
    bool canStart() const;

    // Asks the desktop for its displays and windows; false (the lists kept) when it cannot tell.
    // A selection no longer listed gives way to the first source.
    bool load(SourceProvider& provider);
    // The desktop's newer answer, for what is looked up from now on.
    void takeFresh(const ShareableContent& content) { content_ = content; }
    // Keeps the selection when the mode's list has it, else the list's first source.
    void setMode(Mode mode);
    void setSelection(const CaptureSource::Kind& kind) { selection_ = kind; }

    // The display an area is drawn on: the selected one, else the first listed; none for a
    // window or before the desktop has answered.
    std::optional<DisplayInfo> areaDisplay() const;
    // The area picker's answer on `displayId`: an area drawn there selects that display; none
    // keeps the earlier area, and without any, area mode falls back to the whole screen.
    void pickedArea(const std::optional<QRectF>& area, std::uint32_t displayId);

    std::optional<DisplayInfo> displayInfo(std::uint32_t id) const;
    std::optional<WindowInfo> windowInfo(std::uint32_t id) const;
    // The display of the selection: itself, or the one holding the selected window's centre.
    std::optional<DisplayInfo> targetDisplay() const;

    // The screenshot tour's state, without asking the desktop.
    void stage(const RecordingStaging& staging);

private:
    Mode mode_ = Mode::display;
    std::vector<CaptureSource> displays_;
    std::vector<CaptureSource> windows_;
    std::optional<CaptureSource::Kind> selection_;
    std::optional<QRectF> area_;
    std::optional<ShareableContent> content_;
};

}  // namespace lumivid

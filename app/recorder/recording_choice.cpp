/*
 * Keeps what the user has chosen to record. load turns the provider's displays and windows into
 * listed sources, each with a title and a size or name text, and keeps the selection valid against
 * those lists. setMode also keeps the selection valid as the mode changes. The stored content
 * answers lookups by id and which display a selection lies on. stage overwrites the mode,
 * displays, selection and area without asking the provider.
 */
#include "app/recorder/recording_choice.h"

#include <algorithm>
#include <cmath>

#include "app/log/app_log.h"
#include "app/recorder/recording_staging.h"

namespace lumivid {

namespace {

// Sizes are floored to whole numbers: 1440.7 by 900.2 shows as "1440 × 900".
QString sourceSizeText(double width, double height) {
    return QStringLiteral("%1 × %2")
        .arg(static_cast<long long>(std::floor(width)))
        .arg(static_cast<long long>(std::floor(height)));
}

// A display as people call it: the monitor's own name, else the computer's own panel, else its
// place among the connectors ("Display 2"); never the connector's name ("HDMI-1", "screen").
QString sourceDisplayTitle(const DisplayInfo& display, int number) {
    if (!display.name.empty()) return QString::fromStdString(display.name);
    if (display.builtIn) return QStringLiteral("Built-in Display");
    return QStringLiteral("Display %1").arg(number);
}

// A linear scan by Kind equality, used to test whether a selection is still listed.
bool sourceListed(const std::vector<CaptureSource>& list, const CaptureSource::Kind& kind) {
    return std::any_of(list.begin(), list.end(), [&](const CaptureSource& s) { return s.kind == kind; });
}

}  // namespace

const std::vector<CaptureSource>& RecordingChoice::sources() const {
    // Area mode lists the displays too, since only window mode switches the list.
    return mode_ == Mode::window ? windows_ : displays_;
}

// Area mode needs a drawn area as well as a selection; display and window modes need only the
// selection.
bool RecordingChoice::canStart() const { return selection_.has_value() && (mode_ != Mode::area || area_.has_value()); }

bool RecordingChoice::load(SourceProvider& provider) {
    auto content = provider.content();
    // On failure the earlier lists, selection and content are all left unchanged.
    if (!content) {
        qCWarning(recorderLog) << "No sources:" << QString::fromStdString(content.error().cause);
        return false;
    }
    content_ = *content;
    displays_.clear();
    int number = 0;
    for (const DisplayInfo& display : content_->displays) {
        ++number;
        // A zero or negative scale counts as 1, and sizes are shown in points: a 2880 × 1800 frame
        // at scale 2 reads "1440 × 900".
        const double scale = display.scale > 0 ? display.scale : 1.0;
        displays_.push_back(CaptureSource{CaptureSource::Kind::display(display.id), sourceDisplayTitle(display, number),
                                          sourceSizeText(display.frame.width() / scale, display.frame.height() / scale)});
    }
    windows_.clear();
    for (const WindowInfo& window : content_->windows) {
        // The app's name comes first; the second text is the window's title, or its pixel size
        // when the title is empty.
        windows_.push_back(CaptureSource{CaptureSource::Kind::window(window.id), QString::fromStdString(window.appName),
                                         window.title.empty() ? sourceSizeText(window.frame.width(), window.frame.height())
                                                              : QString::fromStdString(window.title)});
    }
    // A selection found in either list survives a reload, even if it is not in the current mode's
    // list. Otherwise the selection resets to the mode's first source, or to none when that list
    // is empty.
    if (!selection_ || !(sourceListed(displays_, *selection_) || sourceListed(windows_, *selection_))) {
        selection_ = sources().empty() ? std::nullopt : std::optional(sources().front().kind);
    }
    return true;
}

void RecordingChoice::setMode(Mode mode) {
    mode_ = mode;
    const auto& list = sources();
    if (!selection_ || !sourceListed(list, *selection_)) {
        selection_ = list.empty() ? std::nullopt : std::optional(list.front().kind);
    }
}

std::optional<DisplayInfo> RecordingChoice::areaDisplay() const {
    std::optional<std::uint32_t> displayId;
    if (selection_) {
        // A selected window gives no area display. With no selection, the first listed display is
        // used.
        if (!selection_->isDisplay()) return std::nullopt;
        displayId = selection_->id;
    } else if (!displays_.empty()) {
        displayId = displays_.front().kind.id;
    }
    if (!displayId) return std::nullopt;
    return displayInfo(*displayId);
}

void RecordingChoice::pickedArea(const std::optional<QRectF>& area, std::uint32_t displayId) {
    // A cancelled picker (no area) changes neither the area nor the selection.
    if (area) {
        area_ = area;
        selection_ = CaptureSource::Kind::display(displayId);
    }
    // Leaves area mode only when no area was ever drawn. Cancelling a later redraw keeps both area
    // mode and the old area.
    if (!area_ && mode_ == Mode::area) mode_ = Mode::display;
}

std::optional<DisplayInfo> RecordingChoice::displayInfo(std::uint32_t id) const {
    // Lookups read the stored content, which takeFresh may have replaced since the lists were
    // built.
    if (!content_) return std::nullopt;
    for (const DisplayInfo& display : content_->displays) {
        if (display.id == id) return display;
    }
    return std::nullopt;
}

std::optional<WindowInfo> RecordingChoice::windowInfo(std::uint32_t id) const {
    if (!content_) return std::nullopt;
    for (const WindowInfo& window : content_->windows) {
        if (window.id == id) return window;
    }
    return std::nullopt;
}

std::optional<DisplayInfo> RecordingChoice::targetDisplay() const {
    if (!selection_) return std::nullopt;
    if (selection_->isDisplay()) return displayInfo(selection_->id);
    const auto window = windowInfo(selection_->id);
    if (!window || !content_) return std::nullopt;
    // A window belongs to the first display whose frame contains its centre. The result is none
    // when the centre lies off every display.
    const QPoint centre = window->frame.center();
    for (const DisplayInfo& display : content_->displays) {
        if (display.frame.contains(centre)) return display;
    }
    return std::nullopt;
}

void RecordingChoice::stage(const RecordingStaging& staging) {
    mode_ = staging.mode;
    // Only the display list is replaced; the windows and the content stay from the last load.
    displays_ = staging.displays;
    selection_ = staging.selection;
    area_ = staging.area;
}

}  // namespace lumivid

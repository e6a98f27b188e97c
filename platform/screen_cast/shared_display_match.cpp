/*
 * Pairs the displays the application lists with the compositor's outputs, to learn which sizes a
 * portal may report for a stream of each display, and then uses a stream's reported size and place
 * to narrow down which display was shared. castableDisplays() builds the candidates and
 * displaysTheStreamMayBe() filters them, so the match is only as good as the sizes gathered in the
 * first step.
 */
#include "platform/screen_cast/shared_display_match.h"

#include <algorithm>
#include <cmath>

namespace lumivid {

namespace {

// Rounds each side to the nearest integer: 1920x1080 at scale 1.5 gives 2880x1620, and a width of
// 1366 at 1.25 (1707.5) gives 1708.
QSize scaledSize(const QSize& size, double scale) {
    return QSize(static_cast<int>(std::lround(size.width() * scale)),
                 static_cast<int>(std::lround(size.height() * scale)));
}

// Empty sizes are skipped and duplicates kept out, so an unscaled display's logical and pixel
// sizes fold into one entry.
void addStreamSize(CastableDisplay& display, const QSize& size) {
    if (size.isEmpty()) return;
    if (std::find(display.streamSizes.begin(), display.streamSizes.end(), size) == display.streamSizes.end())
        display.streamSizes.push_back(size);
}

}  // namespace

std::vector<CastableDisplay> castableDisplays(const std::vector<DisplayInfo>& listed,
                                              const std::optional<std::vector<CompositorOutput>>& compositor) {
    std::vector<CastableDisplay> displays;
    for (const DisplayInfo& display : listed) {
        CastableDisplay castable;
        castable.frame = display.frame;
        addStreamSize(castable, display.frame.size());
        // A scale of zero or below is taken as unknown and adds no size.
        if (display.scale > 0) addStreamSize(castable, scaledSize(display.frame.size(), display.scale));
        if (compositor) {
            for (const CompositorOutput& output : *compositor) {
                // Outputs are matched by connector name; an unnamed output never matches, not even
                // a display whose connector is empty too.
                if (output.name.empty() || output.name != display.connector) continue;
                addStreamSize(castable, output.layout.size());
                addStreamSize(castable, output.pixels);
            }
        }
        displays.push_back(std::move(castable));
    }
    // Only when nothing was listed do the compositor's outputs become the displays, framed by
    // their layout rectangles.
    if (displays.empty() && compositor) {
        for (const CompositorOutput& output : *compositor) {
            CastableDisplay castable;
            castable.frame = output.layout;
            addStreamSize(castable, output.layout.size());
            addStreamSize(castable, output.pixels);
            displays.push_back(std::move(castable));
        }
    }
    return displays;
}

std::vector<QRect> displaysTheStreamMayBe(const ScreenCastStream& stream,
                                          const std::vector<CastableDisplay>& displays) {
    std::vector<QRect> bySize;
    for (const CastableDisplay& display : displays) {
        const bool fits =
            std::find(display.streamSizes.begin(), display.streamSizes.end(), stream.size) != display.streamSizes.end();
        // An empty stream size matches no display, so the search falls through to all of them.
        if (!stream.size.isEmpty() && fits) bySize.push_back(display.frame);
    }
    std::vector<QRect> all;
    for (const CastableDisplay& display : displays) all.push_back(display.frame);
    // With no size match, every display stays a candidate.
    const std::vector<QRect>& candidates = bySize.empty() ? all : bySize;

    // A place other than the origin is one the portal worked out: the display there, if one of
    // those the stream may be lies there.
    if (stream.placed && stream.position != QPoint(0, 0)) {
        const auto there = std::find_if(candidates.begin(), candidates.end(),
                                        [&](const QRect& frame) { return frame.topLeft() == stream.position; });
        if (there != candidates.end()) return {*there};
        // Candidates are empty only when there are no displays at all; then the portal's own place
        // and size make up the one answer.
        if (candidates.empty() && !stream.size.isEmpty()) return {QRect(stream.position, stream.size)};
    }
    // For two 1920x1080 displays at (0,0) and (1920,0) and a 1920x1080 stream placed at (0,0),
    // both come back, since the origin tells nothing.
    return candidates;
}

}  // namespace lumivid

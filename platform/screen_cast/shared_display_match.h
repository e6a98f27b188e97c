#pragma once

#include <optional>
#include <vector>

#include <QRect>
#include <QSize>

#include "platform/screen/source_provider.h"
#include "platform/screen_cast/screen_cast_stream.h"
#include "platform/screen_cast/sway_outputs.h"

namespace lumivid {

// One display a screen cast may share: where it lies in the displays' pixels (DisplayInfo::frame,
// where our windows are placed too) and the sizes a portal may say for a stream of it: its
// logical size, and its pictures' own size (the wlroots portal's).
struct CastableDisplay {
    QRect frame;
    std::vector<QSize> streamSizes;

    bool operator==(const CastableDisplay&) const = default;
};

// The displays listed (XWayland's RandR monitors or Qt's screens), each with the sizes of the
// compositor's output of the same name, where the compositor's own list could be read (it knows
// each output's scale, which XWayland does not tell). Without a list of ours, the compositor's
// outputs themselves, whose layout is XWayland's root window.
std::vector<CastableDisplay> castableDisplays(const std::vector<DisplayInfo>& listed,
                                              const std::optional<std::vector<CompositorOutput>>& compositor);

// The displays a stream of a whole display may be, as sure as the portal's answer allows: the one
// it is where that is known, else every one it may be. A portal says the stream's size, and
// where it can its place; the wlroots one (0.7) says (0, 0) for every display, so a place at the
// layout's origin tells nothing, and only another place is taken at its word. A size that one
// display alone has names it; one that several have leaves them all; one that none has, or no
// size, leaves every display. Empty only where there is no display to go by and no place said.
std::vector<QRect> displaysTheStreamMayBe(const ScreenCastStream& stream, const std::vector<CastableDisplay>& displays);

}  // namespace lumivid

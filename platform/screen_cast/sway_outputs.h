#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <QByteArray>
#include <QRect>
#include <QSize>

namespace lumivid {

// One output as the compositor itself has it: its place in the layout (logical pixels, which
// are XWayland's root-window pixels too) and the size of its pictures, which a screen cast of it
// streams (the wlroots portal says that size, in the output's own pixels).
struct CompositorOutput {
    std::string name;  // "HDMI-A-1", as XWayland's RandR and Qt name it too
    QRect layout;
    QSize pixels;
    double scale = 1.0;

    bool operator==(const CompositorOutput&) const = default;
};

// sway's answer to GET_OUTPUTS (its IPC's JSON) as outputs: the active ones, each with its
// layout rectangle and its mode turned as the output is. None when the answer is no such list.
std::optional<std::vector<CompositorOutput>> swayOutputsFromJson(const QByteArray& json);

// Asks sway (and compositors that speak its IPC) over the socket SWAYSOCK names for its outputs;
// none where there is no such socket, or it does not answer within `timeout`.
std::optional<std::vector<CompositorOutput>> readSwayOutputs(
    const std::string& socketPath, std::chrono::milliseconds timeout = std::chrono::milliseconds{1000});

}  // namespace lumivid

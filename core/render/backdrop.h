#pragma once

#include <optional>

#include <QImage>
#include <QSize>

#include "core/model/project_settings.h"

namespace lumivid {

class PicturePool;

// The picture that fills the canvas behind the framed recording: a built-in gradient lit by a
// soft glow near the top-left corner, one solid colour, or the desktop picture blurred and
// slightly darkened. It depends on the settings and the canvas size only, never on time, so the
// renderer draws it once per size and keeps it.
struct Backdrop {
    // An opaque Format_ARGB32_Premultiplied picture of `size`. Without a desktop picture the
    // desktop kind falls back to the gradient of `gradientIndex`. With `pictures`, its memory
    // (and the desktop blur's scratch picture) comes from that pool.
    static QImage draw(const ProjectSettings& settings, const std::optional<QImage>& wallpaper, QSize size,
                       PicturePool* pictures = nullptr);
};

}  // namespace lumivid

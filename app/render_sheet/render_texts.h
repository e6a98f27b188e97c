#pragma once

#include <QSize>
#include <QString>
#include <QtGlobal>

#include "app/render_sheet/render_preset.h"
#include "core/model/choices.h"

namespace lumivid {

// The texts of the Render sheet that are worked out from numbers, apart from the widgets that
// show them.
struct RenderTexts {
    RenderTexts() = delete;

    // The header's "00:14.00 · 1920×1080 · 60 fps": the output's length, canvas and rate.
    static QString summary(double outputSeconds, QSize size, int fps);
    // "Render MP4", or "Render GIF" for the GIF preset.
    static QString renderButton(RenderPreset preset);
    // Under the GIF size chips.
    static QString gifNote(int gifFPS);
    // For the presets with a canvas of their own: what they render on and what the reel keeps.
    static QString canvasNote(AspectRatio presetCanvas, AspectRatio reelCanvas);
    static QString verticalNote(AspectRatio reelCanvas);

    // "FRAME 0120 / 0900": the frame shown, out of the frames the file holds (never fewer than
    // the frame shown).
    static QString frameCounter(int index, int total);
    // The whole percent done, cut (not rounded: "100%" only once the file is complete).
    static QString percent(double progress);
    // The time left, extrapolated from the share done in the time spent so far; "Estimating…"
    // while too little is done to tell, "Almost done" under two seconds or when the figures
    // make no sense.
    static QString timeLeft(double progress, double elapsedSeconds);

    // The done face's "12.3 MB · 00:42.50 · 1920×1080".
    static QString fileSummary(qint64 bytes, double outputSeconds, QSize size);
};

}  // namespace lumivid

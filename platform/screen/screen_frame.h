#pragma once

#include <cstdint>
#include <memory>

#include <QImage>
#include <QSize>

namespace lumivid {

// One captured picture. Pixels are BGRA in memory (B, G, R, then a fourth byte that X11 leaves
// undefined: treat the picture as opaque). The pixels belong to a small pool of reused buffers;
// holding the frame (a copy of it) keeps its buffer out of the pool, so keep frames only as
// long as needed: while every buffer is held, new frames are skipped rather than queued.
struct ScreenFrame {
    std::shared_ptr<const void> owner;  // keeps the pixels alive
    const uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int bytesPerLine = 0;
    double hostTime = 0.0;  // host-clock seconds taken just before the grab
    // When the picture itself was made, on the host clock: the grab's time, or the compositor's
    // for a picture a desktop sent. A frame that repeats an earlier picture (a still desktop
    // sends nothing new), or one handed on in a later slot than it was made for, keeps that
    // picture's time here while `hostTime` is its slot's.
    double madeAt = 0.0;
    uint64_t sequence = 0;  // tick of the capture clock: gaps mean skipped frames

    QSize size() const { return {width, height}; }
    bool isNull() const { return pixels == nullptr; }

    // A deep copy as an opaque Format_RGB32 picture (fourth byte set to 0xFF).
    QImage toImage() const;
    // The frame's own pixels as a Format_RGB32 picture, without a copy: the picture holds the
    // buffer until its last copy goes. The fourth byte stays as X11 left it, so this is for
    // readers that ignore it (the encoder's colour conversion), not for blending or scaling.
    QImage view() const;
};

}  // namespace lumivid

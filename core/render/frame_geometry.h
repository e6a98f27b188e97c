#pragma once

#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>

namespace lumivid {

// The virtual camera at one moment: how far it is zoomed in and where it looks, as a fraction of
// the recorded frame from its top-left corner.
struct ZoomState {
    double scale = 1.0;
    QPointF center{0.5, 0.5};

    bool operator==(const ZoomState&) const = default;
};

// Where every part of one frame goes. Canvas and screen positions are in the pictures' own
// orientation: origin at the top-left, y growing downwards.
struct FrameGeometry {
    QSize canvas;            // W × H
    QSizeF screen;           // sw × sh, the screen picture
    double shortSide = 0;    // m0 = min(W, H)
    double lengthScale = 0;  // k = m0 / 1080: the look's lengths are given for a 1080 short side
    double padding = 0;      // pixels between the canvas edge and the content area
    QSizeF content;          // cW × cH
    QSizeF view;             // vw × vh: the part of the recording framed at zoom 1
    ZoomState zoom;          // the camera, after the fill-mode pan and clamp
    QRectF window;           // the part of the screen picture the frame shows, screen pixels
    bool cropped = false;    // the frame shows `window`, not the whole picture

    QRect frame;  // R: whole pixels, centred on the canvas
    double cornerRadius = 0;
    double shadowAlpha = 0;  // 0: no shadow
    double shadowOffset = 0;
    double shadowSigma = 0;

    int bubbleSide = 0;  // D: 0 when no bubble can be shown
    QRectF bubble;       // the camera bubble's square
    double bubbleRadius = 0;
    double ringWidth = 0;
    double bubbleShadowOffset = 0;
    double bubbleShadowSigma = 0;

    // The screen picture's area that lands on `frame`.
    QRectF sourceRect() const { return cropped ? window : QRectF(QPointF(0, 0), screen); }
    // A screen pixel position in the view (vw × vh, before it is fitted into `frame`).
    QPointF screenToView(QPointF screenPixel) const {
        return {zoom.scale * (screenPixel.x() - window.x()), zoom.scale * (screenPixel.y() - window.y())};
    }
    // A view position on the canvas.
    QPointF viewToCanvas(QPointF viewPoint) const {
        return {frame.x() + viewPoint.x() * frame.width() / view.width(),
                frame.y() + viewPoint.y() * frame.height() / view.height()};
    }
    // Canvas pixels per view pixel, across and down.
    QPointF viewToCanvasScale() const { return {frame.width() / view.width(), frame.height() / view.height()}; }
};

}  // namespace lumivid

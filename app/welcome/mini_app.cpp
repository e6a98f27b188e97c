/*
 * Paints the miniature window in the frame's own coordinates: the painter is clipped to `frame`
 * and translated to its top-left inside a save/restore, so the caller's clip and transform come
 * back unchanged. The layers go down in order: the background, a white title bar 14 high, and a
 * sidebar 46 wide below it. Then comes the content column: a heading capsule, four white row
 * plates with a bar each, and an accent button.
 */
#include "app/welcome/mini_app.h"

#include <QPainter>
#include <QPainterPath>

#include "core/common/ci_color.h"

namespace lumivid {

namespace {

constexpr qreal kMiniPadding = 8.0;
constexpr qreal kMiniSpacing = 5.0;
constexpr qreal kRowHeight = 16.0;

QColor blackAt(qreal opacity) { return QColor::fromRgbF(0, 0, 0, float(opacity)); }

void capsule(QPainter& painter, const QRectF& rect, const QColor& colour) {
    QPainterPath path;
    path.addRoundedRect(rect, rect.height() / 2, rect.height() / 2);
    painter.fillPath(path, colour);
}

void rounded(QPainter& painter, const QRectF& rect, qreal radius, const QColor& colour) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    painter.fillPath(path, colour);
}

}  // namespace

void MiniApp::paint(QPainter& painter, const QRectF& frame) {
    painter.save();
    painter.setClipRect(frame, Qt::IntersectClip);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(frame.topLeft());
    const qreal width = frame.width();
    const qreal height = frame.height();

    painter.fillRect(QRectF(0, 0, width, height), ciColor("#F4F5F8"));
    painter.fillRect(QRectF(0, 0, width, titleBarHeight), Qt::white);
    painter.fillRect(QRectF(0, titleBarHeight, sidebarWidth, height - titleBarHeight), ciColor("#FAFAFC"));

    const qreal columnLeft = sidebarWidth + kMiniPadding;
    // The column width never goes below 0, so a frame narrower than the sidebar plus padding gives
    // rows of zero width.
    const qreal columnWidth = std::max(0.0, width - sidebarWidth - 2 * kMiniPadding);
    qreal y = titleBarHeight + kMiniPadding;
    capsule(painter, QRectF(columnLeft, y, 50, 6), blackAt(0.7));
    y += 6 + kMiniSpacing;
    // Rows step 21 (16 + 5), starting at 33 below the heading at 22: 33, 54, 75 and 96. In the
    // storyboard's 58-high thumb, only the first row fits whole.
    for (int row = 0; row < 4; ++row) {
        const QRectF plate(columnLeft, y, columnWidth, kRowHeight);
        rounded(painter, plate, 3, Qt::white);
        // The second row's bar is darker (0.35 against 0.15).
        capsule(painter, QRectF(plate.left() + 6, plate.center().y() - 2, 60, 4), blackAt(row == 1 ? 0.35 : 0.15));
        y += kRowHeight + kMiniSpacing;
    }
    // The button's spot is fixed and does not follow the frame width. In a 104-wide frame it lies
    // beyond the clip.
    rounded(painter, QRectF(206, 20, 34, 10), 3, ciColor("#5B5BD6"));
    painter.restore();
}

}  // namespace lumivid

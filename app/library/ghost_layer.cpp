/*
 * Keeps a list of fading pictures. Each Ghost holds its image, its start rectangle, its Leave and
 * an Animator running from 0 to 1. add and addWidget append a ghost and start its animation, and
 * each animation frame only asks for a repaint of that ghost's area. paintEvent derives opacity,
 * scale and offset from the progress value. Finished ghosts are removed at the start of the next
 * add or paint. The layer lets mouse input through and paints no background of its own.
 */
#include "app/library/ghost_layer.h"

#include <algorithm>

#include <QPaintEvent>
#include <QPainter>

#include "app/library/reel_card.h"
#include "app/polish/animator.h"

namespace lumivid {

struct GhostLayer::Ghost {
    QImage picture;
    QRectF rect;
    Leave leave;
    Animator progress{0.0};

    // Requires both a stopped animator and a value of 1, so a ghost whose animation has not
    // advanced yet is not treated as finished.
    bool finished() const { return !progress.isRunning() && progress.value() >= 1.0; }
    // The area it may paint in this frame, shadow included.
    QRect area() const { return rect.toAlignedRect().adjusted(-24, -24, 24, 32).united(moved().adjusted(-24, -24, 24, 32)); }
    // The end position after the full move, rounded outwards to whole pixels. area() unites it
    // with the start rectangle, adding a margin for the shadow.
    QRect moved() const { return rect.translated(leave.move).toAlignedRect(); }
};

GhostLayer::GhostLayer(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

GhostLayer::~GhostLayer() = default;

void GhostLayer::add(QImage picture, const QRectF& rect, const Leave& leave, const Animation& motion) {
    dropFinished();
    auto ghost = std::make_unique<Ghost>();
    ghost->picture = std::move(picture);
    ghost->rect = rect;
    ghost->leave = leave;
    // Each Ghost lives on the heap, so its address stays the same as the vector grows, and the
    // frame callback can keep this raw pointer.
    Ghost* raw = ghost.get();
    // Repaints only; a finished ghost is dropped on the next paint, never inside its own frame.
    ghost->progress.setOnFrame([this, raw] { update(raw->area()); });
    ghosts_.push_back(std::move(ghost));
    raw->progress.animateTo(1.0, motion);
    // Paints the first frame at full opacity before any animation tick arrives.
    update(raw->area());
}

void GhostLayer::addWidget(QWidget& widget, const Leave& leave, const Animation& motion, const QRect& part) {
    // An empty part means the whole widget, and a given part is clipped to the widget. A hidden
    // widget or an empty result adds nothing.
    const QRect area = part.isEmpty() ? widget.rect() : part.intersected(widget.rect());
    if (!widget.isVisible() || area.isEmpty()) {
        return;
    }
    // Maps through the common parent. A point at (100, 50) in the parent, with the layer at (0,
    // 40), lands at (100, 10) in this layer.
    const QPoint at = widget.mapTo(parentWidget(), area.topLeft()) - pos();
    add(lookOf(widget, area), QRectF(QRect(at, area.size())), leave, motion);
}

QImage GhostLayer::lookOf(QWidget& widget, const QRect& part) {
    // Without the window's background: only what the widget draws fades away.
    const QRect area = part.isEmpty() ? widget.rect() : part;
    const qreal dpr = widget.devicePixelRatioF();
    // The image is sized in device pixels: a 200×100 area at ratio 2 becomes 400×200. The ratio is
    // then set on the image, so drawing and later use stay in logical units.
    QImage image((QSizeF(area.size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    // A fresh ARGB image holds undefined pixels, so it is cleared first. Areas the widget leaves
    // untouched then stay see-through.
    image.fill(Qt::transparent);
    widget.render(&image, -area.topLeft(), QRegion(area), QWidget::DrawChildren);
    return image;
}

int GhostLayer::count() const {
    // Ghosts that have finished but are not yet dropped are not counted.
    return int(std::count_if(ghosts_.begin(), ghosts_.end(), [](const auto& g) { return !g->finished(); }));
}

// Uses insertion order, so the oldest unfinished ghost is reported.
std::optional<qreal> GhostLayer::progress() const {
    for (const auto& ghost : ghosts_) {
        if (!ghost->finished()) {
            return ghost->progress.value();
        }
    }
    return std::nullopt;
}

void GhostLayer::dropFinished() {
    std::erase_if(ghosts_, [](const auto& g) { return g->finished(); });
}

void GhostLayer::paintEvent(QPaintEvent* event) {
    dropFinished();
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    for (const auto& ghost : ghosts_) {
        // Ghosts whose possible area misses the dirty rectangle are skipped without any transform
        // work.
        if (!event->rect().intersects(ghost->area())) {
            continue;
        }
        // A spring may swing a hair past its end; the picture never comes back for it.
        const qreal t = std::clamp(ghost->progress.value(), 0.0, 1.0);
        // A linear blend from 1 to leave.scale. For example, scale 0.9 at t = 0.5 gives 0.95.
        const qreal scale = 1.0 + (ghost->leave.scale - 1.0) * t;
        const QPointF centre = ghost->rect.center() + ghost->leave.move * t;
        painter.save();
        painter.setOpacity(1.0 - t);
        // Together with the next two steps, this scales about the picture's own centre and then
        // moves that centre by leave.move·t.
        painter.translate(centre);
        painter.scale(scale, scale);
        painter.translate(-ghost->rect.center());
        if (ghost->leave.shadowUnder) {
            // The shadow rectangle is given in picture coordinates, so it is shifted by the
            // picture's corner. It is drawn first so that it lies beneath the picture.
            ReelCard::paintShadow(painter, ghost->leave.shadowUnder->translated(ghost->rect.topLeft()),
                                  ghost->leave.shadowHover);
        }
        painter.drawImage(ghost->rect, ghost->picture);
        painter.restore();
    }
}

}  // namespace lumivid

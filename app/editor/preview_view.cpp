#include "app/editor/preview_view.h"

#include <cmath>
#include <utility>

#include <QPaintEvent>
#include <QPainter>
#include <QRegion>

#include "core/render/resample.h"
#include "core/render/source_shrink.h"

namespace lumivid {

namespace {

const QColor& emptyFill() {
    static const QColor colour = QColor::fromRgbF(0.04f, 0.035f, 0.06f);
    return colour;
}

const QColor& hairline() {
    static const QColor colour = QColor::fromRgbF(1, 1, 1, 0.08f);
    return colour;
}

const QColor& shadowColour() {
    static const QColor colour = QColor::fromRgbF(0, 0, 0, 0.6f);
    return colour;
}

constexpr int kShadowDrop = 10;
constexpr double kShadowBlur = 40;

bool usable(double aspect) { return std::isfinite(aspect) && aspect > 0; }

}  // namespace

PreviewView::PreviewView(QWidget* parent) : QWidget(parent) {
    // Only the rectangle and its shadow are painted; the stage behind shows everywhere else.
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
}

PreviewView::~PreviewView() = default;

void PreviewView::setImage(std::shared_ptr<const QImage> image) {
    image_ = std::move(image);
    scaled_ = QImage();
    update();
}

void PreviewView::setCanvasAspect(double aspect) {
    const double next = usable(aspect) ? aspect : 16.0 / 9.0;
    if (next == canvasAspect_) return;
    canvasAspect_ = next;
    if (!image_ || image_->isNull()) update();
}

QRect PreviewView::fittedRect(QSize bounds, double aspect) {
    if (!usable(aspect) || bounds.isEmpty()) return {};
    double w = bounds.width();
    double h = w / aspect;
    if (bounds.height() < h) {
        h = bounds.height();
        w = aspect * h;
    }
    return QRectF((bounds.width() - w) * 0.5, (bounds.height() - h) * 0.5, w, h).toAlignedRect();
}

QRect PreviewView::pictureRect() const {
    const bool framed = image_ && !image_->isNull();
    const double aspect = framed ? double(image_->width()) / image_->height() : canvasAspect_;
    return fittedRect(size(), aspect);
}

const QImage& PreviewView::scaledTo(QSize pixels, qreal ratio) {
    if (scaled_.size() == pixels && scaled_.devicePixelRatio() == ratio) return scaled_;
    // Our own single-threaded resampler rather than QPainter's smooth scaling: see
    // bench/README.md ("Editor preview"). Below half size the frame is first halved by area,
    // so a small view does not shimmer.
    const QImage& frame = *image_;
    const QRectF whole(QPointF(0, 0), frame.size());
    const DrawSource drawn =
        shrinkForScale(frame, whole, pixels.width() / whole.width(), pixels.height() / whole.height());
    scaled_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    // What the frame does not cover fully shows the empty rectangle, as when drawn unscaled.
    scaled_.fill(emptyFill());
    const double stepX = drawn.rect.width() / pixels.width();
    const double stepY = drawn.rect.height() / pixels.height();
    resampleBilinear(drawn.image, {drawn.rect.x(), stepX}, {drawn.rect.y(), stepY},
                     {&scaled_, scaled_.rect(), ResampleBlend::replaceOverUnder, &scaled_, nullptr, {}});
    scaled_.setDevicePixelRatio(ratio);
    return scaled_;
}

void PreviewView::paintEvent(QPaintEvent*) {
    const QRect r = pictureRect();
    if (r.isEmpty()) return;
    QPainter painter(this);

    // The shadow belongs to the rectangle's fill; blurred once per rectangle size.
    if (!shadow_ || !shadow_->matches(r.size(), 0, kShadowBlur, shadowColour()))
        shadow_.emplace(r.size(), 0, kShadowBlur, shadowColour());
    // Only the shadow's ring around the rectangle shows; blending the part under it would cost
    // as much again as the ring on every frame.
    const int margin = static_cast<int>(shadow_->margin());
    const QRect shadowArea(QPoint(r.x() - margin, r.y() + kShadowDrop - margin), shadow_->image().size());
    for (const QRect& part : QRegion(shadowArea).subtracted(r))
        painter.drawImage(part.topLeft(), shadow_->image(), part.translated(-shadowArea.topLeft()));
    painter.fillRect(r, emptyFill());

    if (image_ && !image_->isNull()) {
        const qreal ratio = devicePixelRatioF();
        const QSize pixels(qRound(r.width() * ratio), qRound(r.height() * ratio));
        if (image_->size() != pixels && canResample(*image_)) {
            painter.drawImage(r.topLeft(), scaledTo(pixels, ratio));
        } else {
            // Shown pixel for pixel (a plain copy), or a picture our resampler does not take.
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(QRectF(r), *image_);
        }
    }

    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(hairline(), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(r).adjusted(-0.5, -0.5, 0.5, 0.5));
}

}  // namespace lumivid

#pragma once

#include <QColor>
#include <QImage>
#include <QSizeF>

namespace lumivid {

// The blurred silhouette of a rounded rectangle, for shadows under floating shapes. The image
// is larger than the shape by `margin()` on every side; draw it at the shape's top-left corner
// minus that margin (plus the shadow's offset).
class SoftShadow {
public:
    SoftShadow(const QSizeF& shape, qreal cornerRadius, qreal blurRadius, const QColor& color);

    const QImage& image() const { return image_; }
    qreal margin() const { return margin_; }

    bool matches(const QSizeF& shape, qreal cornerRadius, qreal blurRadius, const QColor& color) const;

private:
    QSizeF shape_;
    qreal cornerRadius_ = 0;
    qreal blurRadius_ = 0;
    QColor color_;
    qreal margin_ = 0;
    QImage image_;
};

}  // namespace lumivid

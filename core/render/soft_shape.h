#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QRect>
#include <QRectF>

#include "core/render/picture_pool.h"

namespace lumivid {

// How far past a shape its blur of `sigma` reaches before no visible weight is left.
int blurMargin(double sigma);

// A rectangle with rounded corners; square when the radius is zero or less.
QPainterPath roundedPath(const QRectF& rect, double radius);

// Black at `alpha`, held to 0…1.
QColor black(double alpha);

// A blurred, filled rounded rectangle as a layer covering `area` (canvas pixels). Its picture
// comes from `pictures`.
QImage softShape(const QRect& area, const QRectF& shape, double radius, const QColor& colour, double sigma,
                 PicturePool& pictures);

}  // namespace lumivid

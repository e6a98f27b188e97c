#pragma once

#include <QImage>

namespace lumivid {

// A picture of exactly width x height for a movie of that size. A larger picture is cut at
// its right and bottom edges without copying (the view shares the source's pixels, so the
// source must outlive it); a smaller one is copied onto black. Captures differ from the
// movie's size by the odd pixel the encoder cannot take, or when a recorded window changes
// size.
QImage fitPicture(const QImage& picture, int width, int height);

}  // namespace lumivid

#pragma once

#include <QImage>
#include <QRect>
#include <QString>

namespace lumivid::e2e {

// The colour the end-to-end reels are recorded in: their pictures are easy to find on the
// screen. Through the encoder and the colour conversions it comes back a little darker; nothing
// of the interface is this green.
inline constexpr const char* kReelGreen = "0x20E040";
bool isReelGreen(QRgb pixel);

// The box of the pixels of `screen` in the reel's green, in `within` (the whole screen when
// empty); empty when there are none.
QRect greenArea(const QImage& screen, QRect within = {});

// Keys typed by xdotool into the window that has the focus ("ctrl+e", "Return").
void pressKeys(const QString& keys);

}  // namespace lumivid::e2e

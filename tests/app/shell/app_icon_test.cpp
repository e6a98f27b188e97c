/*
 * Renders the application icon at 16, 48 and 256 pixels and checks each is a square with a clear
 * corner and an opaque tile, and that the icon offers that size. It then saves the 256-pixel image
 * to the shots directory.
 */
#include <QImage>

#include <gtest/gtest.h>

#include "app/shell/app_icon.h"
#include "app/theme/ink.h"
#include "shell_support.h"

namespace lumivid {
namespace {

TEST(AppIcon, TheBrandMarkOnATransparentSquareAtEverySize) {
    for (const int side : {16, 48, 256}) {
        const QImage icon = AppIcon::image(side);
        ASSERT_EQ(icon.size(), QSize(side, side));
        EXPECT_EQ(icon.pixelColor(0, 0).alpha(), 0) << side << ": the corner stays clear";
        // The probe sits at the top middle: (8, 2) at side 16, (24, 6) at 48 and (128, 32) at 256.
        // The test expects each of these points to fall inside the opaque tile.
        EXPECT_EQ(icon.pixelColor(side / 2, side / 8).alpha(), 255) << side << ": the tile is opaque";
        EXPECT_EQ(AppIcon::icon().availableSizes().contains(QSize(side, side)), true) << side;
    }
    AppIcon::image(256).save(QStringLiteral(LUMIVID_SHOTS_DIR "/app-icon.png"));
}

}  // namespace
}  // namespace lumivid

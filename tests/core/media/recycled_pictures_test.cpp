/*
 * Tests a pool that hands out QImage pictures by size. A picture still held is never handed out
 * twice. A dropped picture goes back to the pool for its own size only, even when it is dropped on
 * another thread. A picture stays usable after its pool is destroyed, and a size with no area
 * gives a null picture.
 */
#include "core/media/recycled_pictures.h"

#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace lumivid {
namespace {

TEST(RecycledPictures, AHeldPictureIsNeverHandedOutAgain) {
    RecycledPictures pictures(4);
    QImage held = pictures.take(QSize(8, 4));
    ASSERT_FALSE(held.isNull());
    EXPECT_EQ(held.format(), QImage::Format_ARGB32_Premultiplied);
    held.fill(Qt::red);
    // The first picture is still held here, so this take must get other memory and must leave the
    // red fill intact.
    const QImage other = pictures.take(QSize(8, 4));
    EXPECT_NE(other.constBits(), held.constBits());
    EXPECT_EQ(held.pixelColor(3, 2), QColor(Qt::red));
}

TEST(RecycledPictures, ADroppedPictureComesBackForItsSizeOnly) {
    RecycledPictures pictures(4);
    const uchar* memory = nullptr;
    {
        QImage first = pictures.take(QSize(8, 4));
        memory = first.constBits();
    }
    // The freed 8x4 block has as many pixels as a 4x8 picture, yet it must not be reused for one.
    EXPECT_NE(pictures.take(QSize(4, 8)).constBits(), memory) << "another size gets memory of its own";
    EXPECT_EQ(pictures.take(QSize(8, 4)).constBits(), memory);
}

TEST(RecycledPictures, DroppedOnAnotherThreadItComesBack) {
    RecycledPictures pictures(2);
    QImage picture = pictures.take(QSize(16, 16));
    const uchar* memory = picture.constBits();
    std::thread reader([held = std::move(picture)]() mutable {
        EXPECT_EQ(held.width(), 16);
        // The last reference is released on the worker thread, and that is what returns the memory
        // the main thread then gets back.
        held = QImage();
    });
    reader.join();
    EXPECT_EQ(pictures.take(QSize(16, 16)).constBits(), memory);
}

TEST(RecycledPictures, PicturesMayOutliveTheirPool) {
    QImage survivor;
    {
        RecycledPictures pictures(1);
        survivor = pictures.take(QSize(4, 4));
        survivor.fill(Qt::blue);
    }
    EXPECT_EQ(survivor.pixelColor(0, 0), QColor(Qt::blue));
}

TEST(RecycledPictures, NoSizeGivesNoPicture) {
    RecycledPictures pictures(1);
    EXPECT_TRUE(pictures.take(QSize(0, 10)).isNull());
    EXPECT_TRUE(pictures.take(QSize(-1, -1)).isNull());
}

}  // namespace
}  // namespace lumivid

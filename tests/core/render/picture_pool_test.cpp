/*
 * Tests PicturePool, which hands out ARGB32 premultiplied QImages and takes back the memory of
 * large ones once they are destroyed, so the next request of that size reuses it. idleBytes
 * reports the memory held back, which the tests show never passes the budget given to create.
 * Small and empty requests are not pooled, and an image that outlives its pool stays usable.
 */
#include "core/render/picture_pool.h"

#include <gtest/gtest.h>

namespace lumivid {
namespace {

// At 4 bytes per pixel, 1024 × 512 × 4 = 2 MiB.
constexpr QSize kLarge(1024, 512);  // 2 MiB

TEST(PicturePoolTest, APictureDoneWithLendsItsMemoryToTheNextOfItsSize) {
    auto pool = PicturePool::create(std::size_t{16} << 20);
    const uchar* first = nullptr;
    {
        QImage picture = pool->image(kLarge);
        ASSERT_EQ(picture.size(), kLarge);
        EXPECT_EQ(picture.format(), QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::red);
        first = picture.constBits();
    }
    // The picture went out of scope at the closing brace, so its whole 2 MiB now waits in the
    // pool.
    EXPECT_EQ(pool->idleBytes(), std::size_t{2} << 20);
    QImage again = pool->image(kLarge);
    // Same size, so it gets the very buffer just given back, and the pool is empty again.
    EXPECT_EQ(again.constBits(), first);
    EXPECT_EQ(pool->idleBytes(), 0u);
    // Another size gets memory of its own.
    EXPECT_NE(pool->image(QSize(512, 1024 + 2)).constBits(), first);
}

TEST(PicturePoolTest, KeepsNoMoreIdleMemoryThanItsBudget) {
    // A 3 MiB budget has room for one 2 MiB buffer: both pictures are freed, but only one is kept
    // idle.
    auto pool = PicturePool::create(std::size_t{3} << 20);
    {
        const QImage a = pool->image(kLarge);
        const QImage b = pool->image(kLarge);
    }
    EXPECT_EQ(pool->idleBytes(), std::size_t{2} << 20);
}

TEST(PicturePoolTest, SmallPicturesAndPicturesOutlivingThePoolAreOrdinary) {
    auto pool = PicturePool::create(std::size_t{16} << 20);
    { const QImage small = pool->image(QSize(64, 64)); }
    EXPECT_EQ(pool->idleBytes(), 0u);
    EXPECT_TRUE(pool->image(QSize()).isNull());
    QImage kept = pool->image(kLarge);
    // The pool is destroyed while kept still holds its buffer, and the image must stay writable
    // and readable after that.
    pool.reset();
    kept.fill(Qt::blue);
    const QImage copy = kept;  // shared, then freed without a pool to go back to
    EXPECT_EQ(copy.pixel(5, 5), QColor(Qt::blue).rgb());
}

}  // namespace
}  // namespace lumivid

/*
 * Tests the BGRA to 4:2:0 encoder and the decoders that go back. Solid colours must match
 * reference codes in each direction. Encoding then decoding must keep every pixel within two
 * levels for even and odd sizes in three colour spaces. Each chroma sample must be the mean of its
 * 2x2 block. Padded strides must be neither read past nor written past. A single decoded part of a
 * row must equal the same pixels of a whole-picture decode.
 */
#include "core/media/yuv_convert.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <cstdlib>
#include <vector>

namespace lumivid {
namespace {

// A whole picture in 4:2:0, sized like an encoder frame.
struct Yuv420Buffer {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> y;
    std::vector<std::uint8_t> u;
    std::vector<std::uint8_t> v;

    // The chroma planes round up, so odd sizes keep a sample for the last row and column: 5x3
    // gives 3x2 chroma, and 1x1 gives 1x1.
    Yuv420Buffer(int w, int h)
        : width(w),
          height(h),
          y(static_cast<std::size_t>(w * h)),
          u(static_cast<std::size_t>(chromaWidth() * chromaHeight())),
          v(u.size()) {}
    int chromaWidth() const { return (width + 1) / 2; }
    int chromaHeight() const { return (height + 1) / 2; }
    // The strides equal the plane widths, so the planes are tightly packed. The order is luma, u
    // and v pointers, then the luma stride and the two chroma strides.
    Yuv420Planes<std::uint8_t> planes() { return {y.data(), u.data(), v.data(), width, chromaWidth(), chromaWidth()}; }
    Yuv420Planes<const std::uint8_t> constPlanes() const {
        return {y.data(), u.data(), v.data(), width, chromaWidth(), chromaWidth()};
    }
};

QImage solid(int width, int height, QRgb color) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

Yuv420Buffer toYuv(const QImage& image, YuvColorSpace space) {
    Yuv420Buffer yuv(image.width(), image.height());
    convertBgraToYuv420(image.constBits(), image.bytesPerLine(), image.width(), image.height(), yuv.planes(), space);
    return yuv;
}

QImage toBgra(const Yuv420Buffer& yuv, YuvColorSpace space) {
    QImage image(yuv.width, yuv.height, QImage::Format_ARGB32_Premultiplied);
    // The picture starts transparent, so the alpha of 255 checked later can only come from the
    // decoder writing that pixel.
    image.fill(Qt::transparent);
    convertYuv420ToBgra(yuv.constPlanes(), yuv.width, yuv.height, image.bits(), image.bytesPerLine(), space);
    return image;
}

constexpr YuvColorSpace kBt709Limited{YuvMatrix::bt709, YuvRange::limited};
constexpr YuvColorSpace kBt601Limited{YuvMatrix::bt601, YuvRange::limited};
constexpr YuvColorSpace kBt709Full{YuvMatrix::bt709, YuvRange::full};

// Reference values from the standards' equations (ITU-R BT.709 / BT.601, 8-bit video range),
// rounded to the nearest code.
struct ReferenceCase {
    const char* name;
    QRgb rgb;
    YuvColorSpace space;
    int y, u, v;
};

const ReferenceCase kReferences[] = {
    {"709 white", qRgb(255, 255, 255), kBt709Limited, 235, 128, 128},
    {"709 black", qRgb(0, 0, 0), kBt709Limited, 16, 128, 128},
    {"709 red", qRgb(255, 0, 0), kBt709Limited, 63, 102, 240},
    {"709 green", qRgb(0, 255, 0), kBt709Limited, 173, 42, 26},
    {"709 blue", qRgb(0, 0, 255), kBt709Limited, 32, 240, 118},
    {"709 mid grey", qRgb(128, 128, 128), kBt709Limited, 126, 128, 128},
    {"601 red", qRgb(255, 0, 0), kBt601Limited, 81, 90, 240},
    {"601 blue", qRgb(0, 0, 255), kBt601Limited, 41, 240, 110},
    {"709 full white", qRgb(255, 255, 255), kBt709Full, 255, 128, 128},
    {"709 full red", qRgb(255, 0, 0), kBt709Full, 54, 99, 255},
};

TEST(YuvConvert, SolidColoursMatchTheStandardsCodes) {
    for (const auto& c : kReferences) {
        SCOPED_TRACE(c.name);
        const auto yuv = toYuv(solid(4, 4, c.rgb), c.space);
        // In a 4x4 picture, luma index 5 is pixel (1,1), and chroma index 1 is the block over
        // columns 2 and 3 of rows 0 and 1.
        EXPECT_EQ(yuv.y[5], c.y);
        EXPECT_EQ(yuv.u[1], c.u);
        EXPECT_EQ(yuv.v[1], c.v);
    }
}

TEST(YuvConvert, StandardsCodesDecodeToTheirColours) {
    for (const auto& c : kReferences) {
        SCOPED_TRACE(c.name);
        // A 2x2 picture has exactly one chroma sample, so u[0] and v[0] colour all four pixels.
        Yuv420Buffer yuv(2, 2);
        std::fill(yuv.y.begin(), yuv.y.end(), static_cast<std::uint8_t>(c.y));
        yuv.u[0] = static_cast<std::uint8_t>(c.u);
        yuv.v[0] = static_cast<std::uint8_t>(c.v);
        const QRgb decoded = toBgra(yuv, c.space).pixel(1, 1);
        // The codes are rounded, so the way back is exact only to a couple of levels.
        EXPECT_NEAR(qRed(decoded), qRed(c.rgb), 2);
        EXPECT_NEAR(qGreen(decoded), qGreen(c.rgb), 2);
        EXPECT_NEAR(qBlue(decoded), qBlue(c.rgb), 2);
        EXPECT_EQ(qAlpha(decoded), 255);
    }
}

struct RoundTripCase {
    const char* name;
    QRgb rgb;
};

TEST(YuvConvert, RoundTripKeepsColoursForEverySizeAndSpace) {
    const RoundTripCase colours[] = {
        {"red", qRgb(255, 0, 0)},           {"green", qRgb(0, 255, 0)},    {"blue", qRgb(0, 0, 255)},
        {"white", qRgb(255, 255, 255)},     {"black", qRgb(0, 0, 0)},      {"mid grey", qRgb(128, 128, 128)},
        {"dark grey", qRgb(17, 17, 17)},    {"orange", qRgb(255, 153, 0)}, {"slate", qRgb(51, 102, 204)},
        {"pale pink", qRgb(250, 220, 230)},
    };
    // The sizes 5x3, 1x1 and 33x17 leave chroma blocks that cover only part of a 2x2 area at the
    // right or bottom edge.
    const struct { int width, height; } sizes[] = {{2, 2}, {16, 8}, {5, 3}, {1, 1}, {33, 17}};
    const YuvColorSpace spaces[] = {kBt709Limited, kBt601Limited, kBt709Full};
    for (const auto& space : spaces) {
        for (const auto& size : sizes) {
            for (const auto& c : colours) {
                SCOPED_TRACE(testing::Message()
                             << c.name << " " << size.width << "x" << size.height << " matrix "
                             << static_cast<int>(space.matrix) << " range " << static_cast<int>(space.range));
                const QImage back = toBgra(toYuv(solid(size.width, size.height, c.rgb), space), space);
                // Every pixel, edges included: odd sizes exercise the last row and column.
                for (int y = 0; y < size.height; ++y) {
                    for (int x = 0; x < size.width; ++x) {
                        const QRgb p = back.pixel(x, y);
                        ASSERT_NEAR(qRed(p), qRed(c.rgb), 2) << x << "," << y;
                        ASSERT_NEAR(qGreen(p), qGreen(c.rgb), 2) << x << "," << y;
                        ASSERT_NEAR(qBlue(p), qBlue(c.rgb), 2) << x << "," << y;
                        ASSERT_EQ(qAlpha(p), 255);
                    }
                }
            }
        }
    }
}

TEST(YuvConvert, ChromaIsTheAverageOfEachTwoByTwoBlock) {
    // Left block red over blue, right block all white: the left chroma is that of the mean
    // colour, the right one neutral, and luma stays per pixel.
    QImage image = solid(4, 2, qRgb(255, 255, 255));
    image.setPixel(0, 0, qRgb(255, 0, 0));
    image.setPixel(1, 0, qRgb(255, 0, 0));
    image.setPixel(0, 1, qRgb(0, 0, 255));
    image.setPixel(1, 1, qRgb(0, 0, 255));
    const auto yuv = toYuv(image, kBt709Limited);
    // The reference uses the per-channel mean of red and blue, and the tolerance of one allows for
    // rounding in the encoder.
    const auto mean = toYuv(solid(2, 2, qRgb(128, 0, 128)), kBt709Limited);  // (255+0)/2
    EXPECT_NEAR(yuv.u[0], mean.u[0], 1);
    EXPECT_NEAR(yuv.v[0], mean.v[0], 1);
    EXPECT_EQ(yuv.u[1], 128);
    EXPECT_EQ(yuv.v[1], 128);
    // With a row stride of 4, y[0] is (0,0) in the red block, y[4] is (0,1) in the blue block, and
    // y[3] is (3,0) in the white block.
    EXPECT_EQ(yuv.y[0], 63);   // red
    EXPECT_EQ(yuv.y[4], 32);   // blue
    EXPECT_EQ(yuv.y[3], 235);  // white
}

TEST(YuvConvert, StridesWiderThanTheRowAreRespected) {
    // A QImage view into a wider picture: the extra bytes of each row must not be read as
    // pixels, and padded planes must not be written past the row.
    QImage wide = solid(12, 4, qRgb(255, 0, 0));
    for (int y = 0; y < 4; ++y) {
        for (int x = 6; x < 12; ++x) wide.setPixel(x, y, qRgb(0, 0, 255));
    }
    const int width = 6;
    const int height = 4;
    // A luma stride of 10 over 6 pixels leaves 4 padding bytes per row, and a chroma stride of 7
    // over 3 samples also leaves 4. The 0xAA fill marks bytes that must stay untouched.
    const int yStride = 10;
    const int cStride = 7;
    std::vector<std::uint8_t> y(static_cast<std::size_t>(yStride * height), 0xAA);
    std::vector<std::uint8_t> u(static_cast<std::size_t>(cStride * height / 2), 0xAA);
    std::vector<std::uint8_t> v(u.size(), 0xAA);
    const Yuv420Planes<std::uint8_t> planes{y.data(), u.data(), v.data(), yStride, cStride, cStride};
    // The source stride is that of the 12-pixel image while the width is 6, so reading stays
    // inside the red left half. No space is passed, so the default applies. Expecting 63 and 240,
    // the BT.709 limited codes for red, ties that default to kBt709Limited.
    convertBgraToYuv420(wide.constBits(), wide.bytesPerLine(), width, height, planes);
    for (int row = 0; row < height; ++row) {
        for (int x = 0; x < width; ++x) EXPECT_EQ(y[row * yStride + x], 63);
        for (int x = width; x < yStride; ++x) EXPECT_EQ(y[row * yStride + x], 0xAA);
    }
    for (int row = 0; row < height / 2; ++row) {
        for (int x = 0; x < width / 2; ++x) EXPECT_EQ(v[row * cStride + x], 240);
        // Only u is checked for writes into its padding, from column 3 up to the stride of 7.
        for (int x = width / 2; x < cStride; ++x) EXPECT_EQ(u[row * cStride + x], 0xAA);
    }
}

}  // namespace
}  // namespace lumivid

namespace lumivid {
namespace {

// Drawing converts only the part of a row it reads; that part must come out exactly as the same
// pixels of the whole picture's conversion, whichever column it starts at (an odd start shares
// its chroma sample with a pixel left out) and however long it is.
TEST(YuvConvert, PartOfARowEqualsTheSameSliceOfTheWholePicture) {
    struct Slice {
        int row, x0, count;
    };
    // The slices start at odd columns such as 1, 3 and 13, span single pixels, and end at column
    // 36, the last one in a width of 37.
    const std::vector<Slice> slices{{0, 0, 37}, {1, 1, 36}, {4, 3, 1}, {5, 6, 31}, {8, 13, 2}, {8, 35, 2}, {7, 0, 1}};
    Yuv420Buffer picture(37, 9);
    unsigned seed = 12345;
    for (auto* plane : {&picture.y, &picture.u, &picture.v}) {
        for (auto& byte : *plane) {
            // A linear congruential step fills the planes with arbitrary but repeatable bytes,
            // including codes outside the limited range. Bits 16 to 23 of the state become each
            // byte.
            seed = seed * 1103515245u + 12345u;
            byte = static_cast<std::uint8_t>(seed >> 16);
        }
    }
    // One pass uses a default-constructed space and the other uses BT.601 full range.
    for (const YuvColorSpace space : {YuvColorSpace{}, YuvColorSpace{YuvMatrix::bt601, YuvRange::full}}) {
        // Format_RGB32 stores each pixel as one 32-bit word, so scanlines compare directly with
        // the uint32 row output.
        QImage whole(picture.width, picture.height, QImage::Format_RGB32);
        convertYuv420ToBgra(picture.constPlanes(), picture.width, picture.height, whole.bits(), whole.bytesPerLine(),
                            space);
        for (const Slice& s : slices) {
            std::vector<std::uint32_t> part(static_cast<std::size_t>(s.count));
            convertYuv420RowToBgra(picture.constPlanes(), s.row, s.x0, s.count, part.data(), space);
            const auto* expected = reinterpret_cast<const std::uint32_t*>(whole.constScanLine(s.row)) + s.x0;
            EXPECT_EQ(part, std::vector<std::uint32_t>(expected, expected + s.count))
                << "row " << s.row << " from " << s.x0 << ", " << s.count << " pixels";
        }
    }
}

}  // namespace
}  // namespace lumivid

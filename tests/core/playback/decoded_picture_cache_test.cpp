/*
 * Tests the decoded picture cache in three ways. First, lookups are keyed by the screen and camera
 * movie times a frame shows, not by its source time. Second, eviction is least-recently-used under
 * a byte bound and an optional picture-count limit. Third, it checks the bytes charged for each
 * stored picture. Every case builds a fresh cache and fills it with pictures from picture(), whose
 * red channel carries a mark. It then checks which marks survive through find, size and bytes.
 */
#include "core/playback/decoded_picture_cache.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace lumivid {
namespace {

// A tiny picture keeps each entry's cost small: 8 x 4 RGB32 pixels charge 128 bytes, as the
// plain-picture case of CountsEveryPlaneItHolds works out.
constexpr QSize kPictureSize(8, 4);

// A picture whose first pixel says which it is.
CompositionPictures picture(int mark) {
    QImage image(kPictureSize, QImage::Format_RGB32);
    image.fill(qRgb(mark, 0, 0));
    // Only the screen picture is set, so every key here has no camera time unless the ShownFrame
    // gives one.
    return CompositionPictures{DecodedPicture(image), std::nullopt, 0, std::nullopt};
}

int markOf(const CompositionPictures& pictures) { return qRed(pictures.screen.image.pixel(0, 0)); }

ShownFrame shownAt(std::optional<double> screen, std::optional<double> camera = std::nullopt,
                   double sourceSeconds = 0) {
    return ShownFrame{sourceSeconds, screen, camera};
}

TEST(DecodedDecodedPictureCacheTest, FindsPicturesByTheMovieTimesTheyShow) {
    struct Case {
        const char* name;
        ShownFrame asked;
        bool found;
    };
    // The cases fix the matching rule: times off by 1e-12 still match, times off by 0.02 do not,
    // and a missing camera time never matches a present one.
    const ShownFrame kept = shownAt(1.0, 0.5);
    const Case cases[] = {
        {"the same movie times, for another source time", shownAt(1.0, 0.5, 7.25), true},
        {"the same times worked out through another timeline", shownAt(1.0 + 1e-12, 0.5 - 1e-12), true},
        {"another second of the recording", shownAt(1.02, 0.5), false},
        {"the recording's second without the camera", shownAt(1.0), false},
        {"the camera's second without the recording", shownAt(std::nullopt, 0.5), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A 1 MiB bound is far above one 128-byte picture, so eviction plays no part in these
        // lookups.
        DecodedPictureCache cache(std::size_t{1} << 20);
        cache.add(kept, picture(7));
        const auto found = cache.find(c.asked);
        ASSERT_EQ(found.has_value(), c.found);
        if (found) {
            EXPECT_EQ(markOf(*found), 7);
            // The pictures show the source time of the frame that asks for them.
            EXPECT_DOUBLE_EQ(found->sourceSeconds, c.asked.sourceSeconds);
        }
    }
}

TEST(DecodedDecodedPictureCacheTest, TheLeastLatelyUsedGoFirstAtTheBound) {
    enum class Act { add, find, limitPictures };
    struct Step {
        Act act;
        double second;  // for limitPictures, how many
        bool found;     // for find
    };
    struct Case {
        const char* name;
        std::size_t picturesHeld;  // the bound, in pictures
        std::vector<Step> steps;
        std::vector<double> keptAtEnd;
    };
    const Case cases[] = {
        {"the oldest goes", 2, {{Act::add, 1, false}, {Act::add, 2, false}, {Act::add, 3, false}}, {2, 3}},
        {"a picture found counts as new",
         2,
         {{Act::add, 1, false}, {Act::add, 2, false}, {Act::find, 1, true}, {Act::add, 3, false}},
         {1, 3}},
        {"a time kept again replaces its picture",
         2,
         {{Act::add, 1, false}, {Act::add, 2, false}, {Act::add, 1, false}, {Act::add, 3, false}},
         {1, 3}},
        {"what is dropped is not found", 1, {{Act::add, 1, false}, {Act::add, 2, false}, {Act::find, 1, false}}, {2}},
        {"nothing fits a bound smaller than a picture", 0, {{Act::add, 1, false}, {Act::find, 1, false}}, {}},
        {"a bound on the number of pictures drops the oldest at once",
         4,
         {{Act::add, 1, false}, {Act::add, 2, false}, {Act::add, 3, false}, {Act::limitPictures, 1, false}},
         {3}},
        {"and holds while it lasts",
         4,
         {{Act::limitPictures, 2, false}, {Act::add, 1, false}, {Act::add, 2, false}, {Act::add, 3, false}},
         {2, 3}},
    };
    // Every picture has the same size, so the byte bound can be set in whole pictures.
    const std::size_t pictureBytes = DecodedPictureCache::bytesOf(picture(0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Half a picture of slack means exactly picturesHeld pictures fit and never one more. For
        // example, 2 x 128 + 64 = 320 bytes holds two pictures (256 bytes) but not a third (384).
        DecodedPictureCache cache(c.picturesHeld * pictureBytes + pictureBytes / 2);
        for (const Step& step : c.steps) {
            switch (step.act) {
                // The mark equals the second, so the final check can tell which picture survived
                // under each time.
                case Act::add: cache.add(shownAt(step.second), picture(static_cast<int>(step.second))); break;
                case Act::find:
                    EXPECT_EQ(cache.find(shownAt(step.second)).has_value(), step.found) << step.second;
                    break;
                // The picture limit works alongside the byte bound. In the cases, a limit of 1 on
                // a cache of three drops the two oldest at once, leaving only 3.
                case Act::limitPictures: cache.setPictureLimit(static_cast<std::size_t>(step.second)); break;
            }
            // The byte invariant must hold after every step, not only at the end.
            EXPECT_LE(cache.bytes(), cache.byteLimit());
        }
        for (const double second : c.keptAtEnd) {
            const auto found = cache.find(shownAt(second));
            ASSERT_TRUE(found.has_value()) << second;
            EXPECT_EQ(markOf(*found), static_cast<int>(second));
        }
        EXPECT_EQ(cache.size(), c.keptAtEnd.size());
    }
}

TEST(DecodedDecodedPictureCacheTest, CountsEveryPlaneItHolds) {
    // Planes with padded rows, as a decoder lays them out: 40 x 30 luma in rows of 64 bytes,
    // chroma 20 x 15 in rows of 32.
    static std::array<std::uint8_t, 64 * 30 + 2 * 32 * 15> memory{};
    YuvPicture planes;
    // Three plane pointers, then their row strides of 64, 32 and 32 bytes.
    planes.planes = {memory.data(), memory.data() + 64 * 30, memory.data() + 64 * 30 + 32 * 15, 64, 32, 32};
    planes.size = QSize(40, 30);
    planes.owner = std::make_shared<int>(0);
    const QImage image(QSize(10, 6), QImage::Format_RGB32);

    struct Case {
        const char* name;
        CompositionPictures pictures;
        std::size_t bytes;
    };
    const Case cases[] = {
        {"a picture", {DecodedPicture(image), std::nullopt, 0, std::nullopt}, 10 * 6 * 4},
        {"planes, their padding included", {DecodedPicture(planes), std::nullopt, 0, std::nullopt}, memory.size()},
        {"the recording and the camera", {DecodedPicture(planes), DecodedPicture(image), 0, std::nullopt}, memory.size() + 240},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecodedPictureCache::bytesOf(c.pictures), c.bytes);
    }
}

}  // namespace
}  // namespace lumivid

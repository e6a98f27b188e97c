#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/common/ci_color.h"
#include "core/model/project_settings.h"
#include "core/render/presets.h"

namespace lumivid {
namespace {

struct ColourCase {
    std::string text;
    int red;
    int green;
    int blue;
};

TEST(CiColorTest, ReadsColourTexts) {
    const std::vector<ColourCase> cases{
        {"#6A11CB", 106, 17, 203},
        {"6A11CB", 106, 17, 203},
        {" \t#6a11cb\t ", 106, 17, 203},
        {"", 0, 0, 0},
        {"#", 0, 0, 0},
        {"#FFF", 0, 15, 255},       // a number, not a short form
        {"#80FF0000", 255, 0, 0},   // bits above the lowest 24 fall away
        {"#1FFFFFFFF", 0, 0, 0},    // does not fit 32 bits
        {"#0000000FF", 0, 0, 255},  // leading zeros do not count
        {"#GG0000", 0, 0, 0},
        {"# 6A11CB", 0, 0, 0},
        {"#6A11CB\n", 0, 0, 0},  // a line break is not white space here
        {"##6A11CB", 0, 0, 0},
        {"+FF", 0, 0, 255},
        {"+", 0, 0, 0},
        {"-0", 0, 0, 0},
        {"-1", 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const QColor colour = ciColor(c.text, 1);
        EXPECT_EQ(colour.red(), c.red);
        EXPECT_EQ(colour.green(), c.green);
        EXPECT_EQ(colour.blue(), c.blue);
        EXPECT_EQ(colour.alpha(), 255);
    }
}

TEST(CiColorTest, PassesTheOpacityThrough) {
    const QColor half = ciColor("#FFFFFF", 0.5);
    EXPECT_EQ(half.rgb() & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_NEAR(half.alphaF(), 0.5, 1e-3);
    EXPECT_NEAR(ciColor("nonsense", 0.25).alphaF(), 0.25, 1e-3);
    EXPECT_TRUE(ciColor("#123456", 7).isValid());  // out of range is held at opaque
}

TEST(PresetsTest, HoldsTheColourTables) {
    const auto& gradients = Presets::gradients();
    ASSERT_EQ(gradients.size(), 14u);
    EXPECT_EQ(gradients[0].name, "Aurora");
    EXPECT_EQ(gradients[0].a, "#6A11CB");
    EXPECT_EQ(gradients[0].b, "#2575FC");
    EXPECT_EQ(gradients[13].name, "Aurora Night");
    const auto& solids = Presets::solids();
    ASSERT_EQ(solids.size(), 8u);
    EXPECT_EQ(solids[0], ProjectSettings{}.solidHex);
}

}  // namespace
}  // namespace lumivid

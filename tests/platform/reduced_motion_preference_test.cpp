/*
 * Checks that wantsReducedMotion lets the LUMIVID_REDUCED_MOTION variable decide when it is "1" or
 * "0", and otherwise falls back to the desktop's animations setting, as it does for an empty
 * value. A desktop that says nothing counts as animating. Each case sets or clears the variable
 * before building fresh fake settings.
 */
#include "platform/desktop/reduced_motion_preference.h"

#include <optional>

#include <QByteArray>
#include <QtGlobal>

#include <gtest/gtest.h>

#include "platform/desktop/fake_desktop_settings.h"

namespace lumivid {
namespace {

class ReducedMotionPreferenceTest : public ::testing::Test {
protected:
    // Clears the variable after each test so a value set here cannot reach later tests in the
    // process.
    void TearDown() override { qunsetenv("LUMIVID_REDUCED_MOTION"); }
};

TEST_F(ReducedMotionPreferenceTest, OverrideWinsThenTheDesktopThenMotionOn) {
    const struct {
        const char* name;
        const char* override;  // nullptr: not set
        std::optional<bool> animations;
        bool reduced;
    } cases[] = {
        {"override on, desktop animates", "1", true, true},
        {"override on, desktop still", "1", false, true},
        {"override on, desktop silent", "1", std::nullopt, true},
        {"override off, desktop animates", "0", true, false},
        {"override off, desktop still", "0", false, false},
        {"override off, desktop silent", "0", std::nullopt, false},
        {"no override, desktop animates", nullptr, true, false},
        {"no override, desktop still", nullptr, false, true},
        {"no override, desktop silent", nullptr, std::nullopt, false},
        {"empty override, desktop still", "", false, true},
        {"unknown override, desktop animates", "yes", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A null override clears the variable, so an earlier case's value does not carry over into
        // this one.
        if (c.override != nullptr) {
            qputenv("LUMIVID_REDUCED_MOTION", c.override);
        } else {
            qunsetenv("LUMIVID_REDUCED_MOTION");
        }
        FakeDesktopSettings settings;
        settings.animations = c.animations;
        EXPECT_EQ(wantsReducedMotion(settings), c.reduced);
    }
}

// The answer is worked out afresh on each call, so changing the settings or the variable between
// calls changes it.
TEST_F(ReducedMotionPreferenceTest, FollowsAChangeOnTheNextCall) {
    qunsetenv("LUMIVID_REDUCED_MOTION");
    FakeDesktopSettings settings;
    settings.animations = true;
    EXPECT_FALSE(wantsReducedMotion(settings));
    settings.animations = false;
    EXPECT_TRUE(wantsReducedMotion(settings));
    qputenv("LUMIVID_REDUCED_MOTION", "0");
    EXPECT_FALSE(wantsReducedMotion(settings));
}

}  // namespace
}  // namespace lumivid

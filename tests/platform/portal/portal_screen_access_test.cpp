// Screen access under a portal: allowed where the desktop can be asked.

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "platform/screen_cast/portal_screen_access.h"
#include "tests/platform/portal/portal_test_bus.h"
#include "tests/platform/portal/screen_cast_portal_stand_in.h"

namespace lumivid {
namespace {

using test::ScreenCastPortalStandIn;
using StandInBehaviour = ScreenCastPortalStandIn::Behaviour;

class PortalScreenAccessTest : public ::testing::Test {
protected:
    // Every case needs the private bus that the global environment starts; when it did not start,
    // the address is empty and each test stops here, not reporting answers from a bus nobody
    // listens on.
    void SetUp() override { ASSERT_FALSE(test::portalTestBusAddress().isEmpty()) << "no private session bus"; }

    static std::unique_ptr<ScreenCastPortalStandIn> standIn(StandInBehaviour behaviour = {}) {
        auto made = std::make_unique<ScreenCastPortalStandIn>(test::portalTestBusAddress(), std::move(behaviour));
        EXPECT_TRUE(made->registered());
        return made;
    }
};

TEST_F(PortalScreenAccessTest, AllowedWhereThePortalRecordsDisplaysOrWindows) {
    // Differs from the default behaviour only in the source-type bits offered; the case labels
    // below name what 1, 2 and 4 offer.
    const auto offering = [](uint32_t sources) {
        StandInBehaviour behaviour;
        behaviour.sourceTypes = sources;
        return behaviour;
    };
    StandInBehaviour withoutScreenCast;
    withoutScreenCast.hasScreenCast = false;
    struct Case {
        const char* what;
        std::optional<StandInBehaviour> portal;
        bool allowed;
    };
    // Access follows the offered bits: 1 | 2 or 2 alone allow it, 4 alone refuses, and so do an
    // empty bus and a portal that exports no ScreenCast object.
    const Case cases[] = {
        {"no portal on the bus", std::nullopt, false},
        {"a desktop portal without screen casting", withoutScreenCast, false},
        {"displays and windows", offering(1 | 2), true},
        {"windows only", offering(2), true},
        {"only new virtual displays", offering(4), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<ScreenCastPortalStandIn> portalOnBus;
        if (c.portal) portalOnBus = standIn(*c.portal);
        PortalScreenAccess access;
        EXPECT_EQ(access.preflight(), c.allowed);
        EXPECT_EQ(access.request(), c.allowed);
        const bool screenCastOnBus = c.portal && c.portal->hasScreenCast;
        // The offer mirrors whatever the ScreenCast object advertises even when access is refused,
        // as in the offering(4) case.
        ASSERT_EQ(access.offer().has_value(), screenCastOnBus);
        if (screenCastOnBus) {
            EXPECT_EQ(access.offer()->version, c.portal->version);
            EXPECT_EQ(access.offer()->sources.toInt(), c.portal->sourceTypes);
            EXPECT_EQ(access.offer()->cursorModes.toInt(), c.portal->cursorModes);
        }
    }
}

TEST_F(PortalScreenAccessTest, KeepsAYesAndAsksAgainOnRequest) {
    PortalScreenAccess access;
    // Made after the access object, so the first yes comes from asking the bus at call time, not
    // at construction.
    auto portalOnBus = standIn();
    ASSERT_TRUE(access.preflight());

    portalOnBus.reset();
    EXPECT_TRUE(access.preflight()) << "a yes is kept";
    EXPECT_FALSE(access.request()) << "a request asks the portal again";
    EXPECT_FALSE(access.preflight());

    portalOnBus = standIn();
    EXPECT_TRUE(access.preflight()) << "a no is asked again";
}

}  // namespace
}  // namespace lumivid

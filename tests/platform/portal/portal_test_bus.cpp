#include "tests/platform/portal/portal_test_bus.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/platform/portal/private_session_bus.h"

namespace lumivid::test {

namespace {

std::unique_ptr<PrivateSessionBus>& portalTestBusHolder() {
    static std::unique_ptr<PrivateSessionBus> bus;
    return bus;
}

class PortalTestBusEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        auto& bus = portalTestBusHolder();
        bus = std::make_unique<PrivateSessionBus>();
        // Set before anything asks for the session bus; a bus that did not start leaves an address
        // nobody listens at, never the machine's own.
        qputenv("DBUS_SESSION_BUS_ADDRESS",
                bus->running() ? bus->address().toUtf8() : QByteArrayLiteral("unix:path=/nonexistent/lumivid-bus"));
        ASSERT_TRUE(bus->running()) << bus->failure().toStdString();
    }
    void TearDown() override { portalTestBusHolder().reset(); }
};

[[maybe_unused]] const auto* const kPortalTestBusEnvironment =
    ::testing::AddGlobalTestEnvironment(new PortalTestBusEnvironment);

}  // namespace

QString portalTestBusAddress() {
    const auto& bus = portalTestBusHolder();
    return bus ? bus->address() : QString();
}

}  // namespace lumivid::test

#pragma once

#include <QString>

namespace lumivid::test {

// The address of this program's private session bus, started before its first test; empty when
// it did not start. The program's session bus (QDBusConnection::sessionBus()) is this one too:
// nothing here reaches the machine's own.
QString portalTestBusAddress();

}  // namespace lumivid::test

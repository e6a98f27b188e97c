#pragma once

#include <QByteArray>

namespace lumivid::test {

// The configuration of a session bus of a test's own, listening at `listen` (a D-Bus address
// such as "unix:path=/…/bus"): anyone may own any name, and nothing is started on demand (there
// is no service folder), so a name nobody owns stays unowned, as on a desktop without that
// service, and no program of the machine's is left behind.
QByteArray sessionBusConfiguration(const QByteArray& listen);

}  // namespace lumivid::test

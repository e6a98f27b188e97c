/*
 * Builds the bus configuration by placing the given listen address between two fixed XML pieces.
 * The address goes in exactly as given, with no escaping, so it must not hold characters that XML
 * treats as markup.
 */
#include "support/session_bus_config.h"

namespace lumivid::test {

QByteArray sessionBusConfiguration(const QByteArray& listen) {
    return QByteArrayLiteral(
               "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig>\n"
               "  <type>session</type>\n"
               "  <listen>") +
           listen +
           QByteArrayLiteral(
               "</listen>\n"
               "  <auth>EXTERNAL</auth>\n"
               "  <policy context=\"default\">\n"
               "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
               "    <allow eavesdrop=\"true\"/>\n"
               "    <allow own=\"*\"/>\n"
               "  </policy>\n"
               "</busconfig>\n");
}

}  // namespace lumivid::test

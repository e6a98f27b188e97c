/*
 * Tests edidMonitorName against EDID blocks built by test::edid, some broken on purpose, and
 * checks isBuiltInConnector against a table of connector names. A name comes back only from a
 * block that is whole, has the right header and checksum, and holds a printable name that is not
 * blank; surrounding spaces and a line feed are trimmed.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "edid_blob.h"
#include "platform/screen/display_names.h"

namespace lumivid {
namespace {

using test::edid;

TEST(DisplayNames, MonitorNameFromEdid) {
    // Takes the blob by value, applies one change and returns the altered copy, so each broken
    // case starts from a sound block.
    const auto damaged = [](std::vector<uint8_t> blob, auto change) {
        change(blob);
        return blob;
    };
    const struct {
        const char* what;
        std::vector<uint8_t> blob;
        std::optional<std::string> name;
    } cases[] = {
        {"a name ending in a line feed", edid("DELL U2720Q\n"), "DELL U2720Q"},
        {"a name of all thirteen bytes", edid("LG ULTRAFINE5"), "LG ULTRAFINE5"},
        {"the name in the second slot", edid("BenQ GW2480\n", 2), "BenQ GW2480"},
        {"spaces around the name", edid("  HP Z27 \n"), "HP Z27"},
        {"an extension block after the base",
         [] {
             auto blob = edid("Q27G2G3R3B\n");
             // Growing to 256 bytes appends a second 128-byte block filled with 0x5A; the name
             // must still be read from the base block alone.
             blob.resize(256, 0x5A);
             return blob;
         }(),
         "Q27G2G3R3B"},
        {"no name descriptor", edid(std::nullopt), std::nullopt},
        {"a name of spaces only", edid("\n"), std::nullopt},
        {"nothing at all", {}, std::nullopt},
        {"cut short", damaged(edid("DELL U2720Q\n"), [](auto& b) { b.resize(100); }), std::nullopt},
        {"a wrong header", damaged(edid("DELL U2720Q\n"), [](auto& b) { b[1] = 0x00; }), std::nullopt},
        {"a wrong checksum", damaged(edid("DELL U2720Q\n"), [](auto& b) { b[127] ^= 1; }), std::nullopt},
        {"a control byte in the name", edid(std::string("DELL\x01U2720Q\n")), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(edidMonitorName(c.blob), c.name) << c.what;
    }
}

TEST(DisplayNames, BuiltInConnectors) {
    const struct {
        const char* connector;
        bool builtIn;
    } cases[] = {
        {"eDP-1", true}, {"eDP1", true},    {"LVDS-0", true},   {"LVDS", true}, {"DSI-1", true}, {"HDMI-1", false},
        {"DP-2", false}, {"screen", false}, {"DVI-I-1", false}, {"", false},    {"DSIX", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isBuiltInConnector(c.connector), c.builtIn) << c.connector;
    }
}

}  // namespace
}  // namespace lumivid

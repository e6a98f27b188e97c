/*
 * Checks the two-way mapping between each panel section and its name, two-digit number and key, in
 * the order the panel lists them; a name finds its section back only when it matches exactly, so a
 * change of case, padding, empty text or an extra character finds nothing.
 */
#include "app/editor_window/panel_section.h"

#include <gtest/gtest.h>

namespace lumivid {
namespace {

TEST(PanelSectionTest, NamesNumbersAndKeysFollowThePanelOrder) {
    struct Case {
        PanelSection section;
        const char* name;
        const char* number;
        const char* key;
    };
    const Case cases[] = {
        {PanelSection::look, "Look", "01", "panel.look"},
        {PanelSection::pointer, "Pointer", "02", "panel.pointer"},
        {PanelSection::camera, "Camera", "03", "panel.camera"},
        {PanelSection::speed, "Speed", "04", "panel.speed"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(panelSectionName(c.section), c.name);
        EXPECT_EQ(panelSectionNumber(c.section), c.number);
        EXPECT_EQ(panelSectionKey(c.section), c.key);
        EXPECT_EQ(panelSectionNamed(QString::fromLatin1(c.name)), c.section);
    }
}

TEST(PanelSectionTest, OnlyAnExactNameFindsASection) {
    // Each text differs from a real name by case, a space, a suffix or by being empty.
    for (const char* text : {"look", "LOOK", " Look", "Look ", "", "Speed2"}) {
        EXPECT_FALSE(panelSectionNamed(QString::fromLatin1(text)).has_value()) << text;
    }
}

}  // namespace
}  // namespace lumivid

/*
 * Provides two palettes for tests that switch the desktop's look: the style's standard palette as
 * light, and a dark one built from it by overwriting window, base, button, bevel and text roles
 * with fixed greys.
 */
#pragma once

#include <QApplication>
#include <QPalette>
#include <QStyle>

namespace lumivid::test {

// A desktop in its light look: the style's own palette.
inline QPalette lightDesktopPalette() { return QApplication::style()->standardPalette(); }

// A desktop in its dark look, as a dark desktop theme hands it to Qt.
inline QPalette darkDesktopPalette() {
    // Starting from the light palette keeps every role not set below, such as highlight and link
    // colours, at the style's values.
    QPalette palette = lightDesktopPalette();
    const QColor text(0xEE, 0xEE, 0xEE);
    // Active and Inactive get the same colours, so a window losing focus keeps its look.
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Window, QColor(0x24, 0x24, 0x24));
        palette.setColor(group, QPalette::Base, QColor(0x2E, 0x2E, 0x2E));
        palette.setColor(group, QPalette::AlternateBase, QColor(0x35, 0x35, 0x35));
        palette.setColor(group, QPalette::Button, QColor(0x3A, 0x3A, 0x3A));
        palette.setColor(group, QPalette::Light, QColor(0x4A, 0x4A, 0x4A));
        palette.setColor(group, QPalette::Midlight, QColor(0x40, 0x40, 0x40));
        palette.setColor(group, QPalette::Mid, QColor(0x2A, 0x2A, 0x2A));
        palette.setColor(group, QPalette::Dark, QColor(0x1A, 0x1A, 0x1A));
        palette.setColor(group, QPalette::Shadow, QColor(0x10, 0x10, 0x10));
        palette.setColor(group, QPalette::WindowText, text);
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::ButtonText, text);
        palette.setColor(group, QPalette::BrightText, Qt::white);
    }
    // Disabled keeps the style's light values except the window and the three text roles, which
    // turn mid grey.
    palette.setColor(QPalette::Disabled, QPalette::Window, QColor(0x24, 0x24, 0x24));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
    return palette;
}

}  // namespace lumivid::test

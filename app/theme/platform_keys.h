#pragma once

#include <QString>

namespace lumivid {

// A shortcut written with key signs ("⌥⌘R", "⇧⌘Z", "⌘⌫") as this desktop names it:
// modifiers by name in the order Ctrl, Alt, Shift, joined with "+" ("Ctrl+Alt+R").
// A text without key signs comes back unchanged.
QString platformKeys(QStringView keys);

}  // namespace lumivid

#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace lumivid {

class GlobalHotKey;
struct HotKeyBinding;

// Ctrl+Alt+R for the recorder toggle, through the platform's global hot key. When the key
// cannot be taken (another program holds it, no X11 display, a desktop that will not bind it),
// the application goes on without it and says so once.
class HotKeySetup {
public:
    using Report = std::function<void(const QString& message)>;

    // Sets the action and registers the key; returns whether it is registered. A null service
    // counts as a failure.
    static bool install(GlobalHotKey* hotKey, std::function<void()> action, const Report& reportFailure);

    static QString failureMessage();
    // What a desktop that refuses the key later (its shortcuts portal) makes the user read: its
    // reason, and the command any desktop can bind instead.
    static QString refusalMessage(const HotKeyBinding& binding);
};

}  // namespace lumivid

#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace lumivid {

class GlobalHotKey;

// Ctrl+Alt+R for the recorder toggle, through the platform's global hot key. When the key
// cannot be taken (another program holds it, no X11 display), the application goes on without
// it and says so once.
class HotKeySetup {
public:
    using Report = std::function<void(const QString& message)>;

    // Sets the action and registers the key; returns whether it is registered. A null service
    // counts as a failure.
    static bool install(GlobalHotKey* hotKey, std::function<void()> action, const Report& reportFailure);

    static QString failureMessage();
};

}  // namespace lumivid

#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/common/error.h"

namespace lumivid {

// A key with modifiers, as the user presses it.
struct KeyCombination {
    enum Modifier : uint32_t { shift = 1u << 0, control = 1u << 1, alt = 1u << 2, super = 1u << 3 };

    uint32_t keysym = 0;     // an X keysym (the lower-case letter for letters)
    uint32_t modifiers = 0;  // Modifier bits

    bool operator==(const KeyCombination&) const = default;

    // Ctrl+Alt+R, the recorder toggle.
    static KeyCombination recorderToggle() { return {0x72 /* XK_r */, control | alt}; }

    // As the user reads it: "Ctrl+Alt+R" (modifiers in the order Ctrl, Alt, Shift, Super). A key
    // without a printable character reads as its keysym in hex.
    std::string text() const;
};

// What the desktop has bound for the action. Where the desktop binds keys itself (the
// GlobalShortcuts portal), it answers later than registerKey returns, may bind another key
// than the one proposed, or none.
struct HotKeyBinding {
    enum class State {
        none,     // nothing registered
        asking,   // the desktop has been asked and has not answered yet
        bound,    // a press reaches the action
        refused,  // the desktop cannot or will not bind it
    };
    State state = State::none;
    // Bound: the key in the desktop's own words ("Ctrl+Alt+R"); empty when it does not say.
    std::string trigger;
    // Refused: why, for the user.
    std::string problem;

    bool operator==(const HotKeyBinding&) const = default;
};

// One system-wide shortcut that runs an action on the main thread, whichever program is in
// front. Caps Lock and Num Lock do not matter.
class GlobalHotKey {
public:
    using Action = std::function<void()>;

    GlobalHotKey() = default;
    virtual ~GlobalHotKey();
    GlobalHotKey(const GlobalHotKey&) = delete;
    GlobalHotKey& operator=(const GlobalHotKey&) = delete;
    GlobalHotKey(GlobalHotKey&&) = delete;
    GlobalHotKey& operator=(GlobalHotKey&&) = delete;

    // The action a press runs. It is read when the press is handled on the main thread, so
    // the latest one set runs; an empty action makes a press do nothing.
    virtual void setAction(Action action) = 0;
    // Replaces any key registered before. Fails, without harm, when the key cannot be taken
    // (another program holds it, no X11 display): the old key is released all the same. A
    // desktop that answers later says how it went through binding().
    virtual Status registerKey(const KeyCombination& key) = 0;
    virtual void unregisterKey() = 0;

    const HotKeyBinding& binding() const { return binding_; }
    // Told, on the main thread, each time binding() changes.
    void setBindingObserver(std::function<void()> observer) { bindingObserver_ = std::move(observer); }

protected:
    // Tells the observer when `binding` differs from the one before.
    void setBinding(HotKeyBinding binding);

private:
    HotKeyBinding binding_;
    std::function<void()> bindingObserver_;
};

}  // namespace lumivid

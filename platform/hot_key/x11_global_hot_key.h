#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include <xcb/xcb.h>
#include <QAbstractNativeEventFilter>

#include "platform/hot_key/global_hot_key.h"

namespace lumivid {

// A passive key grab on the root window through the Qt application's own X11 connection,
// so the presses arrive among Qt's events; a native event filter picks them out by keycode
// and modifiers and posts the action to the main thread. The key is grabbed four times, with
// and without Caps Lock and Num Lock, since X11 compares modifiers exactly.
class X11GlobalHotKey final : public GlobalHotKey, private QAbstractNativeEventFilter {
public:
    X11GlobalHotKey();
    ~X11GlobalHotKey() override;

    void setAction(Action action) override;
    Status registerKey(const KeyCombination& key) override;
    void unregisterKey() override;

private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    Status grab(const KeyCombination& key);
    void ungrab();

    xcb_connection_t* connection_ = nullptr;  // Qt's, not owned
    xcb_window_t root_ = 0;
    // Shared with presses posted but not yet run, which may outlive this object.
    std::shared_ptr<Action> action_ = std::make_shared<Action>();
    std::optional<xcb_keycode_t> keycode_;
    uint16_t modifiers_ = 0;
    uint16_t ignored_ = 0;  // Caps Lock and Num Lock
    bool filtering_ = false;
};

}  // namespace lumivid

/*
 * Grabs one key combination on the X11 root window and runs the action when it is pressed.
 * keycodesFor turns the keysym into keycodes and numLockMask finds Num Lock's modifier bit. grab
 * then makes four checked passive grabs and installs the native event filter. The filter matches
 * events against keycode_, modifiers_ and ignored_ with the lock bits stripped, and posts the
 * action. ungrab must release the same four variants, so it reads the modifiers_ and ignored_ that
 * grab stored. registerKey and unregisterKey report the outcome through setBinding.
 */
#include "platform/hot_key/x11_global_hot_key.h"

#include <memory>
#include <vector>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>

#include "platform/common/platform_log.h"
#include "platform/common/x11_connection.h"

namespace lumivid {

namespace {

constexpr uint32_t kNumLockKeysym = 0xff7f;  // XK_Num_Lock

// The keycodes that produce `keysym` in the current keyboard map (first level of each key).
std::vector<xcb_keycode_t> keycodesFor(xcb_connection_t* c, uint32_t keysym) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    const auto first = setup->min_keycode;
    const auto count = static_cast<uint8_t>(setup->max_keycode - setup->min_keycode + 1);
    XcbReply<xcb_get_keyboard_mapping_reply_t> mapping(
        xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, first, count), nullptr));
    std::vector<xcb_keycode_t> found;
    if (!mapping) return found;
    const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping.get());
    const int perKey = mapping->keysyms_per_keycode;
    for (int key = 0; key < count; ++key)
        for (int level = 0; level < perKey && level < 2; ++level)
            if (keysyms[key * perKey + level] == keysym) found.push_back(static_cast<xcb_keycode_t>(first + key));
    return found;
}

// The modifier bit Num Lock sits on in this keyboard map (usually Mod2).
uint16_t numLockMask(xcb_connection_t* c) {
    const std::vector<xcb_keycode_t> numLock = keycodesFor(c, kNumLockKeysym);
    XcbReply<xcb_get_modifier_mapping_reply_t> mapping(
        xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr));
    if (!mapping || numLock.empty()) return XCB_MOD_MASK_2;
    const xcb_keycode_t* keys = xcb_get_modifier_mapping_keycodes(mapping.get());
    const int perModifier = mapping->keycodes_per_modifier;
    for (int modifier = 0; modifier < 8; ++modifier)
        for (int i = 0; i < perModifier; ++i)
            for (const xcb_keycode_t key : numLock)
                if (keys[modifier * perModifier + i] == key) return static_cast<uint16_t>(1u << modifier);
    return XCB_MOD_MASK_2;
}

// The mapping is fixed rather than read from the keyboard map: Alt goes to Mod1 and Super to Mod4,
// and any other bits are dropped. For example, control|shift gives Control|Shift.
uint16_t xModifiers(uint32_t modifiers) {
    uint16_t mask = 0;
    if ((modifiers & KeyCombination::shift) != 0) mask |= XCB_MOD_MASK_SHIFT;
    if ((modifiers & KeyCombination::control) != 0) mask |= XCB_MOD_MASK_CONTROL;
    if ((modifiers & KeyCombination::alt) != 0) mask |= XCB_MOD_MASK_1;
    if ((modifiers & KeyCombination::super) != 0) mask |= XCB_MOD_MASK_4;
    return mask;
}

}  // namespace

// Without a QGuiApplication, or on a non-X11 Qt platform, connection_ stays null and root_ stays
// 0, and grab then refuses. Only the first screen's root is used.
X11GlobalHotKey::X11GlobalHotKey() {
    if (auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr) {
        connection_ = x11->connection();
        if (connection_ != nullptr) {
            const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
            if (screens.rem > 0) root_ = screens.data->root;
        }
    }
}

X11GlobalHotKey::~X11GlobalHotKey() {
    ungrab();
    if (filtering_ && QCoreApplication::instance() != nullptr)
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

void X11GlobalHotKey::setAction(Action action) { *action_ = std::move(action); }

// Returns at once when nothing is grabbed, so repeated calls do nothing. The flush sends the
// ungrabs now instead of waiting for Qt's next flush.
void X11GlobalHotKey::ungrab() {
    if (!keycode_ || connection_ == nullptr) return;
    const uint16_t variants[] = {0, XCB_MOD_MASK_LOCK, ignored_, static_cast<uint16_t>(XCB_MOD_MASK_LOCK | ignored_)};
    for (const uint16_t extra : variants)
        xcb_ungrab_key(connection_, *keycode_, root_, static_cast<uint16_t>(modifiers_ | extra));
    xcb_flush(connection_);
    keycode_.reset();
}

void X11GlobalHotKey::unregisterKey() {
    ungrab();
    setBinding({});
}

Status X11GlobalHotKey::registerKey(const KeyCombination& key) {
    Status grabbed = grab(key);
    if (grabbed) {
        setBinding({HotKeyBinding::State::bound, key.text(), {}});
    } else {
        setBinding({HotKeyBinding::State::refused, {}, grabbed.error().message});
    }
    return grabbed;
}

Status X11GlobalHotKey::grab(const KeyCombination& key) {
    // Releases the previous key first, so a second registerKey frees the old key even when the new
    // one fails.
    ungrab();
    if (connection_ == nullptr || root_ == 0)
        return Error{ErrorDomain::platform, "The shortcut needs an X11 desktop.",
                     "no X11 connection in the application"};
    const std::vector<xcb_keycode_t> keycodes = keycodesFor(connection_, key.keysym);
    if (keycodes.empty())
        return Error{ErrorDomain::platform, "The shortcut’s key is not on this keyboard.", "no keycode for keysym"};
    const xcb_keycode_t keycode = keycodes.front();
    modifiers_ = xModifiers(key.modifiers);
    ignored_ = numLockMask(connection_);
    // The four variants are the key alone, with Caps Lock, with Num Lock, and with both.
    const uint16_t variants[] = {0, XCB_MOD_MASK_LOCK, ignored_, static_cast<uint16_t>(XCB_MOD_MASK_LOCK | ignored_)};
    std::vector<xcb_void_cookie_t> cookies;
    for (const uint16_t extra : variants)
        cookies.push_back(xcb_grab_key_checked(connection_, 1, root_, static_cast<uint16_t>(modifiers_ | extra),
                                               keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    // Set before the checks so that ungrab can release whichever variants did succeed.
    keycode_ = keycode;
    bool taken = false;
    for (const xcb_void_cookie_t cookie : cookies) {
        // Every cookie is checked, and each error reply is freed, even after the first failure.
        XcbReply<xcb_generic_error_t> error(xcb_request_check(connection_, cookie));
        taken = taken || error != nullptr;
    }
    if (taken) {
        // Another program holds the combination: release the variants we did get.
        ungrab();
        qCWarning(lcPlatform, "hot key not registered: another client grabbed keycode %u", keycode);
        return Error{ErrorDomain::platform, "Another application already uses this shortcut.", "XGrabKey: BadAccess"};
    }
    if (!filtering_ && QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->installNativeEventFilter(this);
        filtering_ = true;
    }
    return success();
}

// Consumes the matching press and its release so Qt does not handle them. For example, Ctrl+Alt+R
// with Num Lock on gives a state of Control|Mod1|Mod2, and stripping ignored_ leaves Control|Mod1,
// which equals modifiers_.
bool X11GlobalHotKey::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (!keycode_ || eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // Clears the high bit, which X11 sets on events sent by SendEvent.
    const uint8_t type = event->response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) return false;
    const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
    // Keeps only the eight modifier bits and drops the mouse-button bits above them.
    const auto state = static_cast<uint16_t>(key->state & ~(XCB_MOD_MASK_LOCK | ignored_) & 0xff);
    if (key->detail != *keycode_ || state != modifiers_) return false;
    if (type == XCB_KEY_PRESS) {
        // Read the action when the posted call runs, so the latest one set is the one run.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [action = std::weak_ptr<Action>(action_)] {
                const std::shared_ptr<Action> current = action.lock();
                if (current && *current) (*current)();
            },
            Qt::QueuedConnection);
    }
    return true;
}

}  // namespace lumivid

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QProcess>

#include "platform/x11_connection.h"
#include "platform/x11_global_hot_key.h"
#include "platform/x11_pointer_source.h"
#include "platform/x11_screen_access.h"
#include "x11_test_support.h"

namespace lumivid {
namespace {

using test::waitFor;

bool xdotool(const QStringList& arguments) { return QProcess::execute("xdotool", arguments) == 0; }

// Runs the event loop a little longer, so a second (wrong) delivery would arrive.
void settle() {
    waitFor([] { return false; }, 0.3);
}

TEST(X11PointerSourceTest, ClickGivesOnePressAtThatPoint) {
    X11PointerSource pointer;
    std::vector<PointerPress> presses;
    std::vector<PointerSample> samples;
    ASSERT_TRUE(pointer.start([&](const PointerSample& s) { samples.push_back(s); },
                              [&](const PointerPress& p) { presses.push_back(p); }));
    ASSERT_TRUE(pointer.reportsPresses());
    ASSERT_TRUE(xdotool({"mousemove", "321", "234"}));
    ASSERT_TRUE(waitFor([&] { return !samples.empty() && samples.back().position == QPoint(321, 234); }));
    ASSERT_TRUE(xdotool({"click", "1"}));
    ASSERT_TRUE(waitFor([&] { return !presses.empty(); }));
    settle();
    pointer.stop();

    ASSERT_EQ(presses.size(), 1u);
    EXPECT_EQ(presses[0].position, QPoint(321, 234));
    EXPECT_EQ(presses[0].button, PointerButton::left);
    EXPECT_GT(presses[0].hostTime, samples.front().hostTime);
    for (size_t i = 1; i < samples.size(); ++i) EXPECT_GT(samples[i].hostTime, samples[i - 1].hostTime);
}

TEST(X11PointerSourceTest, RightPressCountsMiddleDoesNot) {
    X11PointerSource pointer;
    std::vector<PointerPress> presses;
    ASSERT_TRUE(pointer.start({}, [&](const PointerPress& p) { presses.push_back(p); }));
    ASSERT_TRUE(xdotool({"mousemove", "40", "50", "click", "2", "click", "3"}));
    ASSERT_TRUE(waitFor([&] { return !presses.empty(); }));
    settle();
    pointer.stop();
    ASSERT_EQ(presses.size(), 1u);
    EXPECT_EQ(presses[0].button, PointerButton::right);
    EXPECT_EQ(presses[0].position, QPoint(40, 50));
}

TEST(X11PointerSourceTest, StoppedSourceReportsNothing) {
    X11PointerSource pointer;
    int calls = 0;
    ASSERT_TRUE(pointer.start([&](const PointerSample&) { ++calls; }, [&](const PointerPress&) { ++calls; }));
    pointer.stop();
    calls = 0;
    ASSERT_TRUE(xdotool({"click", "1"}));
    settle();
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(pointer.position().has_value());
}

TEST(X11GlobalHotKeyTest, CtrlAltRFiresTheActionOnce) {
    X11GlobalHotKey key;
    int fired = 0;
    key.setAction([&] { ++fired; });
    ASSERT_TRUE(key.registerKey(KeyCombination::recorderToggle()));
    ASSERT_TRUE(xdotool({"key", "ctrl+alt+r"}));
    ASSERT_TRUE(waitFor([&] { return fired > 0; }));
    settle();
    EXPECT_EQ(fired, 1);
}

TEST(X11GlobalHotKeyTest, CapsLockDoesNotMatterAndOtherKeysDoNothing) {
    X11GlobalHotKey key;
    int fired = 0;
    key.setAction([&] { ++fired; });
    ASSERT_TRUE(key.registerKey(KeyCombination::recorderToggle()));
    ASSERT_TRUE(xdotool({"key", "Caps_Lock"}));
    ASSERT_TRUE(xdotool({"key", "ctrl+alt+r"}));
    ASSERT_TRUE(waitFor([&] { return fired > 0; }));
    ASSERT_TRUE(xdotool({"key", "Caps_Lock"}));
    ASSERT_TRUE(xdotool({"key", "ctrl+r", "alt+r", "ctrl+alt+shift+r"}));
    settle();
    EXPECT_EQ(fired, 1);
}

TEST(X11GlobalHotKeyTest, RegisterReplacesThePreviousKey) {
    X11GlobalHotKey key;
    int fired = 0;
    key.setAction([&] { ++fired; });
    ASSERT_TRUE(key.registerKey(KeyCombination::recorderToggle()));
    ASSERT_TRUE(key.registerKey({0x74 /* t */, KeyCombination::control | KeyCombination::alt}));
    ASSERT_TRUE(xdotool({"key", "ctrl+alt+r"}));
    settle();
    EXPECT_EQ(fired, 0);
    ASSERT_TRUE(xdotool({"key", "ctrl+alt+t"}));
    ASSERT_TRUE(waitFor([&] { return fired > 0; }));
    EXPECT_EQ(fired, 1);
}

TEST(X11GlobalHotKeyTest, KeyHeldByAnotherProgramIsReportedNotFatal) {
    // Another client grabs Ctrl+Alt+R first.
    auto other = X11Connection::open();
    ASSERT_TRUE(other);
    xcb_connection_t* c = (*other)->get();
    XcbReply<xcb_get_keyboard_mapping_reply_t> mapping(xcb_get_keyboard_mapping_reply(
        c,
        xcb_get_keyboard_mapping(
            c, xcb_get_setup(c)->min_keycode,
            static_cast<uint8_t>(xcb_get_setup(c)->max_keycode - xcb_get_setup(c)->min_keycode + 1)),
        nullptr));
    ASSERT_TRUE(mapping);
    const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping.get());
    xcb_keycode_t keycode = 0;
    for (int i = 0; keycode == 0; ++i)
        if (keysyms[i * mapping->keysyms_per_keycode] == 0x72)
            keycode = static_cast<xcb_keycode_t>(xcb_get_setup(c)->min_keycode + i);
    XcbReply<xcb_generic_error_t> grabbed(
        xcb_request_check(c, xcb_grab_key_checked(c, 1, (*other)->root(), XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1,
                                                  keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)));
    ASSERT_FALSE(grabbed);

    X11GlobalHotKey key;
    const Status status = key.registerKey(KeyCombination::recorderToggle());
    ASSERT_FALSE(status);
    EXPECT_FALSE(status.error().message.empty());
    // Once the other program lets go, the key can be had.
    other->reset();
    EXPECT_TRUE(key.registerKey(KeyCombination::recorderToggle()));
}

TEST(X11ScreenAccessTest, AllowedWithX11NotWithoutIt) {
    X11ScreenAccess access;
    EXPECT_TRUE(access.preflight());
    EXPECT_TRUE(access.request());
    const QByteArray display = qgetenv("DISPLAY");
    qunsetenv("DISPLAY");
    qputenv("WAYLAND_DISPLAY", "wayland-0");
    const bool withoutX11 = access.preflight();
    const bool askedAgain = access.request();
    qputenv("DISPLAY", display);
    qunsetenv("WAYLAND_DISPLAY");
    EXPECT_FALSE(withoutX11);
    EXPECT_FALSE(askedAgain);
    qputenv("DISPLAY", ":1000000");
    EXPECT_FALSE(access.preflight());
    qputenv("DISPLAY", display);
}

}  // namespace
}  // namespace lumivid

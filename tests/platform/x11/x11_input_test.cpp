#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QProcess>

#include "platform/common/x11_connection.h"
#include "platform/hot_key/x11_global_hot_key.h"
#include "platform/pointer/x11_pointer_source.h"
#include "platform/screen/x11_screen_access.h"
#include "x11_test_support.h"

namespace lumivid {
namespace {

using test::waitUntil;

bool xdotool(const QStringList& arguments) { return QProcess::execute("xdotool", arguments) == 0; }

// The server hands a client its events in the order they happened: once an event sent after
// the ones under test has arrived, any (wrong) delivery of those would have arrived before it.
// The tests below end with such a marker instead of waiting a while for nothing.

// What a pointer source reported, gathered on its sampler thread. A test may hold the sampler
// inside its sample handler, as a busy thread would, so that events pile up unread meanwhile.
class PointerLog {
public:
    PointerSource::SampleHandler samples() {
        return [this](const PointerSample& s) {
            std::unique_lock lock(mutex_);
            samples_.push_back(s);
            if (!holdSampler_) return;
            held_ = true;
            changed_.notify_all();
            changed_.wait(lock, [&] { return !holdSampler_; });
            held_ = false;
        };
    }
    PointerSource::PressHandler presses() {
        return [this](const PointerPress& p) {
            const std::lock_guard lock(mutex_);
            presses_.push_back(p);
        };
    }
    std::vector<PointerSample> sampleList() {
        const std::lock_guard lock(mutex_);
        return samples_;
    }
    std::vector<PointerPress> pressList() {
        const std::lock_guard lock(mutex_);
        return presses_;
    }
    // Holds the sampler in its next sample until release(); true once it is held.
    bool holdSampler() {
        std::unique_lock lock(mutex_);
        holdSampler_ = true;
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return held_; });
    }
    void release() {
        {
            const std::lock_guard lock(mutex_);
            holdSampler_ = false;
        }
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<PointerSample> samples_;
    std::vector<PointerPress> presses_;
    bool holdSampler_ = false;
    bool held_ = false;
};

TEST(X11PointerSourceTest, ClickGivesOnePressAtThatPoint) {
    X11PointerSource pointer;
    PointerLog log;
    ASSERT_TRUE(pointer.start(log.samples(), log.presses()));
    ASSERT_TRUE(pointer.reportsPresses());
    ASSERT_TRUE(xdotool({"mousemove", "321", "234"}));
    ASSERT_TRUE(waitUntil([&] {
        const auto samples = log.sampleList();
        return !samples.empty() && samples.back().position == QPoint(321, 234);
    }));
    ASSERT_TRUE(xdotool({"click", "1"}));
    ASSERT_TRUE(xdotool({"mousemove", "20", "30", "click", "3"}));  // the marker
    ASSERT_TRUE(waitUntil([&] { return log.pressList().size() >= 2; }));
    pointer.stop();

    const auto presses = log.pressList();
    const auto samples = log.sampleList();
    ASSERT_EQ(presses.size(), 2u) << "one press for the click, one for the marker";
    EXPECT_EQ(presses[0].position, QPoint(321, 234));
    EXPECT_EQ(presses[0].button, PointerButton::left);
    EXPECT_EQ(presses[1].position, QPoint(20, 30));
    EXPECT_GT(presses[0].hostTime, samples.front().hostTime);
    for (size_t i = 1; i < samples.size(); ++i) EXPECT_GT(samples[i].hostTime, samples[i - 1].hostTime);
}

// The sampler is held busy while the user presses and moves, so it reads the press only after
// the pointer has gone on: the press still lands where the pointer was when it went down. The
// moves are relative ones, which xdotool makes through XTest as a mouse would make them (an
// absolute move warps the pointer, which the server reports to nobody).
TEST(X11PointerSourceTest, APressReadLateIsPlacedWhereItHappened) {
    struct Case {
        const char* name;
        QStringList whileBusy;  // xdotool's commands, from (200, 200)
        QPoint pressedAt;
    };
    const Case cases[] = {
        {"press, then move away", {"click", "1", "mousemove_relative", "400", "200"}, QPoint(200, 200)},
        {"move, then press", {"mousemove_relative", "400", "200", "click", "1"}, QPoint(600, 400)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        X11PointerSource pointer;
        PointerLog log;
        ASSERT_TRUE(pointer.start(log.samples(), log.presses()));
        // Moves the sampler reads at once teach it the server's clock.
        ASSERT_TRUE(xdotool({"mousemove", "190", "190", "mousemove_relative", "10", "10"}));
        ASSERT_TRUE(waitUntil([&] {
            const auto samples = log.sampleList();
            return !samples.empty() && samples.back().position == QPoint(200, 200);
        }));
        ASSERT_TRUE(log.holdSampler());
        const bool done = xdotool(c.whileBusy);
        log.release();
        ASSERT_TRUE(done);
        ASSERT_TRUE(waitUntil([&] { return !log.pressList().empty(); }));
        pointer.stop();
        const auto presses = log.pressList();
        ASSERT_EQ(presses.size(), 1u);
        EXPECT_EQ(presses[0].position, c.pressedAt);
    }
}

// Each press says whether it went to a window of this process (_NET_WM_PID): one of ours, the
// window manager's frame around it and an unmanaged one of ours (a menu) count; another
// program's window lying over ours and the bare desktop do not. The server is asked where the
// press fell, through the stack of windows as it is.
TEST(X11PointerSourceTest, APressSaysWhetherItWentToOneOfOurWindows) {
    test::WindowManager windowManager;
    ASSERT_TRUE(windowManager.running());
    const auto ours = static_cast<uint32_t>(getpid());
    test::TestWindowOptions mainOptions;
    mainOptions.rect = QRect(100, 100, 400, 300);
    mainOptions.title = "Ours";
    mainOptions.processId = ours;
    test::TestWindow mainWindow(mainOptions);
    ASSERT_TRUE(mainWindow.waitMapped(true));
    test::TestWindowOptions otherOptions;
    otherOptions.rect = QRect(350, 250, 300, 200);
    otherOptions.title = "Another program";
    otherOptions.processId = ours + 1;
    test::TestWindow other(otherOptions);
    ASSERT_TRUE(other.waitMapped(true));
    other.raise();
    test::TestWindowOptions menuOptions;
    menuOptions.rect = QRect(800, 100, 200, 150);
    menuOptions.overrideRedirect = true;
    menuOptions.processId = ours;
    test::TestWindow menu(menuOptions);
    ASSERT_TRUE(menu.waitMapped(false));

    const QRect mine = mainWindow.frame();
    const QRect theirs = other.frame();
    ASSERT_TRUE(mine.intersects(theirs));
    const QPoint overlap = (mine & theirs).center();
    // The frame's top edge (its title bar) lies above the client, as the window manager says.
    auto x11 = X11Connection::open();
    ASSERT_TRUE(x11);
    const std::vector<uint32_t> extents = (*x11)->cardinals(mainWindow.id(), "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL);
    ASSERT_EQ(extents.size(), 4u);
    ASSERT_GT(extents[2], 2u) << "the window manager draws a title bar";
    const QPoint titleBar(mine.left() + 40, mine.top() - static_cast<int>(extents[2]) / 2);
    const QPoint inOurs = mine.topLeft() + QPoint(20, 20);
    ASSERT_FALSE(theirs.contains(inOurs));

    struct Case {
        const char* what;
        QPoint at;
        bool own;
    };
    // Pressing raises a window: the one lying over ours is pressed before ours is.
    const Case cases[] = {
        // clang-format off
        {"the desktop", QPoint(1200, 750), false},
        {"another program's window lying over ours", overlap, false},
        {"a menu of ours", menu.frame().center(), true},
        {"our window", inOurs, true},
        {"our window's title bar", titleBar, true},
        // clang-format on
    };
    X11PointerSource pointer;
    PointerLog log;
    ASSERT_TRUE(pointer.start({}, log.presses()));
    std::size_t pressed = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(xdotool({"mousemove", QString::number(c.at.x()), QString::number(c.at.y()), "click", "1"}));
        ASSERT_TRUE(waitUntil([&] { return log.pressList().size() > pressed; }));
        const PointerPress press = log.pressList().at(pressed++);
        EXPECT_EQ(press.position, c.at);
        EXPECT_EQ(press.onOwnWindow, c.own);
    }
    pointer.stop();
}

TEST(X11PointerSourceTest, RightPressCountsMiddleDoesNot) {
    X11PointerSource pointer;
    PointerLog log;
    ASSERT_TRUE(pointer.start({}, log.presses()));
    ASSERT_TRUE(xdotool({"mousemove", "40", "50", "click", "2", "click", "3"}));
    ASSERT_TRUE(xdotool({"mousemove", "60", "70", "click", "2", "click", "1"}));  // the marker
    ASSERT_TRUE(waitUntil([&] { return log.pressList().size() >= 2; }));
    pointer.stop();
    const auto presses = log.pressList();
    ASSERT_EQ(presses.size(), 2u) << "the middle presses count for nothing";
    EXPECT_EQ(presses[0].button, PointerButton::right);
    EXPECT_EQ(presses[0].position, QPoint(40, 50));
    EXPECT_EQ(presses[1].button, PointerButton::left);
    EXPECT_EQ(presses[1].position, QPoint(60, 70));
}

TEST(X11PointerSourceTest, StoppedSourceReportsNothing) {
    X11PointerSource pointer;
    std::atomic<int> calls{0};
    ASSERT_TRUE(pointer.start([&](const PointerSample&) { ++calls; }, [&](const PointerPress&) { ++calls; }));
    pointer.stop();
    calls = 0;
    // A second source, still running, is the marker: once it has the press, the server has
    // sent it to everyone who listens.
    X11PointerSource witness;
    std::atomic<int> seen{0};
    ASSERT_TRUE(witness.start({}, [&](const PointerPress&) { ++seen; }));
    ASSERT_TRUE(xdotool({"click", "1"}));
    ASSERT_TRUE(waitUntil([&] { return seen.load() > 0; }));
    witness.stop();
    EXPECT_EQ(calls.load(), 0);
    EXPECT_TRUE(pointer.position().has_value());
}

// A key of its own (Ctrl+Alt+T), grabbed through the same connection of the application as the
// key under test: its press, sent after the ones under test, is the marker. Its action runs after
// every action those presses asked for, a second one included.
class MarkerKey {
public:
    MarkerKey() {
        key_.setAction([this] { ++pressed_; });
        registered_ = key_.registerKey({0x74 /* t */, KeyCombination::control | KeyCombination::alt}).ok();
    }
    bool registered() const { return registered_; }
    // Presses the marker and waits until its action has run.
    bool pressAndWait() {
        const int before = pressed_;
        return xdotool({"key", "ctrl+alt+t"}) && waitUntil([&] { return pressed_ > before; });
    }

private:
    X11GlobalHotKey key_;
    int pressed_ = 0;
    bool registered_ = false;
};

TEST(X11GlobalHotKeyTest, CtrlAltRFiresTheActionOnce) {
    X11GlobalHotKey key;
    int fired = 0;
    key.setAction([&] { ++fired; });
    ASSERT_TRUE(key.registerKey(KeyCombination::recorderToggle()));
    EXPECT_EQ(key.binding(), (HotKeyBinding{HotKeyBinding::State::bound, "Ctrl+Alt+R", {}}));
    MarkerKey marker;
    ASSERT_TRUE(marker.registered());
    for (int press = 1; press <= 2; ++press) {
        ASSERT_TRUE(xdotool({"key", "ctrl+alt+r"}));
        ASSERT_TRUE(marker.pressAndWait());
        EXPECT_EQ(fired, press) << "once for each press";
    }
}

TEST(X11GlobalHotKeyTest, CapsLockDoesNotMatterAndOtherKeysDoNothing) {
    X11GlobalHotKey key;
    int fired = 0;
    key.setAction([&] { ++fired; });
    ASSERT_TRUE(key.registerKey(KeyCombination::recorderToggle()));
    MarkerKey marker;
    ASSERT_TRUE(marker.registered());
    ASSERT_TRUE(xdotool({"key", "Caps_Lock"}));
    ASSERT_TRUE(xdotool({"key", "ctrl+alt+r"}));
    ASSERT_TRUE(xdotool({"key", "Caps_Lock"}));
    ASSERT_TRUE(marker.pressAndWait());
    EXPECT_EQ(fired, 1) << "with Caps Lock on, once";
    ASSERT_TRUE(xdotool({"key", "ctrl+r", "alt+r", "ctrl+alt+shift+r"}));
    ASSERT_TRUE(marker.pressAndWait());
    EXPECT_EQ(fired, 1) << "the other keys did nothing";
}

TEST(X11GlobalHotKeyTest, RegisterReplacesThePreviousKey) {
    X11GlobalHotKey key;
    int fired = 0;
    key.setAction([&] { ++fired; });
    ASSERT_TRUE(key.registerKey(KeyCombination::recorderToggle()));
    ASSERT_TRUE(key.registerKey({0x74 /* t */, KeyCombination::control | KeyCombination::alt}));
    ASSERT_TRUE(xdotool({"key", "ctrl+alt+r"}));
    ASSERT_TRUE(xdotool({"key", "ctrl+alt+t"}));  // also the marker for the key before
    ASSERT_TRUE(waitUntil([&] { return fired > 0; }));
    EXPECT_EQ(fired, 1) << "the replaced key did nothing";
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
    EXPECT_EQ(key.binding(), (HotKeyBinding{HotKeyBinding::State::refused, {}, status.error().message}));
    // Once the other program lets go, the key can be had: once the server has seen it go, which
    // it does on its own time after the connection closes.
    other->reset();
    EXPECT_TRUE(waitUntil([&] { return key.registerKey(KeyCombination::recorderToggle()).ok(); }));
    EXPECT_EQ(key.binding().state, HotKeyBinding::State::bound);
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

/*
 * Checks X11SourceProvider and queryDisplays against a live X server: the listed display with its
 * frame and scale, its name taken from an EDID the test publishes, RandR monitors the test makes
 * and removes, the scale read from Xft.dpi, a single window's frame over its life, and which
 * windows a window manager's list keeps. The helpers change server state directly: publish
 * replaces or deletes the output's EDID property, setMonitor sends RandR SetMonitor by hand, and
 * MadeMonitors deletes its monitors on destruction and waits a round trip, so that the next case
 * queries a screen without them.
 */
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <QGuiApplication>
#include <QImage>
#include <QScreen>

#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/uio.h>
#include <xcb/randr.h>
#include <xcb/xcbext.h>

#include "../edid_blob.h"
#include "platform/common/host_clock.h"
#include "platform/common/x11_connection.h"
#include "platform/screen/screen_frame.h"
#include "platform/screen/screen_source.h"
#include "platform/screen/x11_screen_source.h"
#include "platform/screen/x11_source_provider.h"
#include "x11_test_support.h"

namespace lumivid {
namespace {

using test::TestWindow;
using test::TestWindowOptions;

// Linear search by id; the pointer points into content.windows, so it is valid only while
// `content` lives, and it is null when no listed window has the id.
const WindowInfo* findWindow(const ShareableContent& content, uint32_t id) {
    const auto found =
        std::find_if(content.windows.begin(), content.windows.end(), [&](const WindowInfo& w) { return w.id == id; });
    return found == content.windows.end() ? nullptr : &*found;
}

// The test server is expected to have one 1280 × 800 output, at scale 1 while no Xft.dpi resource
// is set.
TEST(X11SourceProviderTest, ListsTheDisplayWithItsFrame) {
    X11SourceProvider provider;
    const auto content = provider.content();
    ASSERT_TRUE(content);
    ASSERT_EQ(content->displays.size(), 1u);
    EXPECT_EQ(content->displays[0].frame, QRect(0, 0, 1280, 800));
    EXPECT_EQ(content->displays[0].scale, 1.0);
    EXPECT_NE(content->displays[0].id, 0u);
}

// The display is called by the name its monitor gives in its EDID, not by its connector; a
// damaged EDID or none leaves it unnamed (the application then numbers it).
TEST(X11SourceProviderTest, DisplayTakesItsMonitorsNameFromItsEdid) {
    auto opened = X11Connection::open();
    ASSERT_TRUE(opened);
    X11Connection& x11 = **opened;
    xcb_connection_t* c = x11.get();
    const std::vector<DisplayInfo> before = queryDisplays(x11);
    ASSERT_EQ(before.size(), 1u);
    const xcb_randr_output_t output = before[0].id;
    const xcb_atom_t edid = x11.atom("EDID");
    // An empty blob deletes the EDID property; any other blob replaces it as 8-bit INTEGER data.
    // Checked requests plus xcb_request_check wait for the server's answer, so the next
    // queryDisplays sees the change.
    const auto publish = [&](const std::vector<uint8_t>& blob) {
        const xcb_void_cookie_t done = blob.empty() ? xcb_randr_delete_output_property_checked(c, output, edid)
                                                    : xcb_randr_change_output_property_checked(
                                                          c, output, edid, XCB_ATOM_INTEGER, 8, XCB_PROP_MODE_REPLACE,
                                                          uint32_t(blob.size()), blob.data());
        xcb_generic_error_t* error = xcb_request_check(c, done);
        EXPECT_EQ(error, nullptr) << "the server refused the EDID";
        // std::free on a null error does nothing, so this runs on success too.
        std::free(error);
    };
    std::vector<uint8_t> damaged = test::edid("DELL U2720Q\n");
    // Flipping any one bit changes the sum of the 128 bytes, so the block no longer meets the EDID
    // checksum rule, while the monitor name inside it is unchanged.
    damaged[127] ^= 1;
    const struct {
        const char* what;
        std::vector<uint8_t> blob;
        std::string name;
    } cases[] = {
        {"a monitor name", test::edid("DELL U2720Q\n"), "DELL U2720Q"},
        {"a damaged blob", damaged, ""},
        {"no EDID", {}, ""},
    };
    // Each case replaces the previous EDID, and the last one deletes it. The loop's `c` hides the
    // connection only inside the loop body; publish still uses the connection it captured.
    for (const auto& c : cases) {
        publish(c.blob);
        const std::vector<DisplayInfo> displays = queryDisplays(x11);
        ASSERT_EQ(displays.size(), 1u) << c.what;
        EXPECT_EQ(displays[0].name, c.name) << c.what;
        EXPECT_EQ(displays[0].connector, before[0].connector) << c.what;
        EXPECT_FALSE(displays[0].builtIn) << c.what;
    }
}

// A monitor of the user's making, as `xrandr --setmonitor NAME W/MMxH/MM+X+Y OUTPUT|none` makes it.
struct MadeMonitor {
    std::string name;
    QRect frame;
    bool withOutput = false;  // the server's one output, else none
};

// RandR's SetMonitor, sent as the protocol lays it out: this libxcb's own wrapper sends a
// request of the wrong length for a monitor with outputs. `monitor` is the monitor's
// description followed by its outputs.
xcb_void_cookie_t setMonitor(X11Connection& x11, std::vector<uint8_t>& monitor) {
    // Only the root window is set here; xcb_send_request fills in the extension opcode, the minor
    // opcode and the request length from `request` and the sizes of the two parts.
    xcb_randr_set_monitor_request_t header{};
    header.window = x11.root();
    // Two leading parts are libxcb's own.
    iovec parts[4] = {};
    parts[2].iov_base = &header;
    parts[2].iov_len = sizeof header;
    parts[3].iov_base = monitor.data();
    parts[3].iov_len = monitor.size();
    // Two parts (header and monitor), RandR as the extension, and a void request: no reply comes,
    // so the checked cookie carries only an error.
    const xcb_protocol_request_t request{2, &xcb_randr_id, XCB_RANDR_SET_MONITOR, 1};
    return xcb_void_cookie_t{xcb_send_request(x11.get(), XCB_REQUEST_CHECKED, parts + 2, &request)};
}

// Makes the monitors on the test's server and takes them away again when it goes.
class MadeMonitors {
public:
    // Each monitor becomes one request: a monitor_info followed by one output id. nOutput is 1
    // even for a monitor without an output, whose single entry is then XCB_NONE. The size in
    // millimetres is pixels / 4, so a 640-pixel-wide half is 160 mm. Frames are narrowed to the
    // protocol's 16-bit fields.
    MadeMonitors(X11Connection& x11, xcb_randr_output_t output, const std::vector<MadeMonitor>& monitors) : x11_(x11) {
        for (const MadeMonitor& monitor : monitors) {
            // The request's monitor is followed by its outputs.
            std::vector<uint8_t> request(sizeof(xcb_randr_monitor_info_t) + sizeof(xcb_randr_output_t));
            auto* info = reinterpret_cast<xcb_randr_monitor_info_t*>(request.data());
            info->name = x11.atom(monitor.name.c_str());
            info->x = static_cast<int16_t>(monitor.frame.x());
            info->y = static_cast<int16_t>(monitor.frame.y());
            info->width = static_cast<uint16_t>(monitor.frame.width());
            info->height = static_cast<uint16_t>(monitor.frame.height());
            info->width_in_millimeters = static_cast<uint32_t>(monitor.frame.width() / 4);
            info->height_in_millimeters = static_cast<uint32_t>(monitor.frame.height() / 4);
            info->nOutput = 1;
            const xcb_randr_output_t named = monitor.withOutput ? output : XCB_NONE;
            std::memcpy(request.data() + sizeof(xcb_randr_monitor_info_t), &named, sizeof named);
            xcb_generic_error_t* error = xcb_request_check(x11.get(), setMonitor(x11, request));
            EXPECT_EQ(error, nullptr) << "the server refused the monitor " << monitor.name;
            std::free(error);
            // The name is kept even if the server refused the monitor, so the destructor asks to
            // delete every name it tried.
            names_.push_back(info->name);
        }
    }
    ~MadeMonitors() {
        // Deletions are sent unchecked; sync makes sure the server has handled them before this
        // object is gone.
        for (const xcb_atom_t name : names_) xcb_randr_delete_monitor(x11_.get(), x11_.root(), name);
        sync();
    }
    MadeMonitors(const MadeMonitors&) = delete;
    MadeMonitors& operator=(const MadeMonitors&) = delete;

private:
    void sync() {
        // A round trip: the deletions are done once it comes back.
        XcbReply<xcb_get_input_focus_reply_t> reply(
            xcb_get_input_focus_reply(x11_.get(), xcb_get_input_focus(x11_.get()), nullptr));
    }

    X11Connection& x11_;
    std::vector<xcb_atom_t> names_;
};

// A multiset of tuples compares frames regardless of order while still counting duplicates; QRect
// has no ordering of its own.
std::multiset<std::tuple<int, int, int, int>> framesOf(const std::vector<QRect>& rects) {
    std::multiset<std::tuple<int, int, int, int>> frames;
    for (const QRect& rect : rects) frames.emplace(rect.x(), rect.y(), rect.width(), rect.height());
    return frames;
}

// The screens as Qt has them now, in pixels.
std::vector<QRect> qtScreenFrames() {
    std::vector<QRect> frames;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect logical = screen->geometry();
        const qreal ratio = screen->devicePixelRatio();
        frames.emplace_back(qRound(logical.x() * ratio), qRound(logical.y() * ratio), qRound(logical.width() * ratio),
                            qRound(logical.height() * ratio));
    }
    return frames;
}

// A screen that `xrandr --setmonitor` cut into monitors is listed as those monitors, the screens
// the window manager and Qt have, and each records as itself; a monitor that is one whole output
// stays that output, with its id.
TEST(X11SourceProviderTest, ListsRandrMonitorsAsTheDesktopDoes) {
    auto opened = X11Connection::open();
    ASSERT_TRUE(opened);
    X11Connection& x11 = **opened;
    if (!x11.hasRandrMonitors()) GTEST_SKIP() << "the server has no RandR 1.5 monitors";
    const std::vector<DisplayInfo> before = queryDisplays(x11);
    ASSERT_EQ(before.size(), 1u);
    const xcb_randr_output_t output = before[0].id;
    const QRect whole = before[0].frame;
    // For an odd width the right half takes the extra pixel: at 1281 wide, the left half is 640
    // wide and the right half starts at 640, 641 wide.
    const QRect left(0, 0, whole.width() / 2, whole.height());
    const QRect right(whole.width() / 2, 0, whole.width() - whole.width() / 2, whole.height());
    struct Case {
        const char* what;
        std::vector<MadeMonitor> made;
        std::vector<QRect> listed;
        bool outputKept;  // the one display is the output, with its id and connector
    };
    // The last listed rect is the display the case records from: the right half when the output is
    // cut, otherwise the whole output.
    const Case cases[] = {
        {"no monitor of the user's", {}, {whole}, true},
        {"the output cut in halves, the left half keeping it",
         {{"lumivid-left", left, true}, {"lumivid-right", right, false}},
         {left, right},
         false},
        {"a monitor that is the whole output", {{"lumivid-whole", whole, true}}, {whole}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Destroyed at the end of each iteration, so every case starts from a screen without
        // monitors of the test's making.
        const MadeMonitors made(x11, output, c.made);
        const std::vector<DisplayInfo> displays = queryDisplays(x11);
        std::vector<QRect> frames;
        std::set<uint32_t> ids;
        for (const DisplayInfo& display : displays) {
            frames.push_back(display.frame);
            ids.insert(display.id);
            EXPECT_NE(display.id, 0u);
            EXPECT_FALSE(display.builtIn);
        }
        EXPECT_EQ(framesOf(frames), framesOf(c.listed));
        // The set collapses equal ids, so equal sizes mean each display has its own id.
        EXPECT_EQ(ids.size(), displays.size()) << "two displays with one id";
        if (c.outputKept) {
            ASSERT_EQ(displays.size(), 1u);
            EXPECT_EQ(displays[0].id, before[0].id);
            EXPECT_EQ(displays[0].connector, before[0].connector);
        } else {
            for (const DisplayInfo& display : displays) {
                EXPECT_NE(display.id, before[0].id) << "a half taken for the whole output";
                EXPECT_TRUE(display.name.empty()) << "a half named as its monitor: " << display.name;
                // rfind from position 0 is a prefix test: the connector must begin with
                // "lumivid-", the made monitor's name.
                EXPECT_EQ(display.connector.rfind("lumivid-", 0), 0u) << display.connector;
            }
        }
        // Qt, like the window manager, has the same screens.
        EXPECT_TRUE(test::waitUntil([&] {
            QCoreApplication::processEvents();
            return framesOf(qtScreenFrames()) == framesOf(frames);
        })) << "Qt has other screens";

        // Each display records as itself: the right half's frames are its size, and show what
        // lies there.
        const auto recorded = std::find_if(displays.begin(), displays.end(), [&](const DisplayInfo& display) {
            return display.frame == c.listed.back();
        });
        ASSERT_NE(recorded, displays.end());
        // The pattern window is inset 40 pixels on every side, so its first pattern pixel lies at
        // (40, 40) in the display's frames.
        test::TestWindow pattern({recorded->frame.adjusted(40, 40, -40, -40), std::nullopt, "Pattern", "LumividTest",
                                  std::nullopt, std::nullopt, true});
        ASSERT_TRUE(pattern.waitMapped(false));
        X11ScreenSource source;
        std::mutex mutex;
        QImage latest;
        double latestTime = 0;
        ScreenCaptureConfig config;
        config.target = {CaptureTarget::Kind::display, recorded->id, std::nullopt};
        config.fps = 30;
        // A frame stamped after this time shows the screen with the pattern window already mapped.
        const double startedAt = hostTimeNow();
        ASSERT_TRUE(source.start(config,
                                 [&](const ScreenFrame& frame) {
                                     const std::lock_guard lock(mutex);
                                     latest = frame.toImage();
                                     latestTime = frame.hostTime;
                                 },
                                 {}));
        ASSERT_TRUE(test::waitUntil([&] {
            const std::lock_guard lock(mutex);
            return latestTime > startedAt;
        }));
        source.stop();
        // The capture has stopped, but the lock still orders these reads after the handler's last
        // writes.
        const std::lock_guard lock(mutex);
        ASSERT_EQ(latest.size(), recorded->frame.size());
        int wrong = 0;
        // Every 7th pixel inside the 40-pixel inset is compared, which is enough to tell another
        // part of the screen from the pattern.
        for (int y = 40; y < latest.height() - 40; y += 7)
            for (int x = 40; x < latest.width() - 40; x += 7)
                if (latest.pixel(x, y) != test::patternPixel(x - 40, y - 40)) ++wrong;
        EXPECT_EQ(wrong, 0) << "the frames show another part of the screen";
    }
}

TEST(X11SourceProviderTest, WithoutWindowManagerTheWindowListIsEmpty) {
    // The window has a pid, a class and a title, yet without a running window manager the list
    // stays empty.
    TestWindow window({QRect(10, 10, 400, 300), 0x202020, "Unmanaged", "LumividTest", 4242u, std::nullopt, false});
    ASSERT_TRUE(window.waitMapped(false));
    X11SourceProvider provider;
    const auto content = provider.content();
    ASSERT_TRUE(content);
    EXPECT_TRUE(content->windows.empty());
}

// Expected scale is Xft.dpi / 96: 192 gives 2.0 and 144 gives 1.5. Without an Xft.dpi entry,
// including a key that only ends in "Xft.dpi", the scale stays 1.0.
TEST(X11SourceProviderTest, ScaleComesFromXftDpi) {
    auto x11 = X11Connection::open();
    ASSERT_TRUE(x11);
    xcb_connection_t* c = (*x11)->get();
    struct Case {
        std::string resources;
        double scale;
    };
    for (const Case& entry : {Case{"Xft.antialias:\t1\nXft.dpi:\t192\n", 2.0}, Case{"Xft.dpi:\t144\n", 1.5},
                              Case{"Xcursor.size:\t24\n", 1.0}, Case{"NotXft.dpi:\t192\n", 1.0}}) {
        // Replaces the root window's RESOURCE_MANAGER and flushes before a new provider reads it;
        // the property is deleted after the last case.
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, (*x11)->root(), XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 8,
                            static_cast<uint32_t>(entry.resources.size()), entry.resources.data());
        xcb_flush(c);
        X11SourceProvider provider;
        const auto content = provider.content();
        ASSERT_TRUE(content);
        EXPECT_EQ(content->displays.front().scale, entry.scale) << entry.resources;
    }
    xcb_delete_property(c, (*x11)->root(), XCB_ATOM_RESOURCE_MANAGER);
    xcb_flush(c);
}

// windowFrame answers about a single id without a content() listing, follows moves and resizes,
// and returns no value once the window is destroyed.
TEST(X11SourceProviderTest, OneWindowsFrameFollowsItAndIsGoneWithIt) {
    auto window = std::make_unique<TestWindow>(
        TestWindowOptions{QRect(30, 40, 320, 240), 0x202020, "Followed", "LumividTest", 4242u, std::nullopt, true});
    ASSERT_TRUE(window->waitMapped(false));
    X11SourceProvider provider;
    // The window was mapped without a window manager, so its frame is exactly the rect it asked
    // for.
    EXPECT_EQ(provider.windowFrame(window->id()), QRect(30, 40, 320, 240));
    window->moveResize(QRect(200, 100, 400, 300));
    ASSERT_TRUE(test::waitUntil([&] { return window->frame() == QRect(200, 100, 400, 300); }));
    EXPECT_EQ(provider.windowFrame(window->id()), QRect(200, 100, 400, 300));
    const uint32_t id = window->id();
    window.reset();
    EXPECT_FALSE(provider.windowFrame(id).has_value());
}

// Each test of this fixture runs with a window manager that lives as long as the fixture.
class X11SourceProviderManagedTest : public ::testing::Test {
protected:
    test::WindowManager manager_;
};

TEST_F(X11SourceProviderManagedTest, KeepsOnlyNormalLargeEnoughWindowsOfOtherPrograms) {
    ASSERT_TRUE(manager_.running());
    struct Case {
        const char* name;
        TestWindowOptions options;
        bool listed;
    };
    const auto pid = static_cast<uint32_t>(getpid());
    // Among 300 × 200 and larger windows, only those that are normal, have a class and do not
    // belong to this process are listed; 160 wide or 120 tall is too small. A window without a pid
    // is listed with processId 0.
    std::vector<Case> cases = {
        {"normal", {QRect(40, 60, 400, 300), 0x404040, "Notes — draft", "Notes", 4242u, std::nullopt, false}, true},
        {"untyped without pid",
         {QRect(500, 60, 300, 200), 0x404040, "", "Viewer", std::nullopt, std::nullopt, false},
         true},
        {"title in WM_NAME",
         {QRect(500, 300, 300, 200), 0x404040, "Old title", "Legacy", 4242u, std::nullopt, false, true},
         true},
        {"too narrow", {QRect(40, 400, 160, 300), 0x404040, "Narrow", "Narrow", 4242u, std::nullopt, false}, false},
        {"too low", {QRect(300, 400, 300, 120), 0x404040, "Low", "Low", 4242u, std::nullopt, false}, false},
        {"dialog",
         {QRect(700, 400, 300, 200), 0x404040, "Dialog", "Dialogs", 4242u, std::string("_NET_WM_WINDOW_TYPE_DIALOG"),
          false},
         false},
        {"ours", {QRect(900, 60, 300, 200), 0x404040, "Bar", "Lumivid", pid, std::nullopt, false}, false},
        {"no class", {QRect(900, 400, 300, 200), 0x404040, "Nameless", "", 4242u, std::nullopt, false}, false},
    };
    // Windows are made in case order, so windows[i] belongs to cases[i].
    std::vector<std::unique_ptr<TestWindow>> windows;
    for (const Case& c : cases) {
        windows.push_back(std::make_unique<TestWindow>(c.options));
        ASSERT_TRUE(windows.back()->waitMapped(true)) << c.name;
    }
    X11SourceProvider provider;
    const auto content = provider.content();
    ASSERT_TRUE(content);
    for (size_t i = 0; i < cases.size(); ++i) {
        const WindowInfo* listed = findWindow(*content, windows[i]->id());
        EXPECT_EQ(listed != nullptr, cases[i].listed) << cases[i].name;
        if (listed == nullptr) continue;
        EXPECT_EQ(listed->title, cases[i].options.title) << cases[i].name;
        EXPECT_EQ(listed->appName, cases[i].options.appName) << cases[i].name;
        EXPECT_EQ(listed->processId, cases[i].options.processId.value_or(0)) << cases[i].name;
        // The listed frame is the client window's place inside the manager's frame, and its size
        // is the one the case asked for.
        EXPECT_EQ(listed->frame, windows[i]->frame()) << cases[i].name;
        EXPECT_EQ(listed->frame.size(), cases[i].options.rect.size()) << cases[i].name;
        // Asked about alone, a managed window (inside the manager's frame) is where the list has it.
        EXPECT_EQ(provider.windowFrame(windows[i]->id()), listed->frame) << cases[i].name;
    }
    // Front first: the window mapped last is above the one mapped first.
    const WindowInfo* first = findWindow(*content, windows[0]->id());
    const WindowInfo* second = findWindow(*content, windows[1]->id());
    ASSERT_TRUE(first != nullptr && second != nullptr);
    // Pointer differences give list positions: the second window, mapped later, must come before
    // the first.
    EXPECT_LT(second - content->windows.data(), first - content->windows.data());
}

}  // namespace
}  // namespace lumivid

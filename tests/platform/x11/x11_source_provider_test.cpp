#include <algorithm>
#include <cstdlib>

#include <gtest/gtest.h>
#include <unistd.h>

#include <xcb/randr.h>

#include "../edid_blob.h"
#include "platform/common/x11_connection.h"
#include "platform/screen/x11_source_provider.h"
#include "x11_test_support.h"

namespace lumivid {
namespace {

using test::TestWindow;
using test::TestWindowOptions;

const WindowInfo* findWindow(const ShareableContent& content, uint32_t id) {
    const auto found =
        std::find_if(content.windows.begin(), content.windows.end(), [&](const WindowInfo& w) { return w.id == id; });
    return found == content.windows.end() ? nullptr : &*found;
}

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
    const auto publish = [&](const std::vector<uint8_t>& blob) {
        const xcb_void_cookie_t done = blob.empty() ? xcb_randr_delete_output_property_checked(c, output, edid)
                                                    : xcb_randr_change_output_property_checked(
                                                          c, output, edid, XCB_ATOM_INTEGER, 8, XCB_PROP_MODE_REPLACE,
                                                          uint32_t(blob.size()), blob.data());
        xcb_generic_error_t* error = xcb_request_check(c, done);
        EXPECT_EQ(error, nullptr) << "the server refused the EDID";
        std::free(error);
    };
    std::vector<uint8_t> damaged = test::edid("DELL U2720Q\n");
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
    for (const auto& c : cases) {
        publish(c.blob);
        const std::vector<DisplayInfo> displays = queryDisplays(x11);
        ASSERT_EQ(displays.size(), 1u) << c.what;
        EXPECT_EQ(displays[0].name, c.name) << c.what;
        EXPECT_EQ(displays[0].connector, before[0].connector) << c.what;
        EXPECT_FALSE(displays[0].builtIn) << c.what;
    }
}

TEST(X11SourceProviderTest, WithoutWindowManagerTheWindowListIsEmpty) {
    TestWindow window({QRect(10, 10, 400, 300), 0x202020, "Unmanaged", "LumividTest", 4242u, std::nullopt, false});
    ASSERT_TRUE(window.waitMapped(false));
    X11SourceProvider provider;
    const auto content = provider.content();
    ASSERT_TRUE(content);
    EXPECT_TRUE(content->windows.empty());
}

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

TEST(X11SourceProviderTest, OneWindowsFrameFollowsItAndIsGoneWithIt) {
    auto window = std::make_unique<TestWindow>(
        TestWindowOptions{QRect(30, 40, 320, 240), 0x202020, "Followed", "LumividTest", 4242u, std::nullopt, true});
    ASSERT_TRUE(window->waitMapped(false));
    X11SourceProvider provider;
    EXPECT_EQ(provider.windowFrame(window->id()), QRect(30, 40, 320, 240));
    window->moveResize(QRect(200, 100, 400, 300));
    ASSERT_TRUE(test::waitUntil([&] { return window->frame() == QRect(200, 100, 400, 300); }));
    EXPECT_EQ(provider.windowFrame(window->id()), QRect(200, 100, 400, 300));
    const uint32_t id = window->id();
    window.reset();
    EXPECT_FALSE(provider.windowFrame(id).has_value());
}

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
        EXPECT_EQ(listed->frame, windows[i]->frame()) << cases[i].name;
        EXPECT_EQ(listed->frame.size(), cases[i].options.rect.size()) << cases[i].name;
        // Asked about alone, a managed window (inside the manager's frame) is where the list has it.
        EXPECT_EQ(provider.windowFrame(windows[i]->id()), listed->frame) << cases[i].name;
    }
    // Front first: the window mapped last is above the one mapped first.
    const WindowInfo* first = findWindow(*content, windows[0]->id());
    const WindowInfo* second = findWindow(*content, windows[1]->id());
    ASSERT_TRUE(first != nullptr && second != nullptr);
    EXPECT_LT(second - content->windows.data(), first - content->windows.data());
}

}  // namespace
}  // namespace lumivid

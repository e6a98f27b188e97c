#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QImage>
#include <QProcess>
#include <QRect>

#include "platform/common/x11_connection.h"
#include "support/wait_until.h"

namespace lumivid::test {

// The picture test windows show: every pixel tells where it is, so a grab can be checked
// pixel by pixel. Opaque 0xAARRGGBB.
uint32_t patternPixel(int x, int y);

// Whether pixel (x, y) of a window of `size` made with `round` lies inside its shape: the
// ellipse its rectangle holds, judged at the pixel's centre.
bool insideRoundShape(QSize size, int x, int y);

// The whole screen of the test's X server as it is now; empty when it cannot be read.
QImage grabScreen();


// What a test window looks like and how the window manager should see it.
struct TestWindowOptions {
    QRect rect{100, 100, 400, 300};
    std::optional<uint32_t> solid;  // one colour (0xRRGGBB); else patternPixel
    std::string title = "Test window";
    std::string appName = "LumividTest";
    std::optional<uint32_t> processId;  // _NET_WM_PID, when set
    std::optional<std::string> type;    // _NET_WM_WINDOW_TYPE_..., when set
    bool overrideRedirect = false;      // placed exactly, never managed
    bool legacyTitle = false;           // the title in WM_NAME only, as older programs set it
    bool round = false;                 // shaped (X Shape) into the ellipse its rectangle holds
};

// A window of another "program" on its own connection. Its picture is its background, which
// the server paints by itself whenever it is exposed.
class TestWindow {
public:
    explicit TestWindow(const TestWindowOptions& options);
    ~TestWindow();
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    uint32_t id() const { return window_; }
    // Where the client area is on the root window now.
    QRect frame() const;
    void moveResize(const QRect& rect);
    // Shapes the window as TestWindowOptions::round says, or takes its shape away.
    void setRound(bool round);
    // Waits until the window shows (and, with a window manager, is managed).
    bool waitMapped(bool managed);
    void raise();

private:
    void shapeRound(xcb_connection_t* c);

    std::unique_ptr<X11Connection> x11_;
    uint32_t window_ = 0;
    uint32_t pixmap_ = 0;
    QSize size_;  // as made; what setRound() shapes
};

// Openbox on the test's display for the life of the object.
class WindowManager {
public:
    WindowManager();
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    bool running() const { return running_; }

private:
    QProcess process_;
    bool running_ = false;
};

}  // namespace lumivid::test

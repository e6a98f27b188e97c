/*
 * Supports tests that need real windows on an X server: a pixel pattern that can be checked,
 * windows owned by a separate client with chosen properties, a grab of the whole screen, and an
 * Openbox process. TestWindow opens its own connection and paints its pattern into a pixmap that
 * becomes the window's background. It then sets title, class, PID, type and size hints, can shape
 * the window into an ellipse, and maps it. Several calls end with a get-input-focus round trip;
 * the server replies only after it has handled every earlier request on that connection.
 * WindowManager counts as running only once a probe TestWindow appears in the window manager's
 * client list.
 */
#include "x11_test_support.h"

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include <xcb/shape.h>
#include <QCoreApplication>

#include "platform/common/host_clock.h"
#include "platform/screen/x11_source_provider.h"

namespace lumivid::test {

// Red carries x modulo 256 and green carries y modulo 256. Blue encodes which 256-pixel block the
// pixel lies in, so pixels exactly 256 apart still differ. For example, (300, 10) gives red 44,
// green 10 and blue (1 + 0 * 4) * 16 + 8 = 24, which is 0xFF2C0A18. While x and y stay below 1024
// the block index is at most 15, so blue is at most 248.
uint32_t patternPixel(int x, int y) {
    return 0xFF000000u | (static_cast<uint32_t>(x & 0xFF) << 16) | (static_cast<uint32_t>(y & 0xFF) << 8) |
           static_cast<uint32_t>(((x >> 8) + (y >> 8) * 4) * 16 + 8);
}

// Maps the pixel's centre into a unit circle stretched over the rectangle and compares the squared
// distance with 1. For a 400x300 window, pixel (0, 150) gives dx = -0.9975 and dy = 0.0033, a sum
// near 0.995, so it is inside. Pixel (0, 0) sums to about 1.99, so it is outside.
bool insideRoundShape(QSize size, int x, int y) {
    const double radiusX = size.width() / 2.0;
    const double radiusY = size.height() / 2.0;
    const double dx = (x + 0.5 - radiusX) / radiusX;
    const double dy = (y + 0.5 - radiusY) / radiusY;
    return dx * dx + dy * dy <= 1.0;
}

TestWindow::TestWindow(const TestWindowOptions& options) {
    x11_ = std::move(X11Connection::open().value());
    xcb_connection_t* c = x11_->get();
    const xcb_screen_t* screen = x11_->screen();
    window_ = xcb_generate_id(c);
    // X window geometry is 16-bit, so the rectangle's size is narrowed here and its position
    // further down.
    const auto width = static_cast<uint16_t>(options.rect.width());
    const auto height = static_cast<uint16_t>(options.rect.height());

    // Override-redirect is always in the mask, and its value goes in last at the end of the branch
    // below. Its mask bit is higher than both background bits.
    uint32_t mask = XCB_CW_OVERRIDE_REDIRECT;
    std::vector<uint32_t> values;
    if (options.solid) {
        mask |= XCB_CW_BACK_PIXEL;
        values.push_back(*options.solid);
    } else {
        // The server repaints an exposed window from this pixmap by itself, so the test client
        // never has to handle Expose events.
        pixmap_ = xcb_generate_id(c);
        xcb_create_pixmap(c, screen->root_depth, pixmap_, screen->root, width, height);
        const xcb_gcontext_t gc = xcb_generate_id(c);
        xcb_create_gc(c, gc, pixmap_, 0, nullptr);
        // In strips, to stay inside the largest request.
        constexpr int kRows = 32;
        // A 400-wide window sends 400 * 32 * 4 = 51,200 bytes per strip. The last strip of a
        // 300-high window starts at row 288 and carries only 12 rows.
        std::vector<uint32_t> strip(static_cast<size_t>(width) * kRows);
        for (int top = 0; top < height; top += kRows) {
            const int rows = std::min(kRows, height - top);
            for (int y = 0; y < rows; ++y)
                for (int x = 0; x < width; ++x)
                    strip[static_cast<size_t>(y) * width + static_cast<size_t>(x)] = patternPixel(x, top + y);
            // Each pixel is sent as four bytes, so the data length is rows * width * 4.
            xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap_, gc, width, static_cast<uint16_t>(rows), 0,
                          static_cast<int16_t>(top), 0, screen->root_depth, static_cast<uint32_t>(rows) * width * 4,
                          reinterpret_cast<const uint8_t*>(strip.data()));
        }
        // The server handles requests on one connection in order, so freeing the GC after the
        // queued uploads does not cut them short.
        xcb_free_gc(c, gc);
        mask |= XCB_CW_BACK_PIXMAP;
        values.push_back(pixmap_);
    }
    values.push_back(options.overrideRedirect ? 1 : 0);
    // XCB wants the values in the order of their mask bits: back pixmap/pixel, then override.
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window_, screen->root, static_cast<int16_t>(options.rect.x()),
                      static_cast<int16_t>(options.rect.y()), width, height, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, mask, values.data());

    // Looked up for both branches, though only the _NET_WM_NAME branch uses it.
    const xcb_atom_t utf8 = x11_->atom("UTF8_STRING");
    // Only one of the two title properties is written: WM_NAME as STRING when legacyTitle is set,
    // otherwise _NET_WM_NAME as UTF8_STRING.
    if (options.legacyTitle)
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            static_cast<uint32_t>(options.title.size()), options.title.data());
    else
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window_, x11_->atom("_NET_WM_NAME"), utf8, 8,
                            static_cast<uint32_t>(options.title.size()), options.title.data());
    // WM_CLASS holds two NUL-terminated strings, instance then class. The instance is always
    // "lumivid-test" and the class is appName, and the length counts both terminators.
    const std::string wmClass = "lumivid-test" + std::string(1, '\0') + options.appName + std::string(1, '\0');
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        static_cast<uint32_t>(wmClass.size()), wmClass.data());
    // Written as one 32-bit CARDINAL, read straight out of the optional.
    if (options.processId)
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window_, x11_->atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1,
                            &*options.processId);
    if (options.type) {
        // The option holds an atom name, such as one of the _NET_WM_WINDOW_TYPE_... names. It is
        // interned and stored as a one-item ATOM list.
        const xcb_atom_t type = x11_->atom(options.type->c_str());
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window_, x11_->atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1,
                            &type);
    }
    // Ask the window manager to keep the window where and how large it was made.
    struct {
        // Nine named 32-bit words and nine zeroed ones make eighteen, the word count of
        // WM_SIZE_HINTS. Value-initialising the struct zeroes every field not set below.
        uint32_t flags, x, y, width, height, minWidth, minHeight, maxWidth, maxHeight;
        uint32_t rest[9];
    } hints{};
    hints.flags = 1u | 2u | 4u | 8u;  // USPosition, USSize, PPosition, PSize
    hints.x = static_cast<uint32_t>(options.rect.x());
    hints.y = static_cast<uint32_t>(options.rect.y());
    hints.width = width;
    hints.height = height;
    // sizeof(hints) / 4 = 72 / 4 = 18 items of 32 bits.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32,
                        sizeof(hints) / 4, &hints);
    // Must be set before shapeRound() reads it. It keeps the size the window was created with;
    // moveResize() does not change it.
    size_ = options.rect.size();
    // Shaping before mapping means the window is never shown as a full rectangle.
    if (options.round) shapeRound(c);
    // Mapping is only requested here; waitMapped() is what waits for it to take effect.
    xcb_map_window(c, window_);
    xcb_flush(c);
}

TestWindow::~TestWindow() {
    // pixmap_ stays 0 for solid windows, which never create a pixmap.
    xcb_destroy_window(x11_->get(), window_);
    if (pixmap_ != 0) xcb_free_pixmap(x11_->get(), pixmap_);
    xcb_flush(x11_->get());
    // Make sure the server has handled it before the next test looks.
    XcbReply<xcb_get_input_focus_reply_t> sync(
        xcb_get_input_focus_reply(x11_->get(), xcb_get_input_focus(x11_->get()), nullptr));
}

// Gives an empty QRect when the frame cannot be read.
QRect TestWindow::frame() const { return windowFrame(*x11_, window_).value_or(QRect()); }

void TestWindow::moveResize(const QRect& rect) {
    // Values go in mask-bit order: x, y, width, height. size_ is left as it was, so a later
    // setRound() shapes the creation size.
    const uint32_t values[] = {static_cast<uint32_t>(rect.x()), static_cast<uint32_t>(rect.y()),
                               static_cast<uint32_t>(rect.width()), static_cast<uint32_t>(rect.height())};
    xcb_configure_window(x11_->get(), window_,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    xcb_flush(x11_->get());
}

void TestWindow::shapeRound(xcb_connection_t* c) {
    // One run of pixels a row, rows top to bottom: the order the server calls banded.
    std::vector<xcb_rectangle_t> rows;
    // For each row, the left scan stops at the first pixel inside and the right scan at one past
    // the last; rows with no inside pixel add nothing. For row 0 of a 400x300 window, left is 184
    // and right is 216, giving the rectangle {184, 0, 32, 1}.
    for (int y = 0; y < size_.height(); ++y) {
        int left = 0;
        while (left < size_.width() && !insideRoundShape(size_, left, y)) ++left;
        int right = size_.width();
        while (right > left && !insideRoundShape(size_, right - 1, y)) --right;
        if (right > left)
            rows.push_back({static_cast<int16_t>(left), static_cast<int16_t>(y), static_cast<uint16_t>(right - left), 1});
    }
    // SO_SET replaces the whole bounding shape at offset (0, 0). The rows go out sorted by y with
    // one run each, which is what YX-banded ordering requires.
    xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_YX_BANDED, window_, 0, 0,
                         static_cast<uint32_t>(rows.size()), rows.data());
}

void TestWindow::setRound(bool round) {
    xcb_connection_t* c = x11_->get();
    // Setting the bounding mask to XCB_NONE removes the shape, and the window becomes a plain
    // rectangle again.
    if (round)
        shapeRound(c);
    else
        xcb_shape_mask(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, window_, 0, 0, XCB_NONE);
    xcb_flush(c);
    // The round trip makes sure the shape change has been handled before the caller checks the
    // screen.
    XcbReply<xcb_get_input_focus_reply_t> sync(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

void TestWindow::raise() {
    // ABOVE with no sibling given puts the window on top of all its siblings.
    const uint32_t above[] = {XCB_STACK_MODE_ABOVE};
    xcb_configure_window(x11_->get(), window_, XCB_CONFIG_WINDOW_STACK_MODE, above);
    xcb_flush(x11_->get());
}

bool TestWindow::waitMapped(bool managed) {
    // The lambda is the condition waitUntil polls, and the result is waitUntil's.
    return waitUntil([&] {
        // This connection never handles its events, so they are dropped on every poll.
        x11_->discardEvents();
        XcbReply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(x11_->get(), xcb_get_window_attributes(x11_->get(), window_), nullptr));
        // A missing reply counts as not mapped yet. VIEWABLE also requires every ancestor to be
        // mapped, so a reparented window counts only once its frame shows.
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) return false;
        if (!managed) return true;
        // With a window manager, the window counts only once it appears in the root's
        // _NET_CLIENT_LIST_STACKING.
        const std::vector<uint32_t> clients =
            x11_->cardinals(x11_->root(), "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW);
        return std::find(clients.begin(), clients.end(), window_) != clients.end();
    });
}

QImage grabScreen() {
    // Uses a connection of its own and returns an empty image if it cannot open one.
    auto connection = X11Connection::open();
    if (!connection.ok()) return {};
    xcb_connection_t* c = (*connection)->get();
    const xcb_screen_t* screen = (*connection)->screen();
    const int width = screen->width_in_pixels;
    const int height = screen->height_in_pixels;
    // Reads the whole root window at screen size with every plane.
    XcbReply<xcb_get_image_reply_t> reply(xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, 0, width, height, ~0u), nullptr));
    // Requires at least four bytes per pixel; a shorter reply or a failed request gives an empty
    // image.
    if (!reply || xcb_get_image_data_length(reply.get()) < width * height * 4) return {};
    // This QImage constructor only wraps the reply's buffer. copy() gives the result its own
    // pixels before the reply goes out of scope.
    return QImage(xcb_get_image_data(reply.get()), width, height, width * 4, QImage::Format_RGB32).copy();
}

WindowManager::WindowManager() {
    process_.setProgram("openbox");
    // Runs without a session manager.
    process_.setArguments({"--sm-disable"});
    // Nobody reads its messages; they must not wait in a pipe.
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.setStandardErrorFile(QProcess::nullDevice());
    // If the process cannot start, the constructor returns with running_ still false.
    process_.start();
    if (!process_.waitForStarted()) return;
    auto x11 = X11Connection::open();
    if (!x11) return;
    // Openbox first sets its check property on the root. If that never appears, running_ stays
    // false.
    if (!waitUntil(
            [&] { return !(*x11)->cardinals((*x11)->root(), "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW).empty(); }))
        return;
    // Openbox announces itself before it manages windows; a window mapped in between stays
    // unmanaged. Ready means a probe window gets managed.
    for (int attempt = 0; attempt < 10 && !running_; ++attempt) {
        // Each attempt creates a fresh probe window and destroys it at the end of the iteration.
        // There are at most ten attempts, each waiting up to one second.
        TestWindowOptions options;
        options.rect = QRect(0, 0, 200, 200);
        // A solid colour skips the pattern upload. Leaving override-redirect off lets the window
        // manager take the probe.
        options.solid = 0x000000;
        TestWindow probe(options);
        // running_ becomes true only once the probe is listed in _NET_CLIENT_LIST, and that also
        // ends the loop.
        running_ = waitUntil(
            [&] {
                const std::vector<uint32_t> clients =
                    (*x11)->cardinals((*x11)->root(), "_NET_CLIENT_LIST", XCB_ATOM_WINDOW);
                return std::find(clients.begin(), clients.end(), probe.id()) != clients.end();
            },
            std::chrono::seconds(1));
    }
}

WindowManager::~WindowManager() {
    // Asks the process to end and waits up to five seconds. If that fails it kills the process and
    // waits another five.
    process_.terminate();
    if (!process_.waitForFinished(5000)) process_.kill();
    process_.waitForFinished(5000);
    // A window manager that ends leaves its check property behind; the next test must not
    // think one still runs.
    if (auto x11 = X11Connection::open()) {
        // Deletes all three root properties the window manager keeps.
        xcb_delete_property((*x11)->get(), (*x11)->root(), (*x11)->atom("_NET_SUPPORTING_WM_CHECK"));
        xcb_delete_property((*x11)->get(), (*x11)->root(), (*x11)->atom("_NET_CLIENT_LIST_STACKING"));
        xcb_delete_property((*x11)->get(), (*x11)->root(), (*x11)->atom("_NET_CLIENT_LIST"));
        xcb_flush((*x11)->get());
        // The round trip ensures the deletions have taken effect before the next test opens a
        // connection.
        XcbReply<xcb_get_input_focus_reply_t> sync(
            xcb_get_input_focus_reply((*x11)->get(), xcb_get_input_focus((*x11)->get()), nullptr));
    }
}

}  // namespace lumivid::test

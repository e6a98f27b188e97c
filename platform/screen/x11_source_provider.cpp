/*
 * Lists what can be recorded on an X11 server and where each thing lies on the root window.
 * Displays come from RandR's monitors, else its lit outputs, else the whole root screen, and each
 * carries a scale read from Xft.dpi. Windows come from the window manager's stacking list, front
 * first, with title, class, pid, type and visibility. X11SourceProvider runs each query under its
 * mutex on one connection, reopens that connection once it reports an error, and discards queued
 * events afterwards. content() keeps only the windows that isRecordableWindow accepts for this
 * process's pid.
 */
#include "platform/screen/x11_source_provider.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include <xcb/randr.h>

#include "platform/screen/display_names.h"

namespace lumivid {

namespace {

// The output's EDID blob as the driver publishes it; empty when there is none (virtual
// outputs, servers such as Xvfb, or a monitor that did not answer).
std::vector<uint8_t> outputEdid(X11Connection& x11, xcb_randr_output_t output) {
    const xcb_atom_t edid = x11.atom("EDID");
    // Without an EDID atom there is no property to ask any output for.
    if (edid == XCB_NONE) return {};
    xcb_connection_t* c = x11.get();
    // 512 bytes: the base block and three extension blocks, more than the name needs.
    XcbReply<xcb_randr_get_output_property_reply_t> reply(xcb_randr_get_output_property_reply(
        c, xcb_randr_get_output_property(c, output, edid, XCB_ATOM_ANY, 0, 128, false, false), nullptr));
    // Only 8-bit data is taken as EDID bytes; a missing property or another format gives an empty
    // blob.
    if (!reply || reply->format != 8) return {};
    const uint8_t* data = xcb_randr_get_output_property_data(reply.get());
    const int length = xcb_randr_get_output_property_data_length(reply.get());
    // The max keeps a negative length from building a range that runs backwards.
    return std::vector<uint8_t>(data, data + std::max(length, 0));
}

// Xft.dpi in the resource database, as desktops set it for scaled screens.
double screenScale(X11Connection& x11) {
    const std::vector<uint8_t> bytes = x11.property(x11.root(), XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 1 << 20);
    const std::string resources(bytes.begin(), bytes.end());
    const std::string key = "Xft.dpi:";
    size_t at = 0;
    while ((at = resources.find(key, at)) != std::string::npos) {
        // A key counts only at the start of a line, so a longer resource name that ends in
        // "Xft.dpi:" is not matched.
        if (at == 0 || resources[at - 1] == '\n') {
            const double dpi = std::strtod(resources.c_str() + at + key.size(), nullptr);
            // For example, "Xft.dpi: 144" gives 144 / 96 = 1.5. A zero, negative or unparsable
            // value falls through to the next match.
            if (dpi > 0.0) return dpi / 96.0;
        }
        // Searching again from past the key keeps the loop from finding the same place twice.
        at += key.size();
    }
    // With no usable Xft.dpi the screen counts as unscaled.
    return 1.0;
}

// An output lit by a CRTC, as RandR places it on the root window.
struct LitOutput {
    xcb_randr_output_t id = XCB_NONE;
    std::string connector;
    QRect frame;
};

std::vector<LitOutput> litOutputs(X11Connection& x11) {
    std::vector<LitOutput> lit;
    xcb_connection_t* c = x11.get();
    XcbReply<xcb_randr_get_screen_resources_current_reply_t> resources(xcb_randr_get_screen_resources_current_reply(
        c, xcb_randr_get_screen_resources_current(c, x11.root()), nullptr));
    if (!resources) return lit;
    const xcb_randr_output_t* outputs = xcb_randr_get_screen_resources_current_outputs(resources.get());
    const int count = xcb_randr_get_screen_resources_current_outputs_length(resources.get());
    for (int i = 0; i < count; ++i) {
        XcbReply<xcb_randr_get_output_info_reply_t> output(xcb_randr_get_output_info_reply(
            c, xcb_randr_get_output_info(c, outputs[i], resources->config_timestamp), nullptr));
        // Outputs with no CRTC, or reported disconnected, light no part of the screen.
        if (!output || output->crtc == XCB_NONE || output->connection == XCB_RANDR_CONNECTION_DISCONNECTED) continue;
        XcbReply<xcb_randr_get_crtc_info_reply_t> crtc(xcb_randr_get_crtc_info_reply(
            c, xcb_randr_get_crtc_info(c, output->crtc, resources->config_timestamp), nullptr));
        // A CRTC of zero width or height shows nothing, so its output is left out.
        if (!crtc || crtc->width == 0 || crtc->height == 0) continue;
        const auto* name = reinterpret_cast<const char*>(xcb_randr_get_output_info_name(output.get()));
        const int nameLength = xcb_randr_get_output_info_name_length(output.get());
        lit.push_back(LitOutput{outputs[i], std::string(name, static_cast<size_t>(std::max(nameLength, 0))),
                                QRect(crtc->x, crtc->y, crtc->width, crtc->height)});
    }
    return lit;
}

// One whole output as a display: its id, its connector, and its monitor's name and kind.
DisplayInfo outputDisplay(X11Connection& x11, const LitOutput& output, double scale) {
    DisplayInfo display;
    display.id = output.id;
    display.connector = output.connector;
    // The name is empty when the output has no EDID or the EDID yields no name.
    display.name = edidMonitorName(outputEdid(x11, output.id)).value_or(std::string());
    display.builtIn = isBuiltInConnector(display.connector);
    display.frame = output.frame;
    display.scale = scale;
    return display;
}

std::string atomName(X11Connection& x11, xcb_atom_t atom) {
    xcb_connection_t* c = x11.get();
    XcbReply<xcb_get_atom_name_reply_t> reply(xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atom), nullptr));
    if (!reply) return {};
    return std::string(xcb_get_atom_name_name(reply.get()),
                       static_cast<size_t>(std::max(xcb_get_atom_name_name_length(reply.get()), 0)));
}

// RandR's monitors, in the server's order: what the window manager and Qt take for screens. A
// monitor that is one whole output (as every monitor is unless `xrandr --setmonitor` made
// others) is that output, with its id and its EDID's name; one cut from an output, or made of
// several, is known by its own name, which gives it no title of a monitor's (the list numbers
// it). Empty where the server lists none.
std::vector<DisplayInfo> monitorDisplays(X11Connection& x11, const std::vector<LitOutput>& outputs, double scale) {
    std::vector<DisplayInfo> displays;
    xcb_connection_t* c = x11.get();
    XcbReply<xcb_randr_get_monitors_reply_t> monitors(
        xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, x11.root(), 1), nullptr));
    if (!monitors) return displays;
    for (xcb_randr_monitor_info_iterator_t it = xcb_randr_get_monitors_monitors_iterator(monitors.get()); it.rem > 0;
         xcb_randr_monitor_info_next(&it)) {
        const xcb_randr_monitor_info_t* monitor = it.data;
        const QRect frame(monitor->x, monitor->y, monitor->width, monitor->height);
        // Monitors with no area are skipped.
        if (frame.isEmpty()) continue;
        const xcb_randr_output_t* ids = xcb_randr_monitor_info_outputs(monitor);
        const int idCount = xcb_randr_monitor_info_outputs_length(monitor);
        const auto whole = std::find_if(outputs.begin(), outputs.end(), [&](const LitOutput& output) {
            // A monitor matches only when it holds exactly one output and covers that output's
            // whole frame.
            return idCount == 1 && output.id == ids[0] && output.frame == frame;
        });
        if (whole != outputs.end()) {
            displays.push_back(outputDisplay(x11, *whole, scale));
            continue;
        }
        DisplayInfo display;
        // For example, a name atom of 300 gives the id 0x8000012C.
        display.id = kMonitorDisplayIdBit | monitor->name;
        // The monitor's own name stands where an output's connector would be.
        display.connector = atomName(x11, monitor->name);
        display.frame = frame;
        display.scale = scale;
        displays.push_back(std::move(display));
    }
    return displays;
}

}  // namespace

std::vector<DisplayInfo> queryDisplays(X11Connection& x11) {
    const double scale = screenScale(x11);
    std::vector<DisplayInfo> displays;
    if (x11.hasRandr()) {
        const std::vector<LitOutput> outputs = litOutputs(x11);
        // Monitors are asked for only when the connection reports RandR monitor support.
        if (x11.hasRandrMonitors()) displays = monitorDisplays(x11, outputs, scale);
        // A server older than RandR 1.5 has a monitor for each lit output.
        if (displays.empty())
            for (const LitOutput& output : outputs) displays.push_back(outputDisplay(x11, output, scale));
    }
    // Reached without RandR, or when RandR lists nothing usable: the root screen becomes the one
    // display, with the root window's id.
    if (displays.empty()) {
        const xcb_screen_t* screen = x11.screen();
        DisplayInfo whole;
        whole.id = x11.root();
        whole.frame = QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels);
        whole.scale = scale;
        displays.push_back(std::move(whole));
    }
    return displays;
}

std::optional<QRect> windowFrame(X11Connection& x11, xcb_window_t window) {
    xcb_connection_t* c = x11.get();
    // Both requests go out before either reply is awaited, so the two answers cost one round trip.
    const xcb_get_geometry_cookie_t geometryCookie = xcb_get_geometry(c, window);
    const xcb_translate_coordinates_cookie_t placeCookie = xcb_translate_coordinates(c, window, x11.root(), 0, 0);
    XcbReply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, geometryCookie, nullptr));
    XcbReply<xcb_translate_coordinates_reply_t> place(xcb_translate_coordinates_reply(c, placeCookie, nullptr));
    if (!geometry || !place) return std::nullopt;
    // The position is the window's origin translated into root coordinates; the geometry supplies
    // only the size.
    return QRect(place->dst_x, place->dst_y, geometry->width, geometry->height);
}

std::vector<WindowCandidate> queryClientWindows(X11Connection& x11) {
    // Bottom to top; a missing list means no (EWMH) window manager runs.
    std::vector<uint32_t> stack = x11.cardinals(x11.root(), "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW);
    // The stacking list runs bottom to top, so reversing it puts the front window first.
    std::reverse(stack.begin(), stack.end());
    const xcb_atom_t utf8 = x11.atom("UTF8_STRING");
    const xcb_atom_t normalType = x11.atom("_NET_WM_WINDOW_TYPE_NORMAL");
    const xcb_atom_t hidden = x11.atom("_NET_WM_STATE_HIDDEN");
    xcb_connection_t* c = x11.get();

    std::vector<WindowCandidate> windows;
    for (const uint32_t window : stack) {
        XcbReply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
        if (!attributes) continue;  // closed since the list was read
        const std::optional<QRect> frame = windowFrame(x11, window);
        if (!frame) continue;
        WindowCandidate candidate;
        candidate.info.id = window;
        candidate.info.frame = *frame;
        candidate.info.title = x11.text(window, "_NET_WM_NAME", utf8);
        // WM_NAME of any type is the fallback when there is no UTF-8 _NET_WM_NAME.
        if (candidate.info.title.empty()) candidate.info.title = x11.text(window, "WM_NAME", XCB_ATOM_ANY);
        // WM_CLASS holds the instance name, a zero, the class name, a zero.
        const std::string wmClass = x11.text(window, "WM_CLASS", XCB_ATOM_STRING);
        // For example, "xterm\0XTerm\0" gives the app name "XTerm". Without a zero the app name
        // keeps its default.
        const size_t split = wmClass.find('\0');
        if (split != std::string::npos) {
            const std::string className = wmClass.substr(split + 1);
            candidate.info.appName = className.substr(0, className.find('\0'));
        }
        const std::vector<uint32_t> pid = x11.cardinals(window, "_NET_WM_PID", XCB_ATOM_CARDINAL);
        // Only the first cardinal is read as the pid.
        if (!pid.empty()) candidate.info.processId = pid[0];
        const std::vector<uint32_t> types = x11.cardinals(window, "_NET_WM_WINDOW_TYPE", XCB_ATOM_ATOM);
        // A window with no type property counts as normal.
        candidate.normal = types.empty() || std::find(types.begin(), types.end(), normalType) != types.end();
        const std::vector<uint32_t> states = x11.cardinals(window, "_NET_WM_STATE", XCB_ATOM_ATOM);
        // A window is on screen only when it is viewable and its state does not include hidden.
        candidate.onScreen = attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
                             std::find(states.begin(), states.end(), hidden) == states.end();
        windows.push_back(std::move(candidate));
    }
    return windows;
}

Result<X11Connection*> X11SourceProvider::connection() {
    // A connection in error is dropped so that the lines below open a new one.
    if (x11_ && xcb_connection_has_error(x11_->get()) != 0) x11_.reset();
    if (!x11_) {
        auto opened = X11Connection::open();
        // On failure x11_ stays null, so the next call tries to open a connection again.
        if (!opened) return opened.error();
        x11_ = std::move(opened.value());
    }
    return x11_.get();
}

Result<ShareableContent> X11SourceProvider::content() {
    const std::lock_guard lock(mutex_);
    // A failure to open the connection is passed on as the error.
    if (auto opened = connection(); !opened) return opened.error();
    ShareableContent content;
    content.displays = queryDisplays(*x11_);
    // This process's pid lets isRecordableWindow tell its own windows apart.
    const int64_t ownProcess = getpid();
    for (WindowCandidate& candidate : queryClientWindows(*x11_)) {
        if (isRecordableWindow(candidate, ownProcess)) content.windows.push_back(std::move(candidate.info));
    }
    // Events that arrived during the queries are dropped so none are left waiting on the
    // connection for the next call.
    x11_->discardEvents();
    return content;
}

std::optional<QRect> X11SourceProvider::windowFrame(std::uint32_t windowId) {
    const std::lock_guard lock(mutex_);
    auto x11 = connection();
    if (!x11) return std::nullopt;
    // The namespace qualifier calls the free function rather than this member of the same name.
    const std::optional<QRect> frame = lumivid::windowFrame(**x11, windowId);
    (*x11)->discardEvents();
    return frame;
}

}  // namespace lumivid

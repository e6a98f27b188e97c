// The headless desk's mouse: a virtual pointer device (the wlroots virtual-pointer protocol) on
// sway's seat, so the seat has a pointer. Without one sway draws no cursor and tells no client of
// the pointer, and `swaymsg seat - cursor set X Y` or `… cursor press button1` move and click
// nothing anyone sees. It sends nothing itself: the tests move and click through swaymsg.
//
//   lumivid_wayland_pointer
//
// It writes "ready" on standard output once sway has the device, and runs until it is ended.
#include <poll.h>

#include <wayland-client.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

// The protocol's description (wlr-virtual-pointer-unstable-v1.xml, version 1) is not among the
// system's protocol files, and a client needs only its interfaces' tables: written out here, in
// the order of the description, which a version never reorders.
extern const wl_interface kVirtualPointerInterface;

const wl_interface* kNoTypes[] = {nullptr, nullptr, nullptr, nullptr, nullptr};
const wl_interface* kCreateTypes[] = {&wl_seat_interface, &kVirtualPointerInterface};

const wl_message kPointerRequests[] = {
    {"motion", "uff", kNoTypes},   {"motion_absolute", "uuuuu", kNoTypes},
    {"button", "uuu", kNoTypes},   {"axis", "uuf", kNoTypes},
    {"frame", "", kNoTypes},       {"axis_source", "u", kNoTypes},
    {"axis_stop", "uu", kNoTypes}, {"axis_discrete", "uufi", kNoTypes},
    {"destroy", "", kNoTypes},
};
const wl_interface kVirtualPointerInterface = {"zwlr_virtual_pointer_v1", 1, 9, kPointerRequests, 0, nullptr};

const wl_message kManagerRequests[] = {
    {"create_virtual_pointer", "?on", kCreateTypes},
    {"destroy", "", kNoTypes},
};
const wl_interface kManagerInterface = {"zwlr_virtual_pointer_manager_v1", 1, 2, kManagerRequests, 0, nullptr};

constexpr uint32_t kCreateVirtualPointer = 0;
constexpr uint32_t kDestroy = 8;

void destroyPointer(wl_proxy* pointer) {
    wl_proxy_marshal_flags(pointer, kDestroy, nullptr, wl_proxy_get_version(pointer), WL_MARSHAL_FLAG_DESTROY);
}

struct Globals {
    wl_seat* seat = nullptr;
    wl_proxy* manager = nullptr;
};

const wl_registry_listener kRegistryListener = {
    .global =
        [](void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
            auto& globals = *static_cast<Globals*>(data);
            if (std::strcmp(interface, wl_seat_interface.name) == 0 && !globals.seat)
                globals.seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
            else if (std::strcmp(interface, kManagerInterface.name) == 0)
                globals.manager = static_cast<wl_proxy*>(wl_registry_bind(registry, name, &kManagerInterface, 1));
        },
    .global_remove = [](void*, wl_registry*, uint32_t) {},
};

}  // namespace

int main() {
    std::unique_ptr<wl_display, decltype(&wl_display_disconnect)> display(wl_display_connect(nullptr),
                                                                          wl_display_disconnect);
    if (!display) {
        std::fprintf(stderr, "lumivid_wayland_pointer: no Wayland display (WAYLAND_DISPLAY, XDG_RUNTIME_DIR)\n");
        return 1;
    }
    Globals globals;
    std::unique_ptr<wl_registry, decltype(&wl_registry_destroy)> registry(wl_display_get_registry(display.get()),
                                                                          wl_registry_destroy);
    wl_registry_add_listener(registry.get(), &kRegistryListener, &globals);
    wl_display_roundtrip(display.get());
    std::unique_ptr<wl_seat, decltype(&wl_seat_destroy)> seat(globals.seat, wl_seat_destroy);
    std::unique_ptr<wl_proxy, decltype(&wl_proxy_destroy)> manager(globals.manager, wl_proxy_destroy);
    if (!seat || !manager) {
        std::fprintf(stderr, "lumivid_wayland_pointer: the compositor offers no seat or no virtual pointers\n");
        return 1;
    }
    std::unique_ptr<wl_proxy, decltype(&destroyPointer)> pointer(
        wl_proxy_marshal_flags(manager.get(), kCreateVirtualPointer, &kVirtualPointerInterface, 1, 0, seat.get(),
                               nullptr),
        destroyPointer);
    // The compositor has made the device once it answers what came after the request.
    if (!pointer || wl_display_roundtrip(display.get()) < 0) return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    while (wl_display_dispatch(display.get()) >= 0) {
    }
    return 0;
}

// A Wayland client for the tests of the headless desktop: one window whose whole picture is a
// solid colour that changes on a timer, so a recording of the display shows whether it moved
// on, and which change it saw. Each change is written on standard output, once the compositor
// has the commit, as "<index> <RRGGBB> <seconds on CLOCK_MONOTONIC>".
//
//   lumivid_wayland_painter [--interval-ms N] [--title TEXT]
//
// It runs until it is ended by a signal or the compositor closes its window.
#include <poll.h>
#include <sys/mman.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <wayland-client.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "xdg-shell-client-protocol.h"

namespace {

// Far apart in every channel, so a scaled or converted frame still tells them apart; none is
// black, which is what an empty display shows.
constexpr std::array<uint32_t, 8> kPaintColours = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00,
                                                   0xFF00FF, 0x00FFFF, 0xFFFFFF, 0x808080};

// Ties each Wayland object to its own destroy function, so a pointer that goes out of scope
// releases its object; a null pointer is skipped, which leaves an unset member harmless.
template <typename T, void (*Destroy)(T*)>
struct WaylandDeleter {
    void operator()(T* object) const {
        if (object) Destroy(object);
    }
};
template <typename T, void (*Destroy)(T*)>
using WaylandPtr = std::unique_ptr<T, WaylandDeleter<T, Destroy>>;

// Closes the held descriptor on every path out of its scope; -1 means nothing is held.
struct FdCloser {
    int fd = -1;
    ~FdCloser() {
        if (fd >= 0) close(fd);
    }
};

// One picture in shared memory; the compositor holds it from attach until release.
struct ShmBuffer {
    int width = 0;
    int height = 0;
    size_t size = 0;
    // MAP_FAILED marks a buffer that was never mapped, so the destructor unmaps only what mmap
    // returned.
    void* pixels = MAP_FAILED;
    WaylandPtr<wl_buffer, wl_buffer_destroy> buffer;
    // Set when the buffer is attached and cleared by the compositor's release event; freeBuffer
    // never hands out a busy buffer, so a picture the compositor may still read is not
    // overwritten.
    bool busy = false;

    ~ShmBuffer() {
        if (pixels != MAP_FAILED) munmap(pixels, size);
    }
};

// State shared by every listener, through the data pointer each was added with, and by main's
// loop.
struct Painter {
    WaylandPtr<wl_display, wl_display_disconnect> display;
    WaylandPtr<wl_registry, wl_registry_destroy> registry;
    WaylandPtr<wl_compositor, wl_compositor_destroy> compositor;
    WaylandPtr<wl_shm, wl_shm_destroy> shm;
    WaylandPtr<xdg_wm_base, xdg_wm_base_destroy> wmBase;
    WaylandPtr<wl_surface, wl_surface_destroy> surface;
    WaylandPtr<xdg_surface, xdg_surface_destroy> xdgSurface;
    WaylandPtr<xdg_toplevel, xdg_toplevel_destroy> toplevel;
    // Destroyed before the globals above, which a buffer's proxy does not need.
    std::vector<std::unique_ptr<ShmBuffer>> buffers;

    // The size the last toplevel configure asked for; it takes effect only in the xdg_surface
    // configure that closes the sequence, and width and height hold the size in use.
    int pendingWidth = 0;
    int pendingHeight = 0;
    int width = 0;
    int height = 0;
    // Stays false until the first configure; the timer paints nothing before it, since a surface
    // may not get a buffer before it has acknowledged one.
    bool configured = false;
    bool closed = false;
    // Counts timer ticks and picks the colour modulo the eight entries, so index 9 paints 0x00FF00
    // again.
    unsigned index = 0;
    // A repaint at a new size shows the same colour: its line is not written again.
    unsigned told = ~0u;
};

// Same clock the timer runs on; tv_sec 12 with tv_nsec 500000000 gives 12.5.
double monotonicSeconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The compositor is done reading this buffer, so it can be painted again.
const wl_buffer_listener kBufferListener = {
    .release = [](void* data, wl_buffer*) { static_cast<ShmBuffer*>(data)->busy = false; },
};

// Reuses an idle buffer of the current size, or makes a new one; nullptr when memfd_create,
// ftruncate or mmap fails. The protocol keeps a pool's memory alive for the buffers made from it,
// so the pool and the descriptor can go when this function returns.
ShmBuffer* freeBuffer(Painter& painter) {
    for (auto& buffer : painter.buffers)
        if (!buffer->busy && buffer->width == painter.width && buffer->height == painter.height) return buffer.get();
    auto made = std::make_unique<ShmBuffer>();
    made->width = painter.width;
    made->height = painter.height;
    // Four bytes per XRGB8888 pixel: 1280 by 720 gives a stride of 5120 and a size of 3686400
    // bytes.
    const int stride = painter.width * 4;
    made->size = static_cast<size_t>(stride) * static_cast<size_t>(painter.height);
    FdCloser memory{memfd_create("lumivid-wayland-painter", MFD_CLOEXEC)};
    if (memory.fd < 0 || ftruncate(memory.fd, static_cast<off_t>(made->size)) != 0) return nullptr;
    made->pixels = mmap(nullptr, made->size, PROT_READ | PROT_WRITE, MAP_SHARED, memory.fd, 0);
    if (made->pixels == MAP_FAILED) return nullptr;
    WaylandPtr<wl_shm_pool, wl_shm_pool_destroy> pool(
        wl_shm_create_pool(painter.shm.get(), memory.fd, static_cast<int32_t>(made->size)));
    made->buffer.reset(
        wl_shm_pool_create_buffer(pool.get(), 0, painter.width, painter.height, stride, WL_SHM_FORMAT_XRGB8888));
    wl_buffer_add_listener(made->buffer.get(), &kBufferListener, made.get());
    painter.buffers.push_back(std::move(made));
    return painter.buffers.back().get();
}

bool paint(Painter& painter) {
    ShmBuffer* buffer = freeBuffer(painter);
    if (!buffer) return false;
    const uint32_t colour = kPaintColours[painter.index % kPaintColours.size()];
    auto* pixels = static_cast<uint32_t*>(buffer->pixels);
    // The top byte is filled in as opaque alpha, though XRGB8888 ignores it.
    std::fill(pixels, pixels + buffer->size / 4, 0xFF000000u | colour);
    buffer->busy = true;
    wl_surface_attach(painter.surface.get(), buffer->buffer.get(), 0, 0);
    wl_surface_damage_buffer(painter.surface.get(), 0, 0, painter.width, painter.height);
    wl_surface_commit(painter.surface.get());
    // EAGAIN only means the socket is full; the flush in main's loop sends the rest.
    if (wl_display_flush(painter.display.get()) < 0 && errno != EAGAIN) return false;
    // Prints each index once, after the commit is flushed, so a resize repaint of the same index
    // adds no line.
    if (painter.told != painter.index) {
        std::printf("%u %06X %.6f\n", painter.index, colour, monotonicSeconds());
        std::fflush(stdout);
        painter.told = painter.index;
    }
    return true;
}

const xdg_wm_base_listener kWmBaseListener = {
    .ping = [](void*, xdg_wm_base* base, uint32_t serial) { xdg_wm_base_pong(base, serial); },
};

const xdg_surface_listener kXdgSurfaceListener = {
    .configure =
        [](void* data, xdg_surface* surface, uint32_t serial) {
            auto& painter = *static_cast<Painter*>(data);
            xdg_surface_ack_configure(surface, serial);
            // A size of zero leaves it to the client; a tiling compositor gives one at once.
            const int width = painter.pendingWidth > 0 ? painter.pendingWidth : 640;
            const int height = painter.pendingHeight > 0 ? painter.pendingHeight : 480;
            const bool resized = width != painter.width || height != painter.height;
            painter.width = width;
            painter.height = height;
            // Only the first configure or a resize repaints here; the timer drives every other
            // change.
            if (!painter.configured || resized) paint(painter);
            painter.configured = true;
        },
};

// Built member by member: newer protocol versions add events (bounds, capabilities) that this
// client never binds, and so never receives.
xdg_toplevel_listener toplevelListener() {
    xdg_toplevel_listener listener{};
    // Only records the size: the xdg_surface configure that follows acknowledges and applies it.
    listener.configure = [](void* data, xdg_toplevel*, int32_t width, int32_t height, wl_array*) {
        auto& painter = *static_cast<Painter*>(data);
        painter.pendingWidth = width;
        painter.pendingHeight = height;
    };
    // Ends main's loop, after which main returns 0.
    listener.close = [](void* data, xdg_toplevel*) { static_cast<Painter*>(data)->closed = true; };
    return listener;
}

const wl_registry_listener kRegistryListener = {
    .global =
        [](void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
            auto& painter = *static_cast<Painter*>(data);
            const std::string found = interface;
            // Version 4 of wl_compositor gives surfaces wl_surface_damage_buffer, which paint
            // uses.
            if (found == wl_compositor_interface.name && version >= 4)
                painter.compositor.reset(
                    static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 4)));
            else if (found == wl_shm_interface.name)
                painter.shm.reset(static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1)));
            else if (found == xdg_wm_base_interface.name)
                painter.wmBase.reset(
                    static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1)));
        },
    .global_remove = [](void*, wl_registry*, uint32_t) {},
};

}  // namespace

int main(int argc, char** argv) {
    int intervalMs = 100;
    std::string title = "Lumivid painter";
    // Options are read in pairs, so a last option without a value is ignored and an unknown option
    // skips its value; a non-numeric interval reads as 0 and is raised to 1.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--interval-ms")
            intervalMs = std::max(1, std::atoi(argv[i + 1]));
        else if (option == "--title")
            title = argv[i + 1];
    }

    Painter painter;
    // A null name makes libwayland use WAYLAND_DISPLAY inside XDG_RUNTIME_DIR.
    painter.display.reset(wl_display_connect(nullptr));
    if (!painter.display) {
        std::fprintf(stderr, "lumivid_wayland_painter: no Wayland display (WAYLAND_DISPLAY, XDG_RUNTIME_DIR)\n");
        return 1;
    }
    painter.registry.reset(wl_display_get_registry(painter.display.get()));
    wl_registry_add_listener(painter.registry.get(), &kRegistryListener, &painter);
    // One roundtrip delivers every global announcement, so the three binds are done or absent by
    // the check below.
    wl_display_roundtrip(painter.display.get());
    if (!painter.compositor || !painter.shm || !painter.wmBase) {
        std::fprintf(stderr, "lumivid_wayland_painter: the compositor lacks wl_compositor 4, wl_shm or xdg_wm_base\n");
        return 1;
    }
    xdg_wm_base_add_listener(painter.wmBase.get(), &kWmBaseListener, &painter);
    painter.surface.reset(wl_compositor_create_surface(painter.compositor.get()));
    painter.xdgSurface.reset(xdg_wm_base_get_xdg_surface(painter.wmBase.get(), painter.surface.get()));
    xdg_surface_add_listener(painter.xdgSurface.get(), &kXdgSurfaceListener, &painter);
    painter.toplevel.reset(xdg_surface_get_toplevel(painter.xdgSurface.get()));
    static const xdg_toplevel_listener kToplevelListener = toplevelListener();
    xdg_toplevel_add_listener(painter.toplevel.get(), &kToplevelListener, &painter);
    xdg_toplevel_set_title(painter.toplevel.get(), title.c_str());
    xdg_toplevel_set_app_id(painter.toplevel.get(), "lumivid-wayland-painter");
    // A first commit without a buffer asks the compositor for the first configure.
    wl_surface_commit(painter.surface.get());

    FdCloser timer{timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK)};
    itimerspec every{};
    // Splits the interval into whole seconds and nanoseconds: 1500 ms gives 1 s and 500000000 ns.
    every.it_interval.tv_sec = intervalMs / 1000;
    every.it_interval.tv_nsec = static_cast<long>(intervalMs % 1000) * 1000000L;
    // The first tick comes one interval after start; a zero it_value would leave the timer
    // disarmed.
    every.it_value = every.it_interval;
    if (timer.fd < 0 || timerfd_settime(timer.fd, 0, &every, nullptr) != 0) return 1;

    wl_display* display = painter.display.get();
    while (!painter.closed) {
        while (wl_display_prepare_read(display) != 0) wl_display_dispatch_pending(display);
        wl_display_flush(display);
        std::array<pollfd, 2> fds = {pollfd{wl_display_get_fd(display), POLLIN, 0}, pollfd{timer.fd, POLLIN, 0}};
        if (poll(fds.data(), fds.size(), -1) < 0) {
            // A prepared read must be either read or cancelled before the next prepare.
            wl_display_cancel_read(display);
            if (errno == EINTR) continue;
            return 1;
        }
        if (fds[0].revents & POLLIN) {
            if (wl_display_read_events(display) < 0) return 1;
        } else {
            wl_display_cancel_read(display);
        }
        // A broken connection ends the painter with 1.
        if (fds[0].revents & (POLLERR | POLLHUP)) return 1;
        if (wl_display_dispatch_pending(display) < 0) return 1;
        if (fds[1].revents & POLLIN) {
            uint64_t ticks = 0;
            // A read may report several missed ticks at once; each read still advances one colour.
            if (read(timer.fd, &ticks, sizeof ticks) == sizeof ticks && painter.configured) {
                ++painter.index;
                if (!paint(painter)) return 1;
            }
        }
    }
    // Reached only once the compositor has asked to close the window.
    return 0;
}

// Preloaded into the headless desk's xdg-desktop-portal-wlr only (see wayland_desk.cpp), so that
// it casts from shared memory on a desktop without a GPU.
//
// xdg-desktop-portal-wlr 0.7 starts a screen cast only once the compositor has described a frame
// both in shared memory and as a DMA-BUF (the wlroots screen-copy protocol's "buffer" and
// "linux_dmabuf" events). sway drawing with pixman, as it does without a GPU, describes the
// shared-memory frame alone, so every Start fails with "unable to receive a valid format from
// wlr_screencopy". Yet without a GPU the portal has no DMA-BUF device either, offers PipeWire
// shared-memory buffers only, and copies every frame through shared memory: the DMA-BUF
// description is checked for and never used.
//
// This wraps the listener the portal gives each screen-copy frame and, after each shared-memory
// description, hands the portal the same format and size as the DMA-BUF one it waits for.
// Nothing else of its behaviour changes, and nothing of sway's.
#include <dlfcn.h>

#include <wayland-client.h>

#include <atomic>
#include <cstdint>
#include <cstring>

namespace {

// zwlr_screencopy_frame_v1's events at version 3, in the order of the protocol's description
// (wlr-screencopy-unstable-v1.xml), which a version never reorders.
struct FrameListener {
    void (*buffer)(void* data, wl_proxy* frame, uint32_t format, uint32_t width, uint32_t height, uint32_t stride);
    void (*flags)(void* data, wl_proxy* frame, uint32_t flags);
    void (*ready)(void* data, wl_proxy* frame, uint32_t secondsHigh, uint32_t secondsLow, uint32_t nanoseconds);
    void (*failed)(void* data, wl_proxy* frame);
    void (*damage)(void* data, wl_proxy* frame, uint32_t x, uint32_t y, uint32_t width, uint32_t height);
    void (*linuxDmabuf)(void* data, wl_proxy* frame, uint32_t format, uint32_t width, uint32_t height);
    void (*bufferDone)(void* data, wl_proxy* frame);
};

constexpr const char* kFrameInterface = "zwlr_screencopy_frame_v1";

// The portal gives every frame the same listener.
std::atomic<const FrameListener*> gPortalListener{nullptr};

// wl_shm names its two first formats apart from DRM's codes; the others are DRM's.
uint32_t drmFormatOf(uint32_t shmFormat) {
    constexpr auto fourcc = [](char a, char b, char c, char d) {
        return static_cast<uint32_t>(a) | (static_cast<uint32_t>(b) << 8) | (static_cast<uint32_t>(c) << 16) |
               (static_cast<uint32_t>(d) << 24);
    };
    if (shmFormat == WL_SHM_FORMAT_ARGB8888) return fourcc('A', 'R', '2', '4');
    if (shmFormat == WL_SHM_FORMAT_XRGB8888) return fourcc('X', 'R', '2', '4');
    return shmFormat;
}

const FrameListener kWrapper = {
    [](void* data, wl_proxy* frame, uint32_t format, uint32_t width, uint32_t height, uint32_t stride) {
        const FrameListener* portal = gPortalListener.load();
        portal->buffer(data, frame, format, width, height, stride);
        // The compositor offers version 3, whose frames would be described this way too.
        if (wl_proxy_get_version(frame) >= 3 && portal->linuxDmabuf)
            portal->linuxDmabuf(data, frame, drmFormatOf(format), width, height);
    },
    [](void* data, wl_proxy* frame, uint32_t flags) { gPortalListener.load()->flags(data, frame, flags); },
    [](void* data, wl_proxy* frame, uint32_t high, uint32_t low, uint32_t nanoseconds) {
        gPortalListener.load()->ready(data, frame, high, low, nanoseconds);
    },
    [](void* data, wl_proxy* frame) { gPortalListener.load()->failed(data, frame); },
    [](void* data, wl_proxy* frame, uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
        gPortalListener.load()->damage(data, frame, x, y, width, height);
    },
    // Never sent by a compositor without DMA-BUF; the wrapper above stands in for it.
    [](void* data, wl_proxy* frame, uint32_t format, uint32_t width, uint32_t height) {
        gPortalListener.load()->linuxDmabuf(data, frame, format, width, height);
    },
    [](void* data, wl_proxy* frame) { gPortalListener.load()->bufferDone(data, frame); },
};

}  // namespace

extern "C" __attribute__((visibility("default"))) int wl_proxy_add_listener(wl_proxy* proxy,
                                                                            void (**implementation)(void), void* data) {
    using AddListener = int (*)(wl_proxy*, void (**)(void), void*);
    static const auto next = reinterpret_cast<AddListener>(dlsym(RTLD_NEXT, "wl_proxy_add_listener"));
    if (std::strcmp(wl_proxy_get_class(proxy), kFrameInterface) != 0) return next(proxy, implementation, data);
    gPortalListener.store(reinterpret_cast<const FrameListener*>(implementation));
    // libwayland only reads the table; its signature lacks the const.
    return next(proxy, reinterpret_cast<void (**)(void)>(const_cast<FrameListener*>(&kWrapper)), data);
}

/*
 * Connects to one PipeWire node over a descriptor the portal handed out, as an input stream asking
 * for 32-bit RGB, and records in SeenFrames what arrives. The constructor builds the thread loop,
 * context, core, registry and stream in that order and hooks listeners whose callbacks run on
 * PipeWire's thread with the Loop as their data. param_changed records the negotiated format and
 * size. process turns each buffer holding a picture into 0xRRGGBB pixels and a centre colour.
 * global_remove marks when the node leaves. The test's thread reads only through seen() and
 * pixel(), under Loop's mutex, and the destructor tears everything down in reverse under the
 * loop's lock before stopping it.
 */
#include "pipewire_frames.h"

#include <pipewire/pipewire.h>
#include <spa/buffer/type-info.h>
#include <spa/debug/types.h>
#include <spa/param/video/format-utils.h>
#include <spa/param/video/type-info.h>
#include <spa/utils/result.h>
#include <unistd.h>

#include <cstring>

namespace lumivid::test {

namespace {

// A unique_ptr deleter that calls the given destroy function, and skips a null pointer so
// resetting an empty member calls nothing.
template <typename T, void (*Destroy)(T*)>
struct PipeWireDeleter {
    void operator()(T* object) const {
        if (object) Destroy(object);
    }
};
// Each libpipewire object gets its own owning pointer type, so resetting a member frees it with
// the right function.
template <typename T, void (*Destroy)(T*)>
using PipeWirePtr = std::unique_ptr<T, PipeWireDeleter<T, Destroy>>;

// Wraps pw_core_disconnect so it fits the deleter's void(T*) parameter.
void disconnectCore(pw_core* core) { pw_core_disconnect(core); }
// A registry is a proxy, so it is freed through pw_proxy_destroy.
void destroyRegistry(pw_registry* registry) { pw_proxy_destroy(reinterpret_cast<pw_proxy*>(registry)); }

// What the test asks for: 32-bit RGB in any of its orders, at any size. Built step by step:
// the spa builder's convenience macros make C compound literals, which C++ does not have.
const spa_pod* videoFormats(spa_pod_builder& builder) {
    // A frame records where an object or choice begins so that pop can close it. The one choice
    // frame serves the three choices in turn, each popped before the next is pushed.
    spa_pod_frame object{};
    spa_pod_frame choice{};
    // An EnumFormat parameter offers what the stream accepts, rather than fixing one format.
    spa_pod_builder_push_object(&builder, &object, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat);
    // Each prop key is followed by exactly one value, or by one choice.
    spa_pod_builder_prop(&builder, SPA_FORMAT_mediaType, 0);
    spa_pod_builder_id(&builder, SPA_MEDIA_TYPE_video);
    spa_pod_builder_prop(&builder, SPA_FORMAT_mediaSubtype, 0);
    spa_pod_builder_id(&builder, SPA_MEDIA_SUBTYPE_raw);
    spa_pod_builder_prop(&builder, SPA_FORMAT_VIDEO_format, 0);
    // In an Enum choice the first value is the default and the rest are the alternatives.
    spa_pod_builder_push_choice(&builder, &choice, SPA_CHOICE_Enum, 0);
    // The first is the preferred one and counts twice, as an enumeration's default.
    for (const uint32_t format :
         {SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRA, SPA_VIDEO_FORMAT_RGBx,
          SPA_VIDEO_FORMAT_RGBA, SPA_VIDEO_FORMAT_xRGB, SPA_VIDEO_FORMAT_xBGR})
        spa_pod_builder_id(&builder, format);
    spa_pod_builder_pop(&builder, &choice);
    spa_pod_builder_prop(&builder, SPA_FORMAT_VIDEO_size, 0);
    // A Range choice holds default, minimum and maximum, in that order: 1280x720 preferred,
    // anything from 1x1 to 16384x16384 accepted.
    spa_pod_builder_push_choice(&builder, &choice, SPA_CHOICE_Range, 0);
    spa_pod_builder_rectangle(&builder, 1280, 720);
    spa_pod_builder_rectangle(&builder, 1, 1);
    spa_pod_builder_rectangle(&builder, 16384, 16384);
    spa_pod_builder_pop(&builder, &choice);
    spa_pod_builder_prop(&builder, SPA_FORMAT_VIDEO_framerate, 0);
    // The frame rate is likewise 30/1 preferred, from 0/1 up to 1000/1.
    spa_pod_builder_push_choice(&builder, &choice, SPA_CHOICE_Range, 0);
    spa_pod_builder_fraction(&builder, 30, 1);
    spa_pod_builder_fraction(&builder, 0, 1);
    spa_pod_builder_fraction(&builder, 1000, 1);
    spa_pod_builder_pop(&builder, &choice);
    // Closing the object yields the finished pod. It lives in the builder's buffer, so it stays
    // valid only as long as that buffer does.
    return static_cast<const spa_pod*>(spa_pod_builder_pop(&builder, &object));
}

// A pixel as 0xRRGGBB, whatever the order of its bytes.
uint32_t colourAt(const uint8_t* pixels, int stride, int x, int y, uint32_t format) {
    // Four bytes a pixel and `stride` bytes a row. With stride 5120, x 10 and y 2, the pixel
    // starts 2*5120 + 10*4 = 10280 bytes in. The ptrdiff_t casts keep large rows from overflowing
    // int.
    const uint8_t* p = pixels + static_cast<ptrdiff_t>(y) * stride + static_cast<ptrdiff_t>(x) * 4;
    // Packs the three channels, for example r 0x12, g 0x34, b 0x56 giving 0x123456.
    const auto rgb = [](uint8_t r, uint8_t g, uint8_t b) {
        return (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) | b;
    };
    // The name gives the byte order in memory. In BGRx the bytes are B, G, R, x, so red is p[2].
    // In xRGB the padding comes first, so red is p[1].
    switch (format) {
        case SPA_VIDEO_FORMAT_BGRx:
        case SPA_VIDEO_FORMAT_BGRA: return rgb(p[2], p[1], p[0]);
        case SPA_VIDEO_FORMAT_RGBx:
        case SPA_VIDEO_FORMAT_RGBA: return rgb(p[0], p[1], p[2]);
        case SPA_VIDEO_FORMAT_xRGB: return rgb(p[1], p[2], p[3]);
        case SPA_VIDEO_FORMAT_xBGR: return rgb(p[3], p[2], p[1]);
        // Formats outside the six offered come out as 0.
        default: return 0;
    }
}

}  // namespace

// Everything on PipeWire's own thread, behind the thread loop's lock; `seen` also behind `mutex`
// for the test's reads.
struct PipeWireFrames::Loop {
    // Declared in the order they are built. The destructor still resets them explicitly, in its
    // own order and under the loop's lock.
    PipeWirePtr<pw_thread_loop, pw_thread_loop_destroy> thread;
    PipeWirePtr<pw_context, pw_context_destroy> context;
    PipeWirePtr<pw_core, disconnectCore> core;
    PipeWirePtr<pw_registry, destroyRegistry> registry;
    PipeWirePtr<pw_stream, pw_stream_destroy> stream;
    // The hooks must live as long as their listeners do, which they do as members of the heap-held
    // Loop.
    spa_hook coreListener{};
    spa_hook registryListener{};
    spa_hook streamListener{};
    // The node's id: the stream connects to it, and the registry listener compares removals
    // against it. It is set before any listener is added.
    uint32_t node = 0;
    // Written by param_changed and read by process. Both run on PipeWire's thread, so it is kept
    // outside `mutex`.
    uint32_t videoFormat = 0;

    // Mutable so that the const readers seen() and pixel() can lock it.
    mutable std::mutex mutex;
    SeenFrames seen;

    // Keeps only the first error; later ones are dropped so the earliest cause is reported.
    void fail(const std::string& why) {
        std::lock_guard lock(mutex);
        if (seen.error.empty()) seen.error = why;
    }
};

namespace {

// Built once by an immediately called lambda. The struct is zeroed first, so callbacks left unset
// stay null, and `version` tells PipeWire which members exist.
const pw_core_events kCoreEvents = [] {
    pw_core_events events{};
    events.version = PW_VERSION_CORE_EVENTS;
    // Reports an error from any object on the core, named by its id. The message may be null, and
    // `res` is turned into text by spa_strerror.
    events.error = [](void* data, uint32_t id, int, int res, const char* message) {
        static_cast<PipeWireFrames::Loop*>(data)->fail("PipeWire: object " + std::to_string(id) + ": " +
                                                       (message ? message : "") + " (" + spa_strerror(res) + ")");
    };
    return events;
}();

// Only removals are listened for; additions are left null.
const pw_registry_events kRegistryEvents = [] {
    pw_registry_events events{};
    events.version = PW_VERSION_REGISTRY_EVENTS;
    events.global_remove = [](void* data, uint32_t id) {
        auto& loop = *static_cast<PipeWireFrames::Loop*>(data);
        // Other globals leaving are ignored, and node never changes after construction, so it is
        // compared before taking the lock.
        if (id != loop.node) return;
        std::lock_guard lock(loop.mutex);
        loop.seen.nodeGone = true;
    };
    return events;
}();

const pw_stream_events kStreamEvents = [] {
    pw_stream_events events{};
    events.version = PW_VERSION_STREAM_EVENTS;
    // The old state is ignored. `streaming` latches once reached, while `state` always holds the
    // latest name. An error is kept only if none came first, with a fixed text when PipeWire gives
    // none.
    events.state_changed = [](void* data, pw_stream_state, pw_stream_state state, const char* error) {
        auto& loop = *static_cast<PipeWireFrames::Loop*>(data);
        std::lock_guard lock(loop.mutex);
        loop.seen.state = pw_stream_state_as_string(state);
        if (state == PW_STREAM_STATE_STREAMING) loop.seen.streaming = true;
        if (state == PW_STREAM_STATE_ERROR && loop.seen.error.empty()) loop.seen.error = error ? error : "stream error";
    };
    // Only the negotiated Format matters here. A null param means the format was cleared, and a
    // param that fails to parse leaves the previous values in place.
    events.param_changed = [](void* data, uint32_t id, const spa_pod* param) {
        auto& loop = *static_cast<PipeWireFrames::Loop*>(data);
        if (id != SPA_PARAM_Format || !param) return;
        spa_video_info_raw info{};
        if (spa_format_video_raw_parse(param, &info) < 0) return;
        loop.videoFormat = info.format;
        std::lock_guard lock(loop.mutex);
        loop.seen.format = spa_debug_type_find_short_name(spa_type_video_format, info.format);
        loop.seen.width = static_cast<int>(info.size.width);
        loop.seen.height = static_cast<int>(info.size.height);
    };
    // Runs on PipeWire's thread each time a buffer is ready. Dequeue can still come back empty,
    // and then there is nothing to do.
    events.process = [](void* data) {
        auto& loop = *static_cast<PipeWireFrames::Loop*>(data);
        pw_buffer* buffer = pw_stream_dequeue_buffer(loop.stream.get());
        if (!buffer) return;
        const spa_buffer* spa = buffer->buffer;
        // Only the first plane is read, as the packed RGB formats offered carry one.
        const spa_data& plane = spa->datas[0];
        {
            std::lock_guard lock(loop.mutex);
            // The memory type is recorded for every buffer, including those without a picture.
            loop.seen.memory = spa_debug_type_find_short_name(spa_type_data_type, plane.type);
            // A buffer without a picture (the compositor had nothing new) says so by its size.
            if (plane.data && plane.chunk && plane.chunk->size > 0 && loop.seen.width > 0) {
                const auto* pixels = static_cast<const uint8_t*>(plane.data) + plane.chunk->offset;
                const int width = loop.seen.width;
                const int height = loop.seen.height;
                // One entry a pixel, row by row: 1280x720 gives 921600 entries, overwritten on
                // every picture.
                loop.seen.lastPicture.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
                for (int y = 0; y < height; ++y)
                    for (int x = 0; x < width; ++x)
                        loop.seen
                            .lastPicture[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
                            colourAt(pixels, plane.chunk->stride, x, y, loop.videoFormat);
                // The centre is taken by integer halves: at 1280x720 that is pixel (640, 360). One
                // entry is appended per picture, so the list grows for the stream's whole life.
                loop.seen.centreColours.push_back(
                    colourAt(pixels, plane.chunk->stride, width / 2, height / 2, loop.videoFormat));
                ++loop.seen.frames;
            }
        }
        // Every dequeued buffer goes back to the stream, empty ones too, so that the stream can
        // fill it again.
        pw_stream_queue_buffer(loop.stream.get(), buffer);
    };
    return events;
}();

}  // namespace

// pw_init comes before any other libpipewire call and is paired with pw_deinit in the destructor.
// Loop is on the heap, so the pointer the callbacks receive stays fixed.
PipeWireFrames::PipeWireFrames(int remoteFd, uint32_t node) : loop_(std::make_unique<Loop>()) {
    pw_init(nullptr, nullptr);
    Loop& loop = *loop_;
    loop.node = node;
    loop.thread.reset(pw_thread_loop_new("lumivid-test-frames", nullptr));
    // The descriptor is this object's whatever happens, so every early return before the connect
    // closes it here.
    if (!loop.thread) {
        close(remoteFd);
        loop.fail("no PipeWire thread loop");
        return;
    }
    loop.context.reset(pw_context_new(pw_thread_loop_get_loop(loop.thread.get()), nullptr, 0));
    // The loop thread is started before connecting, and a start failure is reported as a missing
    // context.
    if (!loop.context || pw_thread_loop_start(loop.thread.get()) < 0) {
        close(remoteFd);
        loop.fail("no PipeWire context");
        return;
    }
    // From here the loop thread runs, so every call that touches its objects is made holding its
    // lock.
    pw_thread_loop_lock(loop.thread.get());
    // The descriptor passes to the context here. On failure errno explains why.
    loop.core.reset(pw_context_connect_fd(loop.context.get(), remoteFd, nullptr, 0));
    if (!loop.core) {
        pw_thread_loop_unlock(loop.thread.get());
        loop.fail(std::string("cannot connect to the portal's PipeWire remote: ") + std::strerror(errno));
        return;
    }
    // Listeners are added before the stream connects, so no event from the connect itself is
    // missed.
    pw_core_add_listener(loop.core.get(), &loop.coreListener, &kCoreEvents, &loop);
    loop.registry.reset(pw_core_get_registry(loop.core.get(), PW_VERSION_REGISTRY, 0));
    pw_registry_add_listener(loop.registry.get(), &loop.registryListener, &kRegistryEvents, &loop);
    loop.stream.reset(pw_stream_new(loop.core.get(), "lumivid-test-frames",
                                    pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY, "Capture",
                                                      PW_KEY_MEDIA_ROLE, "Screen", nullptr)));
    pw_stream_add_listener(loop.stream.get(), &loop.streamListener, &kStreamEvents, &loop);
    // 1024 bytes on the stack hold the format pod. It is needed only until pw_stream_connect
    // returns.
    uint8_t space[1024];
    spa_pod_builder builder{};
    spa_pod_builder_init(&builder, space, sizeof space);
    const spa_pod* params[] = {videoFormats(builder)};
    // The stream is an input, a consumer. AUTOCONNECT links it to `node` and MAP_BUFFERS maps the
    // memory so process can read it. DONT_RECONNECT keeps it from moving to another node when this
    // one leaves.
    const int connected =
        pw_stream_connect(loop.stream.get(), PW_DIRECTION_INPUT, node,
                          static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS |
                                                       PW_STREAM_FLAG_DONT_RECONNECT),
                          params, 1);
    pw_thread_loop_unlock(loop.thread.get());
    // Reported after unlocking. fail takes only `mutex`, never the loop's lock.
    if (connected < 0) loop.fail(std::string("pw_stream_connect: ") + spa_strerror(connected));
}

PipeWireFrames::~PipeWireFrames() {
    Loop& loop = *loop_;
    // The stream goes while its loop still runs, under the loop's lock, as PipeWire wants: a
    // stopped loop runs what the data thread hands it on that thread, at once, which would be
    // the stream's callbacks racing its destruction.
    if (loop.thread) {
        pw_thread_loop_lock(loop.thread.get());
        // Torn down in reverse of creation: the stream, then the registry, then the core that both
        // hang from.
        loop.stream.reset();
        loop.registry.reset();
        loop.core.reset();
        pw_thread_loop_unlock(loop.thread.get());
        // Stopped only after unlocking, as stopping waits for the loop's thread to finish. After
        // an early return in the constructor the empty members are skipped by their deleters.
        pw_thread_loop_stop(loop.thread.get());
    }
    // The context goes only once its loop has stopped, and the thread loop last, as the context
    // was built on it.
    loop.context.reset();
    loop.thread.reset();
    pw_deinit();
}

// Returns 0 for a point outside the last size or before any picture, the same value as black.
// Otherwise it reads row-major: y 2, x 10 at width 1280 is entry 2570.
uint32_t PipeWireFrames::pixel(int x, int y) const {
    std::lock_guard lock(loop_->mutex);
    const SeenFrames& seen = loop_->seen;
    if (x < 0 || y < 0 || x >= seen.width || y >= seen.height || seen.lastPicture.empty()) return 0;
    return seen.lastPicture[static_cast<size_t>(y) * static_cast<size_t>(seen.width) + static_cast<size_t>(x)];
}

// A copy taken under the lock gives the caller a consistent snapshot while frames keep arriving.
SeenFrames PipeWireFrames::seen() const {
    std::lock_guard lock(loop_->mutex);
    return loop_->seen;
}

}  // namespace lumivid::test

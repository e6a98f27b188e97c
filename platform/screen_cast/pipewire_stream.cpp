#include "platform/screen_cast/pipewire_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>

#include <pipewire/pipewire.h>
#include <spa/buffer/meta.h>
#include <spa/param/buffers.h>
#include <spa/param/video/format-utils.h>
#include <spa/utils/result.h>
#include <unistd.h>

#include "platform/common/host_clock.h"
#include "platform/common/platform_log.h"
#include "platform/screen/frame_buffer_pool.h"
#include "platform/screen/x11_image_buffer.h"
#include "platform/screen_cast/stream_time_map.h"

namespace lumivid {

namespace {

// How long open() waits for PipeWire to list its objects: it answers within milliseconds, unless
// it is gone.
constexpr int64_t kPipeWireListingTimeoutNs = 5'000'000'000;
// The pointer pictures we make room for in the metadata. The picture itself is not read, but a
// compositor sends none at all when it does not fit.
constexpr int kCursorPictureSide = 64;
constexpr int kLargestCursorPictureSide = 1024;

struct ThreadLoopFree {
    void operator()(pw_thread_loop* loop) const { pw_thread_loop_destroy(loop); }
};
struct ContextFree {
    void operator()(pw_context* context) const { pw_context_destroy(context); }
};
struct CoreFree {
    void operator()(pw_core* core) const { pw_core_disconnect(core); }
};
struct RegistryFree {
    void operator()(pw_registry* registry) const { pw_proxy_destroy(reinterpret_cast<pw_proxy*>(registry)); }
};
struct StreamFree {
    void operator()(pw_stream* stream) const { pw_stream_destroy(stream); }
};

// The loop's lock for the life of a scope: PipeWire's objects are touched only under it (or on
// the loop's own thread).
class LoopLock {
public:
    explicit LoopLock(pw_thread_loop* loop) : loop_(loop) { pw_thread_loop_lock(loop_); }
    ~LoopLock() { pw_thread_loop_unlock(loop_); }
    LoopLock(const LoopLock&) = delete;
    LoopLock& operator=(const LoopLock&) = delete;

private:
    pw_thread_loop* loop_;
};

// A descriptor closed unless handed on.
class OwnedFd {
public:
    explicit OwnedFd(int fd) : fd_(fd) {}
    ~OwnedFd() {
        if (fd_ >= 0) ::close(fd_);
    }
    OwnedFd(const OwnedFd&) = delete;
    OwnedFd& operator=(const OwnedFd&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

constexpr size_t cursorMetaBytes(int side) {
    return sizeof(spa_meta_cursor) + sizeof(spa_meta_bitmap) + static_cast<size_t>(side) * static_cast<size_t>(side) * 4;
}

bool redFirst(spa_video_format format) { return format == SPA_VIDEO_FORMAT_RGBx || format == SPA_VIDEO_FORMAT_RGBA; }

bool readable(spa_video_format format) {
    return format == SPA_VIDEO_FORMAT_BGRx || format == SPA_VIDEO_FORMAT_BGRA || redFirst(format);
}

// Rows of 32-bit pixels into packed BGRA rows; RGBx and RGBA have their red and blue swapped.
void copyRows(const uint8_t* source, int sourceStride, uint8_t* target, int width, int height, bool swapRedBlue) {
    const auto rowBytes = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; ++y) {
        const uint8_t* in = source + static_cast<ptrdiff_t>(y) * sourceStride;
        uint8_t* out = target + static_cast<ptrdiff_t>(y) * static_cast<ptrdiff_t>(rowBytes);
        if (!swapRedBlue) {
            std::memcpy(out, in, rowBytes);
            continue;
        }
        for (int x = 0; x < width; ++x) {
            out[4 * x] = in[4 * x + 2];
            out[4 * x + 1] = in[4 * x + 1];
            out[4 * x + 2] = in[4 * x];
            out[4 * x + 3] = in[4 * x + 3];
        }
    }
}

void initialisePipeWire() {
    static std::once_flag once;
    // Kept for the life of the process: pw_deinit while another stream runs would pull the
    // support libraries from under it.
    std::call_once(once, [] { pw_init(nullptr, nullptr); });
}

}  // namespace

struct PipeWireStream::Impl {
    uint32_t nodeId = 0;
    std::optional<QRect> crop;
    Handlers handlers;

    std::unique_ptr<pw_thread_loop, ThreadLoopFree> loop;
    std::unique_ptr<pw_context, ContextFree> context;
    std::unique_ptr<pw_core, CoreFree> core;
    std::unique_ptr<pw_registry, RegistryFree> registry;
    std::unique_ptr<pw_stream, StreamFree> stream;
    spa_hook coreListener{};
    spa_hook registryListener{};
    spa_hook streamListener{};

    // On PipeWire's thread, or under the loop's lock.
    bool opened = false;  // open() returned: an end is told to the error handler from now on
    bool ended = false;
    std::optional<Error> openFailure;
    int listingSeq = -1;
    bool listed = false;
    bool nodeSeen = false;
    spa_video_format format = SPA_VIDEO_FORMAT_UNKNOWN;
    std::shared_ptr<FrameBufferPool> pool;
    StreamTimeMap times;
    std::optional<StreamCursor> cursor;

    mutable std::mutex statsMutex;  // what other threads read: the counts and the size
    PipeWireStreamStats stats;
    QSize size;

    ~Impl() { close(); }
    void close();
    void end(Error error);
    void formatChanged(const spa_pod* param);
    void process();
    double bufferTime(const spa_buffer& buffer, double received);
    void readCursor(const spa_buffer& buffer, double time);
    void readPicture(const spa_buffer& buffer, double time);
    void count(uint64_t PipeWireStreamStats::* counter) {
        const std::lock_guard lock(statsMutex);
        ++(stats.*counter);
    }
};

namespace {

using StreamImpl = PipeWireStream::Impl;

void onPipeWireCoreDone(void* data, uint32_t id, int seq) {
    auto* s = static_cast<StreamImpl*>(data);
    if (id != PW_ID_CORE || seq != s->listingSeq) return;
    s->listed = true;
    pw_thread_loop_signal(s->loop.get(), false);
}

void onPipeWireCoreError(void* data, uint32_t id, int seq, int res, const char* message) {
    auto* s = static_cast<StreamImpl*>(data);
    qCWarning(lcPlatform, "PipeWire error on object %u (seq %d): %s (%s)", id, seq, message ? message : "",
              spa_strerror(res));
    // Errors about the stream's own node come again through its state; a broken connection
    // comes only here.
    if (id == PW_ID_CORE && res == -EPIPE)
        s->end(Error{ErrorDomain::platform, "The screen can’t be reached any more.",
                     std::string("PipeWire connection lost: ") + (message ? message : "")});
}

const pw_core_events kPipeWireCoreEvents = [] {
    pw_core_events events{};
    events.version = PW_VERSION_CORE_EVENTS;
    events.done = onPipeWireCoreDone;
    events.error = onPipeWireCoreError;
    return events;
}();

void onPipeWireGlobal(void* data, uint32_t id, uint32_t, const char* type, uint32_t, const spa_dict*) {
    auto* s = static_cast<StreamImpl*>(data);
    if (id == s->nodeId && std::strcmp(type, PW_TYPE_INTERFACE_Node) == 0) s->nodeSeen = true;
}

void onPipeWireGlobalRemove(void* data, uint32_t id) {
    auto* s = static_cast<StreamImpl*>(data);
    if (id == s->nodeId && s->nodeSeen)
        s->end(Error{ErrorDomain::platform, "The desktop stopped sharing the screen.",
                     "PipeWire node " + std::to_string(id) + " removed"});
}

const pw_registry_events kPipeWireRegistryEvents = [] {
    pw_registry_events events{};
    events.version = PW_VERSION_REGISTRY_EVENTS;
    events.global = onPipeWireGlobal;
    events.global_remove = onPipeWireGlobalRemove;
    return events;
}();

void onPipeWireStreamState(void* data, pw_stream_state old, pw_stream_state state, const char* error) {
    auto* s = static_cast<StreamImpl*>(data);
    qCDebug(lcPlatform, "PipeWire stream: %s -> %s", pw_stream_state_as_string(old), pw_stream_state_as_string(state));
    if (state == PW_STREAM_STATE_ERROR) {
        s->end(Error{ErrorDomain::platform, "The screen recording was stopped by the desktop.",
                     std::string("PipeWire stream error: ") + (error ? error : "")});
    } else if (state == PW_STREAM_STATE_UNCONNECTED) {
        s->end(Error{ErrorDomain::platform, "The screen recording was stopped by the desktop.",
                     "PipeWire stream unconnected"});
    }
}

void onPipeWireStreamParam(void* data, uint32_t id, const spa_pod* param) {
    if (id == SPA_PARAM_Format && param != nullptr) static_cast<StreamImpl*>(data)->formatChanged(param);
}

void onPipeWireStreamProcess(void* data) { static_cast<StreamImpl*>(data)->process(); }

const pw_stream_events kPipeWireStreamEvents = [] {
    pw_stream_events events{};
    events.version = PW_VERSION_STREAM_EVENTS;
    events.state_changed = onPipeWireStreamState;
    events.param_changed = onPipeWireStreamParam;
    events.process = onPipeWireStreamProcess;
    return events;
}();

// What we take: raw video in any size and rate, in the four 32-bit layouts we can read. No
// DMA-BUF modifiers are offered, so the producer gives shared memory.
const spa_pod* enumFormat(spa_pod_builder& builder) {
    const spa_rectangle sizeDefault = SPA_RECTANGLE(1920, 1080);
    const spa_rectangle sizeMin = SPA_RECTANGLE(1, 1);
    const spa_rectangle sizeMax = SPA_RECTANGLE(16384, 16384);
    const spa_fraction rateDefault = SPA_FRACTION(0, 1);
    const spa_fraction rateMin = SPA_FRACTION(0, 1);
    const spa_fraction rateMax = SPA_FRACTION(360, 1);
    return static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &builder, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video),
        SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format,
        SPA_POD_CHOICE_ENUM_Id(5, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRA,
                               SPA_VIDEO_FORMAT_RGBx, SPA_VIDEO_FORMAT_RGBA),
        SPA_FORMAT_VIDEO_size, SPA_POD_CHOICE_RANGE_Rectangle(&sizeDefault, &sizeMin, &sizeMax),
        SPA_FORMAT_VIDEO_framerate, SPA_POD_CHOICE_RANGE_Fraction(&rateDefault, &rateMin, &rateMax)));
}

}  // namespace

void PipeWireStream::Impl::end(Error error) {
    if (ended) return;
    ended = true;
    pw_thread_loop_signal(loop.get(), false);
    if (!opened) {
        openFailure = std::move(error);
        return;
    }
    qCWarning(lcPlatform, "screen stream ended: %s", error.cause.c_str());
    if (handlers.onError) handlers.onError(error);
}

void PipeWireStream::Impl::formatChanged(const spa_pod* param) {
    uint32_t mediaType = 0;
    uint32_t mediaSubtype = 0;
    spa_video_info_raw info{};
    if (spa_format_parse(param, &mediaType, &mediaSubtype) < 0 || mediaType != SPA_MEDIA_TYPE_video ||
        mediaSubtype != SPA_MEDIA_SUBTYPE_raw || spa_format_video_raw_parse(param, &info) < 0) {
        qCWarning(lcPlatform, "PipeWire stream: a format that is not raw video");
        format = SPA_VIDEO_FORMAT_UNKNOWN;
        return;
    }
    format = info.format;
    const QSize agreed(static_cast<int>(info.size.width), static_cast<int>(info.size.height));
    qCInfo(lcPlatform, "PipeWire stream: format %u, %d × %d", static_cast<unsigned>(format), agreed.width(),
           agreed.height());
    // An area wholly outside the stream would give no picture ever: said at once instead.
    if (crop && (*crop & QRect(QPoint(0, 0), agreed)).isEmpty()) {
        end(Error{ErrorDomain::platform, "The area lies outside the display.",
                  "crop outside the stream's " + std::to_string(agreed.width()) + " × " +
                      std::to_string(agreed.height()) + " pixels"});
        return;
    }
    QSize before;
    {
        const std::lock_guard lock(statsMutex);
        before = size;
        size = agreed;
    }
    if (agreed != before || !pool) {
        // Frames a receiver still holds keep their old buffers until they are dropped.
        if (pool) pool->close();
        pool = FrameBufferPool::create();
        const size_t bytes = static_cast<size_t>(agreed.width()) * static_cast<size_t>(agreed.height()) * 4;
        for (size_t i = 0; i < kPoolSize; ++i) {
            std::unique_ptr<X11ImageBuffer> buffer = X11ImageBuffer::create(nullptr, bytes);
            if (!buffer) {
                end(Error{ErrorDomain::platform, "There is not enough memory to record.", "stream buffers"});
                return;
            }
            pool->add(std::move(buffer));
        }
    }

    if (handlers.onFormat) handlers.onFormat(agreed);

    uint8_t storage[1024];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(storage, sizeof(storage));
    const spa_pod* params[4] = {
        static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &builder, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_dataType,
            SPA_POD_CHOICE_FLAGS_Int((1 << SPA_DATA_MemPtr) | (1 << SPA_DATA_MemFd)))),
        static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &builder, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type, SPA_POD_Id(SPA_META_Header),
            SPA_PARAM_META_size, SPA_POD_Int(sizeof(spa_meta_header)))),
        static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &builder, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type, SPA_POD_Id(SPA_META_VideoCrop),
            SPA_PARAM_META_size, SPA_POD_Int(sizeof(spa_meta_region)))),
        static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &builder, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type, SPA_POD_Id(SPA_META_Cursor),
            SPA_PARAM_META_size,
            SPA_POD_CHOICE_RANGE_Int(cursorMetaBytes(kCursorPictureSide), sizeof(spa_meta_cursor),
                                     cursorMetaBytes(kLargestCursorPictureSide)))),
    };
    pw_stream_update_params(stream.get(), params, 4);
}

// Every waiting buffer is taken at once: the pointer of each is told in order, and of their
// pictures only the newest is read. A buffer that carries only metadata (the pointer moved over
// a still desktop) does not hide an older picture.
void PipeWireStream::Impl::process() {
    const double received = hostTimeNow();
    pw_buffer* newest = nullptr;
    double newestTime = 0.0;
    while (pw_buffer* buffer = pw_stream_dequeue_buffer(stream.get())) {
        if (ended) {
            pw_stream_queue_buffer(stream.get(), buffer);
            continue;
        }
        const spa_buffer& b = *buffer->buffer;
        const double time = bufferTime(b, received);
        readCursor(b, time);
        const auto* header = static_cast<const spa_meta_header*>(
            spa_buffer_find_meta_data(&b, SPA_META_Header, sizeof(spa_meta_header)));
        const bool picture = b.n_datas > 0 && b.datas[0].chunk != nullptr && b.datas[0].chunk->size > 0 &&
                             (b.datas[0].chunk->flags & SPA_CHUNK_FLAG_CORRUPTED) == 0 &&
                             (header == nullptr || (header->flags & SPA_META_HEADER_FLAG_CORRUPTED) == 0);
        if (!picture) {
            pw_stream_queue_buffer(stream.get(), buffer);
            continue;
        }
        if (newest != nullptr) {
            pw_stream_queue_buffer(stream.get(), newest);
            count(&PipeWireStreamStats::superseded);
        }
        newest = buffer;
        newestTime = time;
    }
    if (newest == nullptr) return;
    readPicture(*newest->buffer, newestTime);
    pw_stream_queue_buffer(stream.get(), newest);
}

double PipeWireStream::Impl::bufferTime(const spa_buffer& buffer, double received) {
    const auto* header = static_cast<const spa_meta_header*>(
        spa_buffer_find_meta_data(&buffer, SPA_META_Header, sizeof(spa_meta_header)));
    if (header != nullptr && header->pts > 0) return times.toHost(header->pts, received);
    // Without a stamp of its own, the buffer has the graph cycle's time: the driver's
    // CLOCK_MONOTONIC reading when the cycle began.
    pw_time graph{};
    if (pw_stream_get_time_n(stream.get(), &graph, sizeof(graph)) == 0 && graph.now > 0)
        return times.toHost(graph.now, received);
    return received;
}

void PipeWireStream::Impl::readCursor(const spa_buffer& buffer, double time) {
    const spa_meta* meta = spa_buffer_find_meta(&buffer, SPA_META_Cursor);
    if (meta == nullptr || meta->size < sizeof(spa_meta_cursor)) return;
    const auto* told = static_cast<const spa_meta_cursor*>(meta->data);
    if (!spa_meta_cursor_is_valid(told)) return;
    StreamCursor next = cursor.value_or(StreamCursor{});
    next.hostTime = time;
    next.position = QPoint(told->position.x, told->position.y);
    // The hot spot and whether there is a pointer to see come with a pointer picture, sent only
    // when the picture changes; an empty picture means none is shown.
    if (told->bitmap_offset >= sizeof(spa_meta_cursor) &&
        told->bitmap_offset + sizeof(spa_meta_bitmap) <= meta->size) {
        const auto* bitmap = SPA_PTROFF(told, told->bitmap_offset, const spa_meta_bitmap);
        if (spa_meta_bitmap_is_valid(bitmap)) {
            next.visible = bitmap->size.width > 0 && bitmap->size.height > 0;
            next.hotspot = QPoint(told->hotspot.x, told->hotspot.y);
        }
    }
    if (cursor && cursor->samePlace(next)) return;
    cursor = next;
    if (handlers.onCursor) handlers.onCursor(next);
}

void PipeWireStream::Impl::readPicture(const spa_buffer& buffer, double time) {
    QSize agreed;
    {
        const std::lock_guard lock(statsMutex);
        agreed = size;
    }
    const spa_data& data = buffer.datas[0];
    const bool mapped = data.data != nullptr && (data.type == SPA_DATA_MemPtr || data.type == SPA_DATA_MemFd);
    if (!readable(format) || agreed.isEmpty() || !mapped || !pool) {
        count(&PipeWireStreamStats::unreadable);
        return;
    }
    QRect visible(QPoint(0, 0), agreed);
    // A window's picture may be larger than the window (room for its shadow, or a buffer not yet
    // shrunk after a resize): the compositor marks the window's own part.
    const auto* marked = static_cast<const spa_meta_region*>(
        spa_buffer_find_meta_data(&buffer, SPA_META_VideoCrop, sizeof(spa_meta_region)));
    if (marked != nullptr && spa_meta_region_is_valid(marked)) {
        visible &= QRect(marked->region.position.x, marked->region.position.y,
                         static_cast<int>(marked->region.size.width), static_cast<int>(marked->region.size.height));
    }
    if (crop) visible &= *crop;
    const int stride = data.chunk->stride > 0 ? data.chunk->stride : agreed.width() * 4;
    const size_t offset = data.maxsize > 0 ? data.chunk->offset % data.maxsize : 0;
    const size_t lastByte = visible.isEmpty() ? 0
                                              : offset + static_cast<size_t>(visible.bottom()) * static_cast<size_t>(stride) +
                                                    static_cast<size_t>(visible.right() + 1) * 4;
    if (visible.isEmpty() || data.chunk->stride < 0 || lastByte > data.maxsize) {
        count(&PipeWireStreamStats::unreadable);
        return;
    }
    std::shared_ptr<X11ImageBuffer> target = pool->take();
    if (!target) {
        count(&PipeWireStreamStats::withoutBuffer);
        return;
    }
    const auto* first = static_cast<const uint8_t*>(data.data) + offset +
                        static_cast<size_t>(visible.top()) * static_cast<size_t>(stride) +
                        static_cast<size_t>(visible.left()) * 4;
    copyRows(first, stride, target->data(), visible.width(), visible.height(), redFirst(format));

    ScreenFrame frame;
    frame.pixels = target->data();
    // The buffer goes home when the last copy of the frame is dropped.
    frame.owner = std::move(target);
    frame.width = visible.width();
    frame.height = visible.height();
    frame.bytesPerLine = visible.width() * 4;
    frame.hostTime = time;
    frame.madeAt = time;
    {
        const std::lock_guard lock(statsMutex);
        frame.sequence = stats.pictures++;
    }
    if (handlers.onFrame) handlers.onFrame(frame);
}

// Our listeners go first, under the loop's lock, so nothing of ours runs from then on (taking
// the stream down reports its own state change); the stream and the connection then go while
// PipeWire's thread still runs, so the daemon hears of it at once: a node left in the graph
// without its thread would hold up every other node of its driver.
void PipeWireStream::Impl::close() {
    if (!loop) return;
    {
        const LoopLock lock(loop.get());
        if (stream) {
            spa_hook_remove(&streamListener);
            pw_stream_disconnect(stream.get());
            stream.reset();
        }
        if (registry) {
            spa_hook_remove(&registryListener);
            registry.reset();
        }
        if (core) {
            spa_hook_remove(&coreListener);
            core.reset();
        }
    }
    pw_thread_loop_stop(loop.get());
    context.reset();
    loop.reset();
    if (pool) pool->close();
    pool.reset();
}

Result<std::unique_ptr<PipeWireStream>> PipeWireStream::open(int pipeWireFd, uint32_t nodeId,
                                                             std::optional<QRect> crop, Handlers handlers) {
    OwnedFd fd(pipeWireFd);
    initialisePipeWire();
    auto impl = std::make_unique<Impl>();
    impl->nodeId = nodeId;
    impl->crop = crop;
    impl->handlers = std::move(handlers);
    const auto unreachable = [](std::string cause) {
        return Error{ErrorDomain::platform, "The screen can’t be reached.", std::move(cause)};
    };

    impl->loop.reset(pw_thread_loop_new("lumivid-screen", nullptr));
    if (!impl->loop) return unreachable("pw_thread_loop_new failed");
    impl->context.reset(pw_context_new(pw_thread_loop_get_loop(impl->loop.get()), nullptr, 0));
    if (!impl->context) return unreachable(std::string("pw_context_new: ") + std::strerror(errno));
    if (const int started = pw_thread_loop_start(impl->loop.get()); started < 0)
        return unreachable(std::string("pw_thread_loop_start: ") + spa_strerror(started));

    {
        const LoopLock lock(impl->loop.get());
        Impl& s = *impl;
        // PipeWire takes the descriptor over, and closes it when the connection fails too.
        s.core.reset(fd.get() >= 0 ? pw_context_connect_fd(s.context.get(), fd.release(), nullptr, 0)
                                   : pw_context_connect(s.context.get(), nullptr, 0));
        if (!s.core) {
            s.openFailure = unreachable(std::string("PipeWire connection: ") + std::strerror(errno));
        } else {
            pw_core_add_listener(s.core.get(), &s.coreListener, &kPipeWireCoreEvents, &s);
            s.registry.reset(pw_core_get_registry(s.core.get(), PW_VERSION_REGISTRY, 0));
            if (s.registry) pw_registry_add_listener(s.registry.get(), &s.registryListener, &kPipeWireRegistryEvents, &s);
            // The registry lists every object it lets us see before it answers this.
            s.listingSeq = pw_core_sync(s.core.get(), PW_ID_CORE, 0);
            timespec deadline{};
            pw_thread_loop_get_time(s.loop.get(), &deadline, kPipeWireListingTimeoutNs);
            while (!s.listed && !s.ended) {
                if (pw_thread_loop_timed_wait_full(s.loop.get(), &deadline) == -ETIMEDOUT) break;
            }
            if (!s.ended && !s.listed) {
                s.openFailure = unreachable("PipeWire did not answer");
            } else if (!s.ended && !s.nodeSeen) {
                s.openFailure = Error{ErrorDomain::platform, "The shared screen is no longer there.",
                                      "no PipeWire node " + std::to_string(nodeId)};
            }
        }
        if (!s.openFailure) {
            s.stream.reset(pw_stream_new(s.core.get(), "Lumivid screen",
                                         pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY,
                                                           "Capture", PW_KEY_MEDIA_ROLE, "Screen", nullptr)));
            if (!s.stream) {
                s.openFailure = unreachable(std::string("pw_stream_new: ") + std::strerror(errno));
            } else {
                pw_stream_add_listener(s.stream.get(), &s.streamListener, &kPipeWireStreamEvents, &s);
                uint8_t storage[1024];
                spa_pod_builder builder = SPA_POD_BUILDER_INIT(storage, sizeof(storage));
                const spa_pod* params[1] = {enumFormat(builder)};
                // The node is named as the target: the session manager links the two, as it
                // does for the portal's streams.
                const auto flags = static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS |
                                                                PW_STREAM_FLAG_DONT_RECONNECT);
                if (const int connected =
                        pw_stream_connect(s.stream.get(), PW_DIRECTION_INPUT, nodeId, flags, params, 1);
                    connected < 0) {
                    s.openFailure = unreachable(std::string("pw_stream_connect: ") + spa_strerror(connected));
                }
            }
        }
        if (!s.openFailure) s.opened = true;
    }
    if (impl->openFailure) {
        qCWarning(lcPlatform, "screen stream not opened: %s", impl->openFailure->cause.c_str());
        Error failure = *impl->openFailure;
        impl->close();
        return failure;
    }
    return std::unique_ptr<PipeWireStream>(new PipeWireStream(std::move(impl)));
}

PipeWireStream::PipeWireStream(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

PipeWireStream::~PipeWireStream() { stop(); }

void PipeWireStream::stop() {
    if (impl_) impl_->close();
}

QSize PipeWireStream::streamSize() const {
    const std::lock_guard lock(impl_->statsMutex);
    return impl_->size;
}

PipeWireStreamStats PipeWireStream::stats() const {
    const std::lock_guard lock(impl_->statsMutex);
    return impl_->stats;
}

}  // namespace lumivid

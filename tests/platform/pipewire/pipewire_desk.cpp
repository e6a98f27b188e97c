/*
 * Runs a private PipeWire daemon and a test video source for the PipeWire tests. PipeWireDaemon
 * spawns the daemon with a minimal config in the runtime directory and waits until its socket
 * accepts connections; keepPipeWireClientsIn points later clients at that same directory.
 * TestProducer runs its own thread loop, connects an output stream offering one raw video format,
 * and fills buffers with pixels plus header, cursor and crop metadata. It also plays session
 * manager, watching registry nodes and linking itself to any node whose node.target names its own
 * node id. Impl holds the state its callbacks share, read and written under the loop's lock;
 * send() queues a picture and waits until trySend hands it on.
 */
#include "pipewire_desk.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <pipewire/pipewire.h>
#include <spa/buffer/meta.h>
#include <spa/param/buffers.h>
#include <spa/param/video/format-utils.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

// The process environment, passed to posix_spawn so the daemon inherits XDG_RUNTIME_DIR.
extern char** environ;

namespace lumivid::test {

// Must run before the daemon and any client start: the daemon's socket dir comes from
// XDG_RUNTIME_DIR, and the two variables cleared here would otherwise steer clients elsewhere.
void keepPipeWireClientsIn(const std::filesystem::path& runtime) {
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    unsetenv("PIPEWIRE_RUNTIME_DIR");
    unsetenv("PIPEWIRE_REMOTE");
}


namespace {

// How long the desk waits for PipeWire: it answers within milliseconds unless something is broken.
constexpr auto kDeskPatience = std::chrono::seconds(5);
// The same patience in whole seconds, for waitOnLoop's deadline. It must stay equal to
// kDeskPatience.
constexpr int kDeskPatienceSeconds = 5;
// Side of the square pointer picture. The cursor meta size and fill both use it, so they must
// agree.
constexpr int kPointerPictureSide = 16;

// A daemon named pipewire-0 with no D-Bus or mlock, loading only the listed modules. Dummy-Driver
// runs the graph when nothing else drives it; its priority 20000 is what a driving producer's
// 30000 beats.
const char* const kDaemonConfig = R"(context.properties = {
    core.daemon = true
    core.name = pipewire-0
    support.dbus = false
    mem.allow-mlock = false
}
context.spa-libs = {
    support.* = support/libspa-support
}
context.modules = [
    { name = libpipewire-module-protocol-native }
    { name = libpipewire-module-client-node }
    { name = libpipewire-module-access }
    { name = libpipewire-module-link-factory }
    { name = libpipewire-module-spa-node-factory }
]
context.objects = [
    { factory = spa-node-factory
        args = {
            factory.name = support.node.driver
            node.name = Dummy-Driver
            priority.driver = 20000
        }
    }
]
)";

// Falls back to the temp directory when XDG_RUNTIME_DIR is unset.
std::filesystem::path runtimeDir() {
    const char* dir = std::getenv("XDG_RUNTIME_DIR");
    return dir != nullptr ? std::filesystem::path(dir) : std::filesystem::temp_directory_path();
}

// Returns a connected descriptor, which the caller must close, or -1. The zeroed address and the
// copy of at most size−1 bytes keep sun_path NUL-terminated.
int connectTo(const std::filesystem::path& socketPath) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof(address.sun_path) - 1);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// pw_init runs once per process, however many producers are made.
void initialisePipeWireForTests() {
    static std::once_flag once;
    std::call_once(once, [] { pw_init(nullptr, nullptr); });
}

// A value outside the enumerators falls through the switch to BGRx.
spa_video_format spaFormat(ProducedFormat format) {
    switch (format) {
        case ProducedFormat::bgrx: return SPA_VIDEO_FORMAT_BGRx;
        case ProducedFormat::bgra: return SPA_VIDEO_FORMAT_BGRA;
        case ProducedFormat::rgbx: return SPA_VIDEO_FORMAT_RGBx;
        case ProducedFormat::rgba: return SPA_VIDEO_FORMAT_RGBA;
    }
    return SPA_VIDEO_FORMAT_BGRx;
}

// Deleters so that each unique_ptr releases its PipeWire object with the matching destroy or
// disconnect call.
struct ThreadLoopEnd {
    void operator()(pw_thread_loop* loop) const { pw_thread_loop_destroy(loop); }
};
struct ContextEnd {
    void operator()(pw_context* context) const { pw_context_destroy(context); }
};
struct CoreEnd {
    void operator()(pw_core* core) const { pw_core_disconnect(core); }
};
struct ProxyEnd {
    void operator()(pw_proxy* proxy) const { pw_proxy_destroy(proxy); }
};
struct StreamEnd {
    void operator()(pw_stream* stream) const { pw_stream_destroy(stream); }
};

}  // namespace

// A deterministic opaque pixel that tests can recompute from the position. For example, x=1, y=2,
// seed=0 gives r=7, g=10, b=3, which is 0xFF070A03.
uint32_t producedPixel(int x, int y, int seed) {
    const auto r = static_cast<uint32_t>((x * 7 + seed * 31) & 0xFF);
    const auto g = static_cast<uint32_t>((y * 5 + seed * 17) & 0xFF);
    const auto b = static_cast<uint32_t>((x + y + seed * 3) & 0xFF);
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

// Format_RGB32 stores each pixel as the 0xFFRRGGBB word producedPixel returns.
QImage producedPicture(QSize size, int seed) {
    QImage picture(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(picture.scanLine(y));
        for (int x = 0; x < size.width(); ++x) row[x] = producedPixel(x, y, seed);
    }
    return picture;
}

PipeWireDaemon::PipeWireDaemon() {
    const std::filesystem::path dir = runtimeDir();
    // The socket the daemon makes from core.name in the runtime dir, also polled below.
    socket_ = dir / "pipewire-0";
    const std::filesystem::path config = dir / "lumivid-test-pipewire.conf";
    // Rewritten on every start, so each daemon reads the current config.
    std::ofstream(config) << kDaemonConfig;
    const std::string logPath = (dir / "pipewire.log").string();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // stdout and stderr are both appended to pipewire.log in the runtime dir.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    // Through setpriv where there is one, so that the daemon ends with the test program even when
    // a failed test aborts it before the daemon's owner can end it.
    std::vector<std::string> words;
    const std::string setpriv = LUMIVID_TEST_SETPRIV;
    if (!setpriv.empty()) words = {setpriv, "--pdeathsig", "TERM", "--"};
    for (const char* word : {LUMIVID_TEST_PIPEWIRE_DAEMON, "-c"}) words.emplace_back(word);
    words.push_back(config.string());
    std::vector<char*> argv;
    // argv points into `words`, which must stay alive and unchanged until posix_spawn returns.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    // posix_spawn does no PATH search, so argv[0] must be a path.
    const int spawned = posix_spawn(&pid_, argv.front(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // pid_ stays -1 and running_ stays false, so the destructor and kill() do nothing.
    if (spawned != 0) {
        pid_ = -1;
        return;
    }
    // Up once it answers on its socket (a killed daemon may have left the file behind).
    const auto deadline = std::chrono::steady_clock::now() + kDeskPatience;
    // Polls every 2 ms. On timeout running_ stays false, but pid_ is kept so the destructor still
    // ends the daemon.
    while (std::chrono::steady_clock::now() < deadline) {
        const int fd = connectTo(socket_);
        if (fd >= 0) {
            ::close(fd);
            running_ = true;
            return;
        }
        int status = 0;
        // The daemon exited and has been reaped. Clearing pid_ keeps the destructor from
        // signalling a pid that may be reused.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Ends a live daemon with SIGTERM and reaps it.
PipeWireDaemon::~PipeWireDaemon() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
}

// A fresh connection on each call. The caller closes it; it is -1 when the daemon is not
// answering.
int PipeWireDaemon::connect() const { return connectTo(socket_); }

// SIGKILL ends the daemon abruptly, leaving its socket file behind. pid_ is cleared so the
// destructor skips it.
void PipeWireDaemon::kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    running_ = false;
}

struct TestProducer::Impl {
    // A node the producer looks at, to see whether it asks for this one.
    struct WatchedNode {
        // Back pointer, because the node callbacks receive only this struct.
        Impl* producer = nullptr;
        uint32_t id = 0;
        std::unique_ptr<pw_proxy, ProxyEnd> proxy;
        spa_hook listener{};
        // Info events repeat, so this keeps each node linked at most once.
        bool linked = false;
    };
    // A link the producer made, watched until it carries buffers.
    struct MadeLink {
        Impl* producer = nullptr;
        std::unique_ptr<pw_proxy, ProxyEnd> proxy;
        spa_hook listener{};
        // Set on the link's first ACTIVE info, so later infos do not resend.
        bool active = false;
    };

    ProducerOptions options;
    std::unique_ptr<pw_thread_loop, ThreadLoopEnd> loop;
    std::unique_ptr<pw_context, ContextEnd> context;
    std::unique_ptr<pw_core, CoreEnd> core;
    std::unique_ptr<pw_proxy, ProxyEnd> registry;
    std::unique_ptr<pw_stream, StreamEnd> stream;
    spa_hook registryListener{};
    spa_hook streamListener{};
    // Held by unique_ptr so the addresses given to PipeWire as callback data stay fixed while the
    // vectors grow.
    std::vector<std::unique_ptr<WatchedNode>> watched;
    std::vector<std::unique_ptr<MadeLink>> links;

    // Under the loop's lock.
    uint32_t node = SPA_ID_INVALID;
    pw_stream_state state = PW_STREAM_STATE_UNCONNECTED;
    // The buffer waiting for the STREAMING state and a free buffer. A newer send replaces it.
    std::optional<ProducedBuffer> pending;
    // Only buffers with a non-null picture are kept here.
    std::optional<ProducedBuffer> last;  // sent again to each consumer that comes
    // Counts the buffers queued. send() waits for it to grow.
    uint64_t sent = 0;
    uint32_t sequence = 0;

    // Four bytes per pixel plus padding: width 100 with padding 16 gives 416.
    int stride() const { return options.size.width() * 4 + options.stridePadding; }
    void trySend();
    void linkActive(MadeLink& link);
    void fill(spa_buffer& buffer, const ProducedBuffer& produced);
    void linkIfAsked(WatchedNode& watchedNode, const spa_dict* props);
};

namespace {

using ProducerImpl = TestProducer::Impl;

void onProducerNodeInfo(void* data, const pw_node_info* info) {
    auto* watchedNode = static_cast<ProducerImpl::WatchedNode*>(data);
    // Info without properties cannot carry a node.target, so it is ignored.
    if (info->props != nullptr) watchedNode->producer->linkIfAsked(*watchedNode, info->props);
}

void onProducerLinkInfo(void* data, const pw_link_info* info) {
    auto* link = static_cast<ProducerImpl::MadeLink*>(data);
    if (info->state == PW_LINK_STATE_ACTIVE) link->producer->linkActive(*link);
}

// Only the info handler is set. The version tells PipeWire which fields the table has.
const pw_link_events kProducerLinkEvents = [] {
    pw_link_events events{};
    events.version = PW_VERSION_LINK_EVENTS;
    events.info = onProducerLinkInfo;
    return events;
}();

const pw_node_events kProducerNodeEvents = [] {
    pw_node_events events{};
    events.version = PW_VERSION_NODE_EVENTS;
    events.info = onProducerNodeInfo;
    return events;
}();

// Binds every Node global except the producer's own once its id is known, and listens for its
// info, where node.target appears. A failed bind drops the node.
void onProducerGlobal(void* data, uint32_t id, uint32_t, const char* type, uint32_t, const spa_dict*) {
    auto* producer = static_cast<ProducerImpl*>(data);
    if (std::strcmp(type, PW_TYPE_INTERFACE_Node) != 0 || id == producer->node) return;
    auto watchedNode = std::make_unique<ProducerImpl::WatchedNode>();
    watchedNode->producer = producer;
    watchedNode->id = id;
    watchedNode->proxy.reset(static_cast<pw_proxy*>(pw_registry_bind(
        reinterpret_cast<pw_registry*>(producer->registry.get()), id, PW_TYPE_INTERFACE_Node, PW_VERSION_NODE, 0)));
    if (!watchedNode->proxy) return;
    pw_node_add_listener(reinterpret_cast<pw_node*>(watchedNode->proxy.get()), &watchedNode->listener,
                         &kProducerNodeEvents, watchedNode.get());
    producer->watched.push_back(std::move(watchedNode));
}

const pw_registry_events kProducerRegistryEvents = [] {
    pw_registry_events events{};
    events.version = PW_VERSION_REGISTRY_EVENTS;
    events.global = onProducerGlobal;
    return events;
}();

void onProducerState(void* data, pw_stream_state, pw_stream_state state, const char*) {
    auto* producer = static_cast<ProducerImpl*>(data);
    producer->state = state;
    // The node id is read once, at the first PAUSED-or-later state.
    if (state >= PW_STREAM_STATE_PAUSED && producer->node == SPA_ID_INVALID)
        producer->node = pw_stream_get_node_id(producer->stream.get());
    // A consumer that comes gets a picture at once: the one waiting, else the last one sent.
    if (state == PW_STREAM_STATE_STREAMING) {
        // A null `last` leaves nothing pending, so no picture is sent.
        if (!producer->pending) producer->pending = producer->last;
        producer->trySend();
    }
    // Wakes the constructor or send() waiting in waitOnLoop.
    pw_thread_loop_signal(producer->loop.get(), false);
}

// Answers a negotiated Format with buffer needs: 2 to 8 buffers (4 preferred) of one MemFd block
// of stride × height bytes, plus header, cursor and crop metas. Width 100, height 50 and no
// padding give a stride of 400 and 20000 bytes. The cursor meta leaves room for a 16×16 BGRA
// bitmap after its two headers.
void onProducerParam(void* data, uint32_t id, const spa_pod* param) {
    auto* producer = static_cast<ProducerImpl*>(data);
    if (id != SPA_PARAM_Format || param == nullptr) return;
    const int stride = producer->stride();
    const int size = stride * producer->options.size.height();
    uint8_t storage[1024];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(storage, sizeof(storage));
    const spa_pod* params[4] = {
        static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &builder, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_buffers,
            SPA_POD_CHOICE_RANGE_Int(4, 2, 8), SPA_PARAM_BUFFERS_blocks, SPA_POD_Int(1), SPA_PARAM_BUFFERS_size,
            SPA_POD_Int(size), SPA_PARAM_BUFFERS_stride, SPA_POD_Int(stride), SPA_PARAM_BUFFERS_dataType,
            SPA_POD_CHOICE_FLAGS_Int(1 << SPA_DATA_MemFd))),
        static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &builder, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type, SPA_POD_Id(SPA_META_Header),
            SPA_PARAM_META_size, SPA_POD_Int(sizeof(spa_meta_header)))),
        static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &builder, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type, SPA_POD_Id(SPA_META_Cursor),
            SPA_PARAM_META_size,
            SPA_POD_Int(sizeof(spa_meta_cursor) + sizeof(spa_meta_bitmap) +
                        kPointerPictureSide * kPointerPictureSide * 4))),
        static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &builder, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type, SPA_POD_Id(SPA_META_VideoCrop),
            SPA_PARAM_META_size, SPA_POD_Int(sizeof(spa_meta_region)))),
    };
    pw_stream_update_params(producer->stream.get(), params, 4);
}

// A buffer came back: one that waited for it can go.
void onProducerProcess(void* data) { static_cast<ProducerImpl*>(data)->trySend(); }

const pw_stream_events kProducerStreamEvents = [] {
    pw_stream_events events{};
    events.version = PW_VERSION_STREAM_EVENTS;
    events.state_changed = onProducerState;
    events.param_changed = onProducerParam;
    events.process = onProducerProcess;
    return events;
}();

// Waits on the loop (its lock held) until `done` holds; false after the desk's patience.
template <typename Done>
bool waitOnLoop(pw_thread_loop* loop, Done done) {
    timespec deadline{};
    pw_thread_loop_get_time(loop, &deadline, int64_t{kDeskPatienceSeconds} * 1'000'000'000);
    while (!done()) {
        if (pw_thread_loop_timed_wait_full(loop, &deadline) == -ETIMEDOUT) return done();
    }
    return true;
}

}  // namespace

// Into the next free buffer, which the graph's next cycle hands on.
void TestProducer::Impl::trySend() {
    if (!pending || state != PW_STREAM_STATE_STREAMING) return;
    pw_buffer* buffer = pw_stream_dequeue_buffer(stream.get());
    if (buffer == nullptr) return;
    const ProducedBuffer sending = *std::exchange(pending, std::nullopt);
    fill(*buffer->buffer, sending);
    pw_stream_queue_buffer(stream.get(), buffer);
    // An empty buffer does not replace the picture resent to new consumers.
    if (!sending.picture.isNull()) last = sending;
    ++sent;
    // Wakes send(), which waits for `sent` to grow.
    pw_thread_loop_signal(loop.get(), false);
    // A driver runs the graph's cycle itself, as a compositor does when it has a new frame.
    if (options.driver) pw_stream_trigger_process(stream.get());
}

// A null picture gives a zero-size chunk that still carries the metas. Otherwise each pixel is
// written at its stride-spaced row in the negotiated byte order. For 0xFF070A03, BGR formats write
// 03 0A 07 FF and RGB formats write 07 0A 03 FF.
void TestProducer::Impl::fill(spa_buffer& buffer, const ProducedBuffer& produced) {
    spa_data& data = buffer.datas[0];
    if (produced.picture.isNull()) {
        data.chunk->size = 0;
    } else {
        const QImage picture = produced.picture.convertToFormat(QImage::Format_RGB32);
        const bool redFirst = options.format == ProducedFormat::rgbx || options.format == ProducedFormat::rgba;
        auto* out = static_cast<uint8_t*>(data.data);
        for (int y = 0; y < options.size.height(); ++y) {
            const auto* in = reinterpret_cast<const uint32_t*>(picture.constScanLine(y));
            uint8_t* row = out + static_cast<ptrdiff_t>(y) * stride();
            for (int x = 0; x < options.size.width(); ++x) {
                const uint32_t argb = in[x];
                const auto red = static_cast<uint8_t>(argb >> 16);
                const auto blue = static_cast<uint8_t>(argb);
                row[4 * x] = redFirst ? red : blue;
                row[4 * x + 1] = static_cast<uint8_t>(argb >> 8);
                row[4 * x + 2] = redFirst ? blue : red;
                row[4 * x + 3] = static_cast<uint8_t>(argb >> 24);
            }
        }
        data.chunk->offset = 0;
        data.chunk->size = static_cast<uint32_t>(stride() * options.size.height());
        data.chunk->stride = stride();
        data.chunk->flags = SPA_CHUNK_FLAG_NONE;
    }
    if (auto* header = static_cast<spa_meta_header*>(
            spa_buffer_find_meta_data(&buffer, SPA_META_Header, sizeof(spa_meta_header)))) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        // Without a given time, the pts is CLOCK_MONOTONIC now in nanoseconds.
        header->pts = produced.ptsNs.value_or(int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec);
        header->flags = 0;
        // Counts every buffer filled, whether or not it has pixels.
        header->seq = sequence++;
        header->dts_offset = 0;
    }
    // Zeroed, the cursor has id 0 and no position. With a position it gets id 1. A bitmap is
    // written only when cursorShown is set: true gives a 16×16 all-0xFF picture, false gives a 0×0
    // one.
    if (spa_meta* meta = spa_buffer_find_meta(&buffer, SPA_META_Cursor)) {
        auto* cursor = static_cast<spa_meta_cursor*>(meta->data);
        std::memset(cursor, 0, sizeof(spa_meta_cursor));
        if (produced.cursor) {
            cursor->id = 1;
            cursor->position.x = produced.cursor->x();
            cursor->position.y = produced.cursor->y();
            if (produced.cursorShown) {
                cursor->hotspot.x = produced.hotspot.x();
                cursor->hotspot.y = produced.hotspot.y();
                cursor->bitmap_offset = sizeof(spa_meta_cursor);
                auto* bitmap = SPA_PTROFF(cursor, cursor->bitmap_offset, spa_meta_bitmap);
                const uint32_t side = *produced.cursorShown ? kPointerPictureSide : 0;
                bitmap->format = SPA_VIDEO_FORMAT_BGRA;
                bitmap->size.width = side;
                bitmap->size.height = side;
                bitmap->stride = static_cast<int32_t>(side * 4);
                bitmap->offset = sizeof(spa_meta_bitmap);
                std::memset(SPA_PTROFF(bitmap, bitmap->offset, void), 0xFF, static_cast<size_t>(side) * side * 4);
            }
        }
    }
    if (auto* crop = static_cast<spa_meta_region*>(
            spa_buffer_find_meta_data(&buffer, SPA_META_VideoCrop, sizeof(spa_meta_region)))) {
        // No crop gives an all-zero region, since QRect() has zero width and height.
        const QRect rect = produced.videoCrop.value_or(QRect());
        crop->region.position.x = rect.x();
        crop->region.position.y = rect.y();
        crop->region.size.width = static_cast<uint32_t>(rect.width());
        crop->region.size.height = static_cast<uint32_t>(rect.height());
    }
}

// What a session manager does for a stream that names a target: link the two.
void TestProducer::Impl::linkIfAsked(WatchedNode& watchedNode, const spa_dict* props) {
    // Links only once per node, and only when the target string equals this producer's own id in
    // decimal.
    const char* target = spa_dict_lookup(props, "node.target");
    if (watchedNode.linked || target == nullptr || node == SPA_ID_INVALID || std::to_string(node) != target) return;
    const std::string output = std::to_string(node);
    const std::string input = std::to_string(watchedNode.id);
    const spa_dict_item items[] = {
        SPA_DICT_ITEM_INIT(PW_KEY_LINK_OUTPUT_NODE, output.c_str()),
        SPA_DICT_ITEM_INIT(PW_KEY_LINK_INPUT_NODE, input.c_str()),
    };
    const spa_dict linkProps = SPA_DICT_INIT_ARRAY(items);
    auto link = std::make_unique<MadeLink>();
    link->producer = this;
    link->proxy.reset(static_cast<pw_proxy*>(
        pw_core_create_object(core.get(), "link-factory", PW_TYPE_INTERFACE_Link, PW_VERSION_LINK, &linkProps, 0)));
    // A failed create leaves `linked` false, so a later info event can try again.
    if (!link->proxy) return;
    pw_link_add_listener(reinterpret_cast<pw_link*>(link->proxy.get()), &link->listener, &kProducerLinkEvents,
                         link.get());
    links.push_back(std::move(link));
    watchedNode.linked = true;
}

// A consumer that comes while the stream runs gets the last picture at once, as from a compositor
// (one that comes with the stream gets it when the stream starts).
void TestProducer::Impl::linkActive(MadeLink& link) {
    // Only the first ACTIVE report per link resends.
    if (link.active) return;
    link.active = true;
    if (!pending) pending = last;
    trySend();
}

TestProducer::TestProducer(const ProducerOptions& options) : impl_(std::make_unique<Impl>()) {
    initialisePipeWireForTests();
    Impl& s = *impl_;
    s.options = options;
    s.loop.reset(pw_thread_loop_new("test-producer", nullptr));
    s.context.reset(pw_context_new(pw_thread_loop_get_loop(s.loop.get()), nullptr, 0));
    // On failure core stays null, so ready() reports false.
    if (!s.context || pw_thread_loop_start(s.loop.get()) < 0) return;
    // The loop thread is already running, so setup holds its lock against callbacks.
    pw_thread_loop_lock(s.loop.get());
    s.core.reset(pw_context_connect(s.context.get(), nullptr, 0));
    if (s.core) {
        s.registry.reset(reinterpret_cast<pw_proxy*>(pw_core_get_registry(s.core.get(), PW_VERSION_REGISTRY, 0)));
        pw_registry_add_listener(reinterpret_cast<pw_registry*>(s.registry.get()), &s.registryListener,
                                 &kProducerRegistryEvents, &s);
        s.stream.reset(pw_stream_new(s.core.get(), "Test screen",
                                     pw_properties_new(PW_KEY_MEDIA_CLASS, "Video/Source", PW_KEY_NODE_NAME,
                                                       "lumivid-test-screen", nullptr)));
        // Above the dummy driver, so that a driving producer drives the graph it is in.
        if (options.driver) {
            // 30000 outranks the Dummy-Driver's 20000.
            const spa_dict_item driverItems[] = {SPA_DICT_ITEM_INIT(PW_KEY_PRIORITY_DRIVER, "30000")};
            const spa_dict driverProps = SPA_DICT_INIT_ARRAY(driverItems);
            pw_stream_update_properties(s.stream.get(), &driverProps);
        }
        pw_stream_add_listener(s.stream.get(), &s.streamListener, &kProducerStreamEvents, &s);
        uint8_t storage[1024];
        spa_pod_builder builder = SPA_POD_BUILDER_INIT(storage, sizeof(storage));
        const spa_rectangle size =
            SPA_RECTANGLE(static_cast<uint32_t>(options.size.width()), static_cast<uint32_t>(options.size.height()));
        // A 0/1 rate with a 60/1 maximum offers a variable frame rate up to 60.
        const spa_fraction rate = SPA_FRACTION(0, 1);
        const spa_fraction maxRate = SPA_FRACTION(60, 1);
        const spa_pod* params[1] = {static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &builder, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType,
            SPA_POD_Id(SPA_MEDIA_TYPE_video), SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw),
            SPA_FORMAT_VIDEO_format, SPA_POD_Id(spaFormat(options.format)), SPA_FORMAT_VIDEO_size,
            SPA_POD_Rectangle(&size), SPA_FORMAT_VIDEO_framerate, SPA_POD_Fraction(&rate),
            SPA_FORMAT_VIDEO_maxFramerate, SPA_POD_Fraction(&maxRate)))};
        pw_stream_connect(s.stream.get(), PW_DIRECTION_OUTPUT, PW_ID_ANY,
                          static_cast<pw_stream_flags>(PW_STREAM_FLAG_MAP_BUFFERS |
                                                       (options.driver ? PW_STREAM_FLAG_DRIVER : 0)),
                          params, 1);
        // The wait's result is not used here; ready() reports whether the node came up.
        waitOnLoop(s.loop.get(), [&s] { return s.node != SPA_ID_INVALID || s.state == PW_STREAM_STATE_ERROR; });
    }
    pw_thread_loop_unlock(s.loop.get());
}

// The loop stops first so no callback runs during teardown. Hooks are removed before their proxies
// go, and the stream, core, context and loop are released in that order.
TestProducer::~TestProducer() {
    Impl& s = *impl_;
    if (s.loop) pw_thread_loop_stop(s.loop.get());
    for (auto& watchedNode : s.watched) spa_hook_remove(&watchedNode->listener);
    s.watched.clear();
    for (auto& link : s.links) spa_hook_remove(&link->listener);
    s.links.clear();
    if (s.stream) {
        spa_hook_remove(&s.streamListener);
        s.stream.reset();
    }
    if (s.registry) {
        spa_hook_remove(&s.registryListener);
        s.registry.reset();
    }
    s.core.reset();
    s.context.reset();
    s.loop.reset();
}

bool TestProducer::ready() const {
    if (!impl_->core) return false;
    pw_thread_loop_lock(impl_->loop.get());
    const bool up = impl_->node != SPA_ID_INVALID && impl_->state != PW_STREAM_STATE_ERROR;
    pw_thread_loop_unlock(impl_->loop.get());
    return up;
}

// SPA_ID_INVALID until the stream has reached PAUSED.
uint32_t TestProducer::nodeId() const {
    pw_thread_loop_lock(impl_->loop.get());
    const uint32_t node = impl_->node;
    pw_thread_loop_unlock(impl_->loop.get());
    return node;
}

bool TestProducer::send(const ProducedBuffer& buffer) {
    Impl& s = *impl_;
    pw_thread_loop_lock(s.loop.get());
    s.pending = buffer;
    const uint64_t before = s.sent;
    s.trySend();
    // Not streaming returns true without waiting; the buffer stays pending until streaming starts.
    // Otherwise the result is false if nothing is queued within the patience.
    const bool sent = s.state != PW_STREAM_STATE_STREAMING ||
                      waitOnLoop(s.loop.get(), [&s, before] { return s.sent > before; });
    pw_thread_loop_unlock(s.loop.get());
    return sent;
}

void TestProducer::disconnect() {
    Impl& s = *impl_;
    pw_thread_loop_lock(s.loop.get());
    // Only disconnects. The stream object itself is destroyed with the producer.
    if (s.stream) pw_stream_disconnect(s.stream.get());
    pw_thread_loop_unlock(s.loop.get());
}

}  // namespace lumivid::test

#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>

#include <sys/types.h>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace lumivid::test {

// Points every PipeWire client of this program, the code under test and the tests' own producer
// alike, at daemons started in `runtime` (XDG_RUNTIME_DIR), so programs run side by side never
// meet, nor meet the user's PipeWire. Call from main(), before any thread starts.
void keepPipeWireClientsIn(const std::filesystem::path& runtime);

// A PipeWire daemon of the test's own, with the least configuration that carries a video stream
// from one client to another: the native protocol, client nodes, access, the link factory and a
// dummy driver whose timer runs the graph's cycles. No session manager: TestProducer links what
// asks for it. It listens in XDG_RUNTIME_DIR, which the
// test program points at a folder of its own before any test runs, so the default remote of
// every client of the program is this daemon.
class PipeWireDaemon {
public:
    PipeWireDaemon();
    ~PipeWireDaemon();
    PipeWireDaemon(const PipeWireDaemon&) = delete;
    PipeWireDaemon& operator=(const PipeWireDaemon&) = delete;

    // Whether it answers on its socket.
    bool running() const { return running_; }
    // A new connection to it, as the desktop's portal hands one out; -1 when it cannot be made.
    int connect() const;
    // Ends the daemon now, as a crash or a logout would.
    void kill();

private:
    std::filesystem::path socket_;
    pid_t pid_ = -1;
    bool running_ = false;
};

enum class ProducedFormat { bgrx, bgra, rgbx, rgba };

// One buffer the producer sends: a picture, or only metadata when the picture is null. Made by
// chaining: ProducedBuffer::showing(picture).pointerAt({3, 4}).croppedTo(rect).
struct ProducedBuffer {
    QImage picture;                   // the stream's size, any 32-bit format
    std::optional<int64_t> ptsNs;     // the header's time; none: CLOCK_MONOTONIC now
    std::optional<QPoint> cursor;     // the pointer's position, in the stream's pixels
    QPoint hotspot;                   // told with a pointer picture only
    std::optional<bool> cursorShown;  // a pointer picture: 16 × 16, or empty to hide the pointer
    std::optional<QRect> videoCrop;   // the part of the picture that is the window

    static ProducedBuffer showing(QImage picture) {
        ProducedBuffer buffer;
        buffer.picture = std::move(picture);
        return buffer;
    }
    // A buffer with no picture: the pointer moved over a still screen.
    static ProducedBuffer metadataOnly() { return {}; }
    ProducedBuffer stamped(int64_t ns) const {
        ProducedBuffer buffer = *this;
        buffer.ptsNs = ns;
        return buffer;
    }
    ProducedBuffer pointerAt(QPoint position) const {
        ProducedBuffer buffer = *this;
        buffer.cursor = position;
        return buffer;
    }
    ProducedBuffer pointerPicture(QPoint hotspotIn, bool shown) const {
        ProducedBuffer buffer = *this;
        buffer.hotspot = hotspotIn;
        buffer.cursorShown = shown;
        return buffer;
    }
    ProducedBuffer croppedTo(std::optional<QRect> crop) const {
        ProducedBuffer buffer = *this;
        buffer.videoCrop = crop;
        return buffer;
    }
};

struct ProducerOptions {
    QSize size{64, 48};
    ProducedFormat format = ProducedFormat::bgrx;
    int stridePadding = 0;  // bytes past each row
    bool driver = false;    // runs the graph's cycles itself, else the daemon's dummy driver does
};

// A screen as a compositor shares it: an output stream of raw video with header, pointer and crop
// metadata, made with PipeWire's own producer API on a thread loop of its own, sending a buffer
// only when told to (the graph's next cycle carries it). It also plays the session manager's one
// part these tests need: an input stream that names this node as its target is linked to it.
class TestProducer {
public:
    explicit TestProducer(const ProducerOptions& options = {});
    ~TestProducer();
    TestProducer(const TestProducer&) = delete;
    TestProducer& operator=(const TestProducer&) = delete;

    // Whether the stream is up and has its node.
    bool ready() const;
    uint32_t nodeId() const;
    // Sends one buffer and waits until it is on its way. Before a consumer is linked it is kept
    // and sent as soon as one is; a consumer that comes later gets the last picture sent: a
    // compositor sends a picture as soon as a stream starts.
    // False when it could not be sent in time.
    bool send(const ProducedBuffer& buffer);
    // Ends the stream: its node goes away, as when the user stops sharing.
    void disconnect();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// A picture in which every pixel tells where it is, offset by `seed` so that pictures differ:
// opaque 0xAARRGGBB.
uint32_t producedPixel(int x, int y, int seed);
QImage producedPicture(QSize size, int seed);

}  // namespace lumivid::test

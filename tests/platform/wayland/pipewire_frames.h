#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace lumivid::test {

// What a PipeWire video stream has delivered so far.
struct SeenFrames {
    int frames = 0;      // buffers that held a picture
    std::string format;  // the negotiated pixel format, by its SPA name ("BGRx"…)
    int width = 0;
    int height = 0;
    std::string memory;                   // how the pictures came: "MemFd", "MemPtr" or "DmaBuf"
    std::vector<uint32_t> centreColours;  // 0xRRGGBB at the picture's centre, one a frame
    std::vector<uint32_t> lastPicture;    // the last frame, 0xRRGGBB a pixel, row by row
    bool streaming = false;               // the stream reached the streaming state
    bool nodeGone = false;                // the node it reads from left the graph
    std::string state;                    // the stream's state now, by PipeWire's name
    std::string error;
};

// A reader of one PipeWire node, as a screen-capturing application connects to it: over the
// remote the portal handed out, to the node it named, asking for 32-bit RGB pictures in shared
// memory. The test's own few lines of libpipewire, kept apart from the product's code so the
// desk is proved on its own.
class PipeWireFrames {
public:
    // Takes `remoteFd` (the portal's OpenPipeWireRemote answer) whatever happens.
    PipeWireFrames(int remoteFd, uint32_t node);
    ~PipeWireFrames();
    PipeWireFrames(const PipeWireFrames&) = delete;
    PipeWireFrames& operator=(const PipeWireFrames&) = delete;

    SeenFrames seen() const;
    // The last frame's pixel, 0xRRGGBB; 0 when there is none.
    uint32_t pixel(int x, int y) const;

    struct Loop;

private:
    std::unique_ptr<Loop> loop_;
};

}  // namespace lumivid::test

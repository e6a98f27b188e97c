#pragma once

#include <cstddef>
#include <memory>

#include <QImage>
#include <QSize>

namespace lumivid {

// Pictures whose memory comes back for reuse when the last QImage holding one is dropped, on
// whichever thread that happens, so steady decoding allocates nothing per frame. The memory is
// handed back through a lock of ours: the next frame written into it is ordered after every read
// of the last one. Asking the QImage whether it is still shared would not give that order (its
// count is read without one), which the thread sanitizer rightly reports as a race.
class RecycledPictures {
public:
    // Keeps at most `capacity` unused pictures; more would only hold memory.
    explicit RecycledPictures(std::size_t capacity);
    ~RecycledPictures();
    RecycledPictures(const RecycledPictures&) = delete;
    RecycledPictures& operator=(const RecycledPictures&) = delete;

    // A Format_ARGB32_Premultiplied picture of `size` that nobody else holds, its pixels
    // undefined; null when there is no memory for it.
    QImage take(QSize size);

    // The unused pictures, shared with the pictures out on loan. Opaque outside the .cpp.
    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
};

}  // namespace lumivid

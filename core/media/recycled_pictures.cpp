/*
 * Hands out premultiplied ARGB pictures whose memory comes from a pool of unused buffers. take()
 * reuses a buffer of exactly the asked size, or allocates one. It wraps the buffer in a QImage
 * whose clean-up function puts the buffer back in the pool under the pool's lock. Each loan holds
 * the Shared pool, so buffers can come back after the RecycledPictures that lent them is gone.
 */
#include "core/media/recycled_pictures.h"

#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

namespace lumivid {

namespace {

constexpr int kBytesPerPixel = 4;

struct Buffer {
    std::unique_ptr<std::uint8_t[]> data;
    QSize size;
};

}  // namespace

// Outlives the owner while pictures are still held: their hand-back needs somewhere to go.
struct RecycledPictures::Shared {
    std::mutex lock;
    std::vector<Buffer> unused;
    std::size_t capacity = 0;
};

namespace {

// What a picture's clean-up needs: the memory, and where to give it back.
struct Loan {
    std::shared_ptr<RecycledPictures::Shared> home;
    Buffer buffer;
};

}  // namespace

RecycledPictures::RecycledPictures(std::size_t capacity) : shared_(std::make_shared<Shared>()) {
    shared_->capacity = capacity;
}

RecycledPictures::~RecycledPictures() = default;

QImage RecycledPictures::take(QSize size) {
    if (size.isEmpty()) return {};
    Buffer buffer;
    {
        const std::lock_guard<std::mutex> guard(shared_->lock);
        auto& unused = shared_->unused;
        // Only an exact size match is reused, and the first one found is taken.
        for (auto it = unused.begin(); it != unused.end(); ++it) {
            if (it->size != size) continue;
            buffer = std::move(*it);
            unused.erase(it);
            break;
        }
    }
    if (!buffer.data) {
        // Computed in size_t, so 3840 x 2160 x 4 = 33,177,600 bytes never passes through int.
        const auto bytes =
            static_cast<std::size_t>(size.width()) * static_cast<std::size_t>(size.height()) * kBytesPerPixel;
        buffer.data.reset(new (std::nothrow) std::uint8_t[bytes]);
        if (!buffer.data) return {};
        buffer.size = size;
    }
    std::uint8_t* pixels = buffer.data.get();
    auto* loan = new Loan{shared_, std::move(buffer)};
    const auto giveBack = [](void* info) {
        std::unique_ptr<Loan> returned(static_cast<Loan*>(info));
        auto& home = *returned->home;
        const std::lock_guard<std::mutex> guard(home.lock);
        // When the pool already holds `capacity` buffers, this buffer is freed as the Loan dies. A
        // capacity of zero keeps none.
        if (home.unused.size() < home.capacity) home.unused.push_back(std::move(returned->buffer));
    };
    return QImage(pixels, size.width(), size.height(), static_cast<qsizetype>(size.width()) * kBytesPerPixel,
                  QImage::Format_ARGB32_Premultiplied, giveBack, loan);
}

}  // namespace lumivid

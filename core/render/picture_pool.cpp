#include "core/render/picture_pool.h"

#include <utility>

namespace lumivid {

// What a pooled picture carries to its cleanup: its memory and the pool it returns to.
struct PicturePool::Held {
    std::weak_ptr<PicturePool> pool;
    std::unique_ptr<unsigned char[]> bytes;
    std::size_t size = 0;
};

std::shared_ptr<PicturePool> PicturePool::create(std::size_t idleBudgetBytes) {
    return std::shared_ptr<PicturePool>(new PicturePool(idleBudgetBytes));
}

QImage PicturePool::image(QSize size) {
    if (size.isEmpty()) return {};
    const auto rowBytes = static_cast<std::size_t>(size.width()) * 4;
    const std::size_t bytes = rowBytes * static_cast<std::size_t>(size.height());
    if (bytes < kSmallestPooledBytes) return QImage(size, QImage::Format_ARGB32_Premultiplied);

    auto held = std::make_unique<Held>();
    held->pool = weak_from_this();
    held->size = bytes;
    {
        std::lock_guard guard(lock_);
        auto found = idle_.find(bytes);
        if (found != idle_.end()) {
            held->bytes = std::move(found->second);
            idle_.erase(found);
            idleBytes_ -= bytes;
        }
    }
    if (!held->bytes) held->bytes.reset(new unsigned char[bytes]);
    unsigned char* data = held->bytes.get();
    return QImage(data, size.width(), size.height(), static_cast<qsizetype>(rowBytes),
                  QImage::Format_ARGB32_Premultiplied, &PicturePool::release, held.release());
}

void PicturePool::release(void* info) {
    std::unique_ptr<Held> held(static_cast<Held*>(info));
    if (auto pool = held->pool.lock()) pool->giveBack(std::move(held->bytes), held->size);
}

void PicturePool::giveBack(std::unique_ptr<unsigned char[]> bytes, std::size_t size) {
    std::lock_guard guard(lock_);
    if (idleBytes_ + size > budget_) return;  // freed as `bytes` goes
    idle_.emplace(size, std::move(bytes));
    idleBytes_ += size;
}

std::size_t PicturePool::idleBytes() const {
    std::lock_guard guard(lock_);
    return idleBytes_;
}

}  // namespace lumivid

#include "core/render/picture_pool.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>
#include <utility>

namespace lumivid {

namespace {

constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;
// Linux's small page on every processor we build for; a multiple of it keeps munmap() exact.
constexpr std::size_t kSmallPageBytes = 4096;

}  // namespace

std::unique_ptr<PictureMemory> PictureMemory::map(std::size_t bytes) {
    // A picture of a huge page or more gets whole huge pages, starting on a huge-page boundary:
    // a stretch shorter than 2 MiB would come in small pages, a fault each (400 of them for the
    // last 1.6 MiB of a 1600 × 900 picture). The rest of its last huge page goes unused. A
    // smaller picture would leave more unused than it uses: it gets small pages.
    const bool huge = bytes >= kHugePageBytes;
    const std::size_t unit = huge ? kHugePageBytes : kSmallPageBytes;
    const std::size_t kept = (bytes + unit - 1) / unit * unit;
    // Mapped a huge page longer, then cut to start on the boundary.
    const std::size_t span = kept + kHugePageBytes;
    void* mapped = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    auto* base = static_cast<unsigned char*>(mapped);
    const auto address = reinterpret_cast<std::uintptr_t>(base);
    const std::size_t lead = (kHugePageBytes - address % kHugePageBytes) % kHugePageBytes;
    if (lead > 0) munmap(base, lead);
    munmap(base + lead + kept, span - lead - kept);
    // Only a hint: where the kernel offers no huge pages the memory is ordinary.
    if (huge) madvise(base + lead, kept, MADV_HUGEPAGE);
    return std::unique_ptr<PictureMemory>(new PictureMemory(base + lead, kept));
}

PictureMemory::~PictureMemory() { munmap(data_, mapped_); }

// What a pooled picture carries to its cleanup: its memory and the pool it returns to.
struct PicturePool::Held {
    std::weak_ptr<PicturePool> pool;
    std::unique_ptr<PictureMemory> memory;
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
            held->memory = std::move(found->second);
            idle_.erase(found);
            idleBytes_ -= bytes;
        }
    }
    if (!held->memory) held->memory = PictureMemory::map(bytes);
    // As an ordinary allocation that fails.
    if (!held->memory) throw std::bad_alloc();
    unsigned char* data = held->memory->data();
    return QImage(data, size.width(), size.height(), static_cast<qsizetype>(rowBytes),
                  QImage::Format_ARGB32_Premultiplied, &PicturePool::release, held.release());
}

void PicturePool::release(void* info) {
    std::unique_ptr<Held> held(static_cast<Held*>(info));
    if (auto pool = held->pool.lock()) pool->giveBack(std::move(held->memory), held->size);
}

void PicturePool::giveBack(std::unique_ptr<PictureMemory> memory, std::size_t size) {
    std::lock_guard guard(lock_);
    if (idleBytes_ + size > budget_) return;  // unmapped as `memory` goes
    idle_.emplace(size, std::move(memory));
    idleBytes_ += size;
}

std::size_t PicturePool::idleBytes() const {
    std::lock_guard guard(lock_);
    return idleBytes_;
}

}  // namespace lumivid

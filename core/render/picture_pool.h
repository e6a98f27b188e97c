#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>

#include <QImage>
#include <QSize>

namespace lumivid {

// Keeps the memory of large pictures that are done with, for the next picture of the same size.
// A cached layer that is dropped and the scratch picture of a shadow leave their memory here,
// and the next layer drawn takes it over instead of asking the system for fresh pages: on a
// busy or virtual machine, touching megabytes of new pages costs more than drawing into them.
// Bounded: idle memory beyond `idleBudgetBytes` goes back to the system. Thread-safe; pictures
// may outlive the pool (their memory is then freed as usual).
class PicturePool : public std::enable_shared_from_this<PicturePool> {
public:
    // Pictures smaller than this are left to the ordinary allocator, which keeps them itself.
    static constexpr std::size_t kSmallestPooledBytes = std::size_t{1} << 20;

    static std::shared_ptr<PicturePool> create(std::size_t idleBudgetBytes);

    // A Format_ARGB32_Premultiplied picture of `size` whose pixels are undefined: the caller
    // fills or copies into all of it.
    QImage image(QSize size);

    std::size_t idleBytes() const;

private:
    explicit PicturePool(std::size_t idleBudgetBytes) : budget_(idleBudgetBytes) {}
    struct Held;
    static void release(void* held);
    void giveBack(std::unique_ptr<unsigned char[]> bytes, std::size_t size);

    const std::size_t budget_;
    mutable std::mutex lock_;
    std::multimap<std::size_t, std::unique_ptr<unsigned char[]>> idle_;
    std::size_t idleBytes_ = 0;
};

}  // namespace lumivid

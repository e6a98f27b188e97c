#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>

#include <QImage>
#include <QSize>

namespace lumivid {

// Memory of one large pooled picture: a mapping of its own whose 2 MiB stretches the kernel may
// back with huge pages. Touching fresh memory a 4 KiB page at a time costs a fault per page
// (about 20 µs each on a virtual machine: 30 ms for a 1600 × 900 layer); a huge page costs one.
class PictureMemory {
public:
    // None when the system has no memory to map.
    static std::unique_ptr<PictureMemory> map(std::size_t bytes);
    ~PictureMemory();
    PictureMemory(const PictureMemory&) = delete;
    PictureMemory& operator=(const PictureMemory&) = delete;

    unsigned char* data() const { return data_; }

private:
    PictureMemory(unsigned char* data, std::size_t mapped) : data_(data), mapped_(mapped) {}
    unsigned char* data_;
    std::size_t mapped_;
};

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
    void giveBack(std::unique_ptr<PictureMemory> memory, std::size_t size);

    const std::size_t budget_;
    mutable std::mutex lock_;
    std::multimap<std::size_t, std::unique_ptr<PictureMemory>> idle_;
    std::size_t idleBytes_ = 0;
};

}  // namespace lumivid

/*
 * Provides the memory the X server writes grabs into, and the pre-faulting of its pages. create()
 * tries a MIT-SHM segment first and falls back to a plain array, so data() always points at memory
 * of capacity() bytes; shared() tells which kind it is. grab() has the server write straight into
 * the segment, or copies a reply's bytes into the plain array. The connection is held so the
 * destructor can detach the segment.
 */
#include "platform/screen/x11_image_buffer.h"

#include <cstring>
#include <new>

#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>
#include <unistd.h>
#include <xcb/shm.h>

namespace lumivid {

void mapPagesForReading(const void* memory, std::size_t bytes) {
    if (memory == nullptr || bytes == 0) return;
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    // Rounded down to a page boundary because madvise needs an aligned start: with 4096-byte
    // pages, an address of 5000 starts at 4096.
    const auto start = reinterpret_cast<std::uintptr_t>(memory) / page * page;
    const auto end = reinterpret_cast<std::uintptr_t>(memory) + bytes;
    // One call where the kernel has it (5.14 and later); else a read of each page does the same.
    if (::madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_READ) == 0) return;
    const auto* bytesOf = static_cast<const volatile std::uint8_t*>(memory);
    for (std::size_t offset = 0; offset < bytes; offset += page) static_cast<void>(bytesOf[offset]);
    // The last byte too, because page-sized steps from an unaligned start can stop short of the
    // final page: 200 bytes at 4000 reach into the next page.
    static_cast<void>(bytesOf[bytes - 1]);
}

std::unique_ptr<X11ImageBuffer> X11ImageBuffer::create(std::shared_ptr<X11Connection> connection, size_t bytes) {
    std::unique_ptr<X11ImageBuffer> buffer(new X11ImageBuffer);
    X11Connection* x11 = connection.get();
    buffer->x11_ = std::move(connection);
    buffer->capacity_ = bytes;
    if (x11 != nullptr && x11->hasShm()) {
        const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (id >= 0) {
            void* address = shmat(id, nullptr, 0);
            if (address != reinterpret_cast<void*>(-1)) {
                const xcb_shm_seg_t segment = xcb_generate_id(x11->get());
                XcbReply<xcb_generic_error_t> error(xcb_request_check(
                    x11->get(), xcb_shm_attach_checked(x11->get(), segment, static_cast<uint32_t>(id), 0)));
                if (!error) {
                    buffer->segment_ = segment;
                    buffer->data_ = static_cast<uint8_t*>(address);
                    mapPagesForReading(address, bytes);
                } else {
                    // A server on another machine cannot attach our memory.
                    shmdt(address);
                }
            }
            // Marked for removal now: it goes away with the last user, even after a crash.
            shmctl(id, IPC_RMID, nullptr);
        }
    }
    // Reached without a connection, without MIT-SHM, or when any step of the segment failed;
    // capacity_ is the same either way.
    if (buffer->data_ == nullptr) {
        buffer->plain_.reset(new (std::nothrow) uint8_t[bytes]);
        if (!buffer->plain_) return nullptr;
        buffer->data_ = buffer->plain_.get();
    }
    return buffer;
}

X11ImageBuffer::~X11ImageBuffer() {
    // Only a shared segment needs undoing here; plain_ frees itself.
    if (segment_ != 0) {
        xcb_shm_detach(x11_->get(), segment_);
        xcb_flush(x11_->get());
        shmdt(data_);
    }
}

bool X11ImageBuffer::grab(xcb_drawable_t drawable, const QRect& rect) {
    if (rect.isEmpty() || !x11_) return false;
    const size_t bytes = static_cast<size_t>(rect.width()) * static_cast<size_t>(rect.height()) * 4;
    // A rectangle larger than the buffer is refused rather than written past capacity_.
    if (bytes > capacity_) return false;
    xcb_connection_t* c = x11_->get();
    const auto x = static_cast<int16_t>(rect.x());
    const auto y = static_cast<int16_t>(rect.y());
    const auto w = static_cast<uint16_t>(rect.width());
    const auto h = static_cast<uint16_t>(rect.height());
    if (segment_ != 0) {
        XcbReply<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(
            c, xcb_shm_get_image(c, drawable, x, y, w, h, ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, segment_, 0), nullptr));
        // With shared memory the pixels are already in data_ once the reply arrives, so only
        // whether a reply came matters.
        return reply != nullptr;
    }
    XcbReply<xcb_get_image_reply_t> reply(
        xcb_get_image_reply(c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, x, y, w, h, ~0u), nullptr));
    // A reply shorter than width × height × 4 bytes counts as a failure.
    if (!reply || static_cast<size_t>(xcb_get_image_data_length(reply.get())) < bytes) return false;
    std::memcpy(data_, xcb_get_image_data(reply.get()), bytes);
    return true;
}

}  // namespace lumivid

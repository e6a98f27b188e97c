#include "platform/screen/screen_beneath_own_windows.h"

#include <unistd.h>

#include <xcb/composite.h>

#include "platform/common/host_clock.h"
#include "platform/screen/composite_frame_builder.h"

namespace lumivid {

std::unique_ptr<ScreenBeneathOwnWindows> ScreenBeneathOwnWindows::keep() {
    auto opened = X11Connection::open();
    if (!opened || !(*opened)->hasComposite()) return nullptr;
    xcb_connection_t* c = (*opened)->get();
    // Checked, so the contents are kept from the moment this returns: a window of ours shown
    // next covers only what the server keeps.
    XcbReply<xcb_generic_error_t> error(xcb_request_check(
        c, xcb_composite_redirect_subwindows_checked(c, (*opened)->root(), XCB_COMPOSITE_REDIRECT_AUTOMATIC)));
    if (error) return nullptr;
    return std::unique_ptr<ScreenBeneathOwnWindows>(new ScreenBeneathOwnWindows(std::move(opened.value())));
}

ScreenBeneathOwnWindows::~ScreenBeneathOwnWindows() {
    xcb_connection_t* c = x11_->get();
    xcb_composite_unredirect_subwindows(c, x11_->root(), XCB_COMPOSITE_REDIRECT_AUTOMATIC);
    xcb_flush(c);
}

QImage ScreenBeneathOwnWindows::picture(const QRect& rect) const {
    // A builder of its own on a connection of its own, so the list of our windows (a menu just
    // opened among them) is read now; the contents stay kept by this object's connection.
    auto opened = X11Connection::open();
    if (!opened) return {};
    X11Connection& x11 = **opened;
    const QRect screen(0, 0, x11.screen()->width_in_pixels, x11.screen()->height_in_pixels);
    const QRect part = rect & screen;
    std::unique_ptr<CompositeFrameBuilder> builder = CompositeFrameBuilder::create(x11, getpid(), part);
    if (!builder) return {};
    builder->hiddenWindowsShow(hostTimeNow());
    const xcb_pixmap_t built = builder->build();
    xcb_connection_t* c = x11.get();
    XcbReply<xcb_get_image_reply_t> reply(xcb_get_image_reply(
        c,
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, built, 0, 0, static_cast<uint16_t>(part.width()),
                      static_cast<uint16_t>(part.height()), ~0u),
        nullptr));
    const int stride = part.width() * 4;
    if (!reply || xcb_get_image_data_length(reply.get()) < stride * part.height()) return {};
    return QImage(xcb_get_image_data(reply.get()), part.width(), part.height(), stride, QImage::Format_RGB32).copy();
}

}  // namespace lumivid

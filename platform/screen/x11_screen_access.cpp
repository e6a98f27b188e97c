#include "platform/screen/x11_screen_access.h"

#include <QtGlobal>

#include "platform/common/x11_connection.h"

namespace lumivid {

bool X11ScreenAccess::preflight() {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) return false;
    auto x11 = X11Connection::open();
    if (!x11) return false;
    xcb_connection_t* c = (*x11)->get();
    XcbReply<xcb_get_image_reply_t> pixel(
        xcb_get_image_reply(c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, (*x11)->root(), 0, 0, 1, 1, ~0u), nullptr));
    return pixel != nullptr;
}

// Nothing to ask the user for on X11: probing again is the whole request.
bool X11ScreenAccess::request() { return preflight(); }

}  // namespace lumivid

/*
 * Opens an XCB connection, picks the screen that the display name selects, and records which
 * extensions the server both offers and agrees a version for, so callers check flags instead of
 * asking the server. All presence queries go out in one batch, then each present extension's
 * version is negotiated; a failed or too-old answer clears its flag. Atoms are interned once and
 * cached for the connection's life, and property, cardinals and text all read through one
 * GetProperty request.
 */
#include "platform/common/x11_connection.h"

#include <cstring>

#include <xcb/composite.h>
#include <xcb/randr.h>
#include <xcb/shape.h>
#include <xcb/shm.h>
#include <xcb/xinput.h>

namespace lumivid {

Result<std::unique_ptr<X11Connection>> X11Connection::open(const char* display) {
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(display, &screenNumber);
    // failure is -1 for a null connection, otherwise xcb's error code, so the message tells the
    // two apart.
    const int failure = connection == nullptr ? -1 : xcb_connection_has_error(connection);
    if (failure != 0) {
        // A connection in an error state must still be freed with xcb_disconnect.
        if (connection != nullptr) xcb_disconnect(connection);
        return Error{ErrorDomain::platform, "The screen can’t be reached.",
                     "xcb_connect failed (" + std::to_string(failure) + ") for display " +
                         (display != nullptr ? display : "$DISPLAY")};
    }
    // The object owns the connection from here, so the no-screen error below destroys it and the
    // destructor disconnects.
    std::unique_ptr<X11Connection> opened(new X11Connection);
    opened->connection_ = connection;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // Walks to the screen number xcb_connect reported: display ":0.1" gives 1, so one root is
    // skipped; a setup listing fewer screens ends the walk with rem 0.
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) xcb_screen_next(&screens);
    if (screens.rem == 0) return Error{ErrorDomain::platform, "The screen can’t be reached.", "no X screen"};
    opened->screen_ = screens.data;

    // Ask for every extension at once; the replies come back together.
    const xcb_query_extension_cookie_t shm = xcb_query_extension(connection, 7, "MIT-SHM");
    const xcb_query_extension_cookie_t composite = xcb_query_extension(connection, 9, "Composite");
    const xcb_query_extension_cookie_t randr = xcb_query_extension(connection, 5, "RANDR");
    const xcb_query_extension_cookie_t input = xcb_query_extension(connection, 15, "XInputExtension");
    const xcb_query_extension_cookie_t shape = xcb_query_extension(connection, 5, "SHAPE");
    // The reply is freed on leaving the lambda, so it is copied out; a null reply counts as
    // absent.
    auto present = [&](xcb_query_extension_cookie_t cookie) {
        XcbReply<xcb_query_extension_reply_t> reply(xcb_query_extension_reply(connection, cookie, nullptr));
        return reply && reply->present ? std::optional<xcb_query_extension_reply_t>(*reply) : std::nullopt;
    };
    opened->hasShm_ = present(shm).has_value();
    opened->hasComposite_ = present(composite).has_value();
    opened->hasRandr_ = present(randr).has_value();
    // XInput and Shape keep their replies because the opcode and first event number come from
    // them.
    const std::optional<xcb_query_extension_reply_t> inputExtension = present(input);
    const std::optional<xcb_query_extension_reply_t> shapeExtension = present(shape);

    // Extensions are usable only after their version is agreed.
    if (opened->hasComposite_) {
        // The client asks for 0.4; the server answers with the version it supports, and that
        // answer sets the flag.
        XcbReply<xcb_composite_query_version_reply_t> version(
            xcb_composite_query_version_reply(connection, xcb_composite_query_version(connection, 0, 4), nullptr));
        // Naming window pixmaps came with version 0.2.
        opened->hasComposite_ = version && (version->major_version > 0 || version->minor_version >= 2);
    }
    if (opened->hasRandr_) {
        XcbReply<xcb_randr_query_version_reply_t> version(
            xcb_randr_query_version_reply(connection, xcb_randr_query_version(connection, 1, 5), nullptr));
        // A reply of 1.4 keeps hasRandr_ but leaves monitors off; 1.5 or any 2.x sets both, and
        // below 1.2 counts as no RandR.
        opened->hasRandr_ = version && (version->major_version > 1 || version->minor_version >= 2);
        opened->hasRandrMonitors_ = version && (version->major_version > 1 || version->minor_version >= 5);
    }
    if (opened->hasShm_) {
        XcbReply<xcb_shm_query_version_reply_t> version(
            xcb_shm_query_version_reply(connection, xcb_shm_query_version(connection), nullptr));
        // SHM's version request carries no client version; any reply keeps the flag.
        opened->hasShm_ = version != nullptr;
    }
    if (inputExtension) {
        XcbReply<xcb_input_xi_query_version_reply_t> version(
            xcb_input_xi_query_version_reply(connection, xcb_input_xi_query_version(connection, 2, 2), nullptr));
        // Without a reply of major version 2 or more, xinputOpcode_ stays empty.
        if (version && version->major_version >= 2) opened->xinputOpcode_ = inputExtension->major_opcode;
    }
    if (shapeExtension) {
        XcbReply<xcb_shape_query_version_reply_t> version(
            xcb_shape_query_version_reply(connection, xcb_shape_query_version(connection), nullptr));
        if (version) opened->shapeFirstEvent_ = shapeExtension->first_event;
    }
    return opened;
}

// The setup data that screen_ points into belongs to the connection, so screen() is invalid after
// this.
X11Connection::~X11Connection() {
    if (connection_ != nullptr) xcb_disconnect(connection_);
}

// Failed interns are cached too, as XCB_ATOM_NONE, so they are not retried. only_if_exists 0 makes
// the server create an atom it lacks.
xcb_atom_t X11Connection::atom(const char* name) {
    const auto found = atoms_.find(name);
    if (found != atoms_.end()) return found->second;
    XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    const xcb_atom_t value = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    atoms_.emplace(name, value);
    return value;
}

std::vector<uint8_t> X11Connection::property(xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                                             uint32_t maxBytes) {
    XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, property, type, 0, maxBytes / 4), nullptr));
    // A missing property replies with type NONE; a type mismatch replies with no value bytes; both
    // give an empty vector.
    if (!reply || reply->type == XCB_ATOM_NONE) return {};
    const auto* data = static_cast<const uint8_t*>(xcb_get_property_value(reply.get()));
    const int length = xcb_get_property_value_length(reply.get());
    return {data, data + length};
}

std::vector<uint32_t> X11Connection::cardinals(xcb_window_t window, const char* name, xcb_atom_t type) {
    const std::vector<uint8_t> bytes = property(window, atom(name), type);
    // Only whole 32-bit values: 10 bytes give 2 values and the last 2 bytes are dropped.
    std::vector<uint32_t> values(bytes.size() / 4);
    if (!values.empty()) std::memcpy(values.data(), bytes.data(), values.size() * 4);
    return values;
}

std::string X11Connection::text(xcb_window_t window, const char* name, xcb_atom_t type) {
    const std::vector<uint8_t> bytes = property(window, atom(name), type);
    // Bytes are taken as they are, with no terminator or encoding assumed.
    return {bytes.begin(), bytes.end()};
}

// xcb_poll_for_event never blocks and returns queued events and errors alike, each malloc'd, so
// each is freed until the queue is empty.
void X11Connection::discardEvents() {
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) std::free(event);
}

}  // namespace lumivid

#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <QFlags>
#include <QPointer>
#include <QString>

#include "core/common/error.h"
#include "platform/common/unique_fd.h"
#include "platform/pointer/stream_cursor.h"
#include "platform/screen_cast/screen_cast_stream.h"

namespace lumivid {

class ScreenCastHandshake;

// What a screen cast can show, as the portal numbers its kinds of source.
enum class ScreenCastSource : uint32_t { monitor = 1, window = 2, virtualMonitor = 4 };
Q_DECLARE_FLAGS(ScreenCastSources, ScreenCastSource)
Q_DECLARE_OPERATORS_FOR_FLAGS(ScreenCastSources)

// The pointer modes (ScreenCastCursor) are the pointer's, in platform/pointer/stream_cursor.h:
// the pointer source reads them without knowing the portal.
Q_DECLARE_FLAGS(ScreenCastCursors, ScreenCastCursor)
Q_DECLARE_OPERATORS_FOR_FLAGS(ScreenCastCursors)

// How a screen cast failed, for callers that tell the failures apart (a refusal is the user's
// answer, not something to apologise for). Numbered apart from the platform's other codes.
enum class ScreenCastCode : int {
    general = 0,
    unavailable = 20,  // no screen-cast portal on the bus, or none that records what was asked
    refused = 21,      // the user said no in the desktop's chooser
    failed = 22,       // the portal ended the request some other way, or answered nonsense
    timedOut = 23,     // the portal did not answer in time
    ended = 24,        // the desktop closed the session: the user stopped the sharing
    noStream = 25,     // the desktop granted a stream that never started
};
template <>
struct ErrorCodeDomain<ScreenCastCode> {
    static constexpr ErrorDomain value = ErrorDomain::platform;
};

// What the screen-cast portal on the bus says it can do.
struct ScreenCastOffer {
    uint32_t version = 0;
    ScreenCastSources sources;
    // None before version 2: those portals pick the mode themselves (the pointer hidden).
    ScreenCastCursors cursorModes;

    // From version 4 the portal can remember what the user chose (restore tokens).
    bool remembersChoice() const { return version >= 4; }
    // The mode a recording asks for: the pointer as metadata where offered, as on X11 (the
    // events log has it and our renderer draws it), else in the picture, else hidden; none when
    // the portal takes no choice.
    std::optional<ScreenCastCursor> cursorModeToAsk() const;

    bool operator==(const ScreenCastOffer&) const = default;
};

// Where the portal's restore token lives between recordings. The portal hands out a new one at
// every granted start and each one works once: the last one saved is the one to send. The
// application keeps it in its settings; either function may be empty.
struct ScreenCastTokenStore {
    std::function<QString()> load;
    std::function<void(const QString&)> save;
};

// What to ask the desktop for.
struct ScreenCastRequest {
    // What the desktop's chooser offers; kinds the portal lacks are left out, and asking only
    // for those fails as `unavailable`.
    ScreenCastSources sources = ScreenCastSource::monitor;
    // The window the chooser belongs to, as the portal names windows ("x11:3a00007"); empty,
    // the chooser floats on its own.
    QString parentWindow;
};

// What the desktop granted.
struct ScreenCastGrant {
    struct Source {
        ScreenCastStream stream;  // pipeWireFd is -1: the remote is the grant's own
        ScreenCastSource type = ScreenCastSource::monitor;
    };

    // At least one. The size and position are in the desktop's logical coordinates, which a
    // scaled display's pixels are not: the stream's own format gives its pixel size.
    std::vector<Source> sources;
    ScreenCastCursor cursorMode = ScreenCastCursor::hidden;
    // The PipeWire remote that holds the sources' nodes, and only them.
    UniqueFd pipeWire;

    // The first source's stream with the remote in it, for a recording of one source; the
    // grant keeps no descriptor afterwards.
    ScreenCastStream takeStream();
};

struct ScreenCastPortalSetup {
    // A connection QDBusConnection knows by this name; empty is the session bus.
    QString busName;
    ScreenCastTokenStore tokens;
    // For each method call to answer, and for each answer that needs no user (the session, the
    // sources): the portal is started on the first call, which takes a moment on a cold desktop.
    std::chrono::milliseconds callTimeout{10000};
    std::chrono::milliseconds answerTimeout{10000};
    // For the desktop's chooser to answer. None: as long as the user takes, as a dialog should;
    // the caller can stop() at any time.
    std::optional<std::chrono::milliseconds> chooserTimeout;
};

// One screen-cast session with the desktop's ScreenCast portal
// (org.freedesktop.portal.ScreenCast on the session bus): it creates the session, selects the
// sources (one of them; the pointer mode the portal offers best; remembered with the saved
// restore token where the portal can), starts it (the desktop shows its chooser, which is the
// user's permission) and opens the PipeWire remote. Used from the thread it was made on, whose
// event loop brings the answers.
class ScreenCastPortal {
public:
    // Once per start, later on the event loop, never before start() returns.
    using Started = std::function<void(Result<ScreenCastGrant>)>;
    // At most once, only after a grant: the desktop ended the session (the user stopped sharing
    // from the desktop's own controls, or the portal went away). Never after stop().
    using Ended = std::function<void(const Error&)>;

    explicit ScreenCastPortal(ScreenCastPortalSetup setup = {});
    // Stops.
    ~ScreenCastPortal();
    ScreenCastPortal(const ScreenCastPortal&) = delete;
    ScreenCastPortal& operator=(const ScreenCastPortal&) = delete;
    ScreenCastPortal(ScreenCastPortal&&) = delete;
    ScreenCastPortal& operator=(ScreenCastPortal&&) = delete;

    // Asks for a session; one that was asked for or running before is stopped first. The
    // callbacks may delete this object.
    void start(const ScreenCastRequest& request, Started started, Ended ended);
    // Closes the session, or the question still open (taking the chooser off the screen).
    // Nothing is reported afterwards. Safe to call at any time and more than once.
    void stop();

    // Whether the bus has the portal and what it offers, asked while waiting (the portal may
    // be started for it). `unavailable` where there is none, `timedOut` when it does not answer.
    static Result<ScreenCastOffer> probe(const QString& busName = {},
                                         std::chrono::milliseconds timeout = std::chrono::milliseconds{5000});

private:
    ScreenCastPortalSetup setup_;
    QPointer<ScreenCastHandshake> handshake_;
};

}  // namespace lumivid

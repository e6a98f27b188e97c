#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <QPointer>

#include "platform/screen/source_provider.h"
#include "platform/screen_cast/screen_cast_portal.h"

class QObject;
class QScreen;

namespace lumivid {

class X11SourceProvider;

// The displays of a Wayland desktop, and where its screen-cast portal can share windows, one
// window entry that stands for whichever window the user picks in the desktop's own dialog (no
// program may see another's windows there). Where XWayland answers on DISPLAY its RandR list is
// used, the same ids and root-window places the X11 recorder knows (its windows are dropped:
// XWayland sees only X11 programs); otherwise the screens Qt knows, each in pixels (its logical
// geometry times its device pixel ratio).
class WaylandSourceProvider final : public SourceProvider {
public:
    enum class Displays { xwaylandFirst, qtScreensOnly };
    // What the desktop's screen-cast portal offers (ScreenCastPortal::probe on the session bus).
    using PortalOffer = std::function<Result<ScreenCastOffer>()>;

    // The id of the window the desktop's dialog chooses: never an X11 window's (those have 29 bits).
    static constexpr std::uint32_t kChosenWindowId = 0xFFFF'FFFFu;

    // Make it on the application's main thread, after the QGuiApplication: Qt's screens are read
    // there and kept, so content() may be called from any thread. Made elsewhere, the first list
    // comes once the main thread's event loop runs. `portalOffer` is asked once, on a thread of
    // the provider's own, as soon as it is made (the portal may have to be started for it, which
    // the interface should not wait on); without it no window is listed.
    explicit WaylandSourceProvider(Displays displays = Displays::xwaylandFirst, PortalOffer portalOffer = {});
    // Waits for the portal's answer if it is still being asked.
    ~WaylandSourceProvider() override;

    // Fails, in plain words, when no display can be found at all. The window the desktop chooses
    // comes after the displays, the size of the first of them, once the portal has said it can
    // share windows (the first call waits for its answer if it has not come yet).
    Result<ShareableContent> content() override;
    // None: the window the desktop chooses has no place on the screen that we could know.
    std::optional<QRect> windowFrame(std::uint32_t windowId) override;

    // One screen as a display: its id from its name, so it stays the same while it is there.
    static DisplayInfo displayOf(const QScreen& screen);

private:
    struct Snapshot {
        std::mutex mutex;
        std::optional<std::vector<DisplayInfo>> displays;  // none before the first reading
    };
    struct PortalWindows {
        std::mutex mutex;
        std::condition_variable answered;
        std::optional<bool> offered;  // none until the portal has answered
    };

    Result<ShareableContent> displays();
    bool windowsOffered();

    Displays displays_;
    std::mutex mutex_;  // one content() at a time, for the X11 provider's connection
    std::unique_ptr<X11SourceProvider> x11_;
    std::shared_ptr<Snapshot> snapshot_;
    QPointer<QObject> watcher_;  // on the main thread: keeps the snapshot up to date
    std::shared_ptr<PortalWindows> portalWindows_;
    std::jthread asker_;  // last: it ends before what it answers into goes
};

}  // namespace lumivid

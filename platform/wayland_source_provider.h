#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <QPointer>

#include "platform/source_provider.h"

class QObject;
class QScreen;

namespace lumivid {

class X11SourceProvider;

// The displays of a Wayland desktop, and no windows yet: which window is recorded is the
// desktop's chooser's to say. Where XWayland answers on DISPLAY its RandR list is used, the same
// ids and root-window places the X11 recorder knows (its windows are dropped: XWayland sees only
// X11 programs); otherwise the screens Qt knows, each in pixels (its logical geometry times its
// device pixel ratio).
class WaylandSourceProvider final : public SourceProvider {
public:
    enum class Displays { xwaylandFirst, qtScreensOnly };

    // Make it on the application's main thread, after the QGuiApplication: Qt's screens are read
    // there and kept, so content() may be called from any thread. Made elsewhere, the first list
    // comes once the main thread's event loop runs.
    explicit WaylandSourceProvider(Displays displays = Displays::xwaylandFirst);
    ~WaylandSourceProvider() override;

    // Fails, in plain words, when no display can be found at all.
    Result<ShareableContent> content() override;
    // There are no windows to ask about.
    std::optional<QRect> windowFrame(std::uint32_t windowId) override;

    // One screen as a display: its id from its name, so it stays the same while it is there.
    static DisplayInfo displayOf(const QScreen& screen);

private:
    struct Snapshot {
        std::mutex mutex;
        std::optional<std::vector<DisplayInfo>> displays;  // none before the first reading
    };

    Displays displays_;
    std::mutex mutex_;  // one content() at a time, for the X11 provider's connection
    std::unique_ptr<X11SourceProvider> x11_;
    std::shared_ptr<Snapshot> snapshot_;
    QPointer<QObject> watcher_;  // on the main thread: keeps the snapshot up to date
};

}  // namespace lumivid

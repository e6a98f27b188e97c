/*
 * Lists what a Wayland desktop can record: its displays, taken from XWayland's RandR list when
 * that provider returns at least one, otherwise from a snapshot of Qt's screens that the main
 * thread keeps current. A worker thread asks the portal once, at construction, whether it shares
 * windows. content() waits for that answer and, on a yes, adds one placeholder window that the
 * desktop's dialog resolves when recording starts. The snapshot and the answer are held by
 * shared_ptr, so the watcher and the asker thread write them under their own mutexes.
 */
#include "platform/screen_cast/wayland_source_provider.h"

#include <cmath>
#include <functional>
#include <utility>

#include <QGuiApplication>
#include <QHash>
#include <QMetaObject>
#include <QObject>
#include <QScreen>
#include <QThread>

#include "platform/common/platform_log.h"
#include "platform/screen/display_names.h"
#include "platform/screen/x11_source_provider.h"

namespace lumivid {

namespace {

// Reads Qt's screens into the snapshot, on the main thread whose objects they are, now and after
// each change, so no other thread ever touches a QScreen.
void watchScreens(QObject* watcher, const std::function<void(const QScreen* leaving)>& refresh) {
    auto* app = qGuiApp;
    // The connections use watcher as their context, so they run on its thread and are dropped when
    // it is deleted.
    const auto follow = [watcher, refresh](QScreen* screen) {
        QObject::connect(screen, &QScreen::geometryChanged, watcher, [refresh] { refresh(nullptr); });
        QObject::connect(screen, &QScreen::physicalDotsPerInchChanged, watcher, [refresh] { refresh(nullptr); });
    };
    for (QScreen* screen : QGuiApplication::screens()) follow(screen);
    QObject::connect(app, &QGuiApplication::screenAdded, watcher, [follow, refresh](QScreen* screen) {
        follow(screen);
        refresh(nullptr);
    });
    // The leaving screen is passed so refresh skips it, in case Qt still lists it while the signal
    // runs.
    QObject::connect(app, &QGuiApplication::screenRemoved, watcher,
                     [refresh](QScreen* screen) { refresh(screen); });
    // After this first reading the snapshot holds a list, possibly empty, instead of none.
    refresh(nullptr);
}

}  // namespace

WaylandSourceProvider::WaylandSourceProvider(Displays displays, PortalOffer portalOffer)
    : displays_(displays), snapshot_(std::make_shared<Snapshot>()), portalWindows_(std::make_shared<PortalWindows>()) {
    if (portalOffer) {
        // Whatever ask() returns, offered gets a value and waiters are woken, so windowsOffered()
        // can return.
        asker_ = std::jthread([windows = portalWindows_, ask = std::move(portalOffer)] {
            const Result<ScreenCastOffer> offer = ask();
            const bool offered = offer && offer->sources.testFlag(ScreenCastSource::window);
            if (!offer)
                qCInfo(lcPlatform, "no window to record: %s", offer.error().describe().c_str());
            else if (!offered)
                qCInfo(lcPlatform, "no window to record: the screen-cast portal shares displays only");
            {
                const std::lock_guard lock(windows->mutex);
                windows->offered = offered;
            }
            // A notify sent before anyone waits is not lost: the waiter's predicate checks offered
            // first.
            windows->answered.notify_all();
        });
    } else {
        // With no probe the answer is no from the start, so windowsOffered() returns at once.
        portalWindows_->offered = false;
    }
    if (displays_ == Displays::xwaylandFirst && qEnvironmentVariableIsSet("DISPLAY"))
        x11_ = std::make_unique<X11SourceProvider>();
    // With no QGuiApplication the snapshot stays none, and displays() fails with "no screens read
    // yet".
    if (qGuiApp == nullptr) return;
    auto* watcher = new QObject;
    watcher->moveToThread(qGuiApp->thread());
    watcher_ = watcher;
    const std::shared_ptr<Snapshot> snapshot = snapshot_;
    const auto refresh = [snapshot](const QScreen* leaving) {
        std::vector<DisplayInfo> found;
        for (const QScreen* screen : QGuiApplication::screens())
            if (screen != leaving) found.push_back(displayOf(*screen));
        const std::lock_guard lock(snapshot->mutex);
        snapshot->displays = std::move(found);
    };
    // On the main thread the screens are read right away; elsewhere the read is queued until the
    // main loop runs.
    const bool onMain = QThread::currentThread() == qGuiApp->thread();
    QMetaObject::invokeMethod(
        watcher, [watcher, refresh] { watchScreens(watcher, refresh); },
        onMain ? Qt::DirectConnection : Qt::QueuedConnection);
}

WaylandSourceProvider::~WaylandSourceProvider() {
    // The QPointer is null if Qt already deleted the watcher. After this body, the asker jthread
    // joins and waits out a probe still in progress.
    if (watcher_) watcher_->deleteLater();
}

DisplayInfo WaylandSourceProvider::displayOf(const QScreen& screen) {
    DisplayInfo display;
    display.connector = screen.name().toStdString();
    // Never 0, which names no display.
    display.id = static_cast<uint32_t>(qHash(screen.name())) | 1u;
    display.name = screen.model().trimmed().toStdString();
    const double ratio = screen.devicePixelRatio();
    const QRect logical = screen.geometry();
    // At ratio 1.5, a 1280×720 screen at x 1280 becomes 1920×1080 at x 1920.
    display.frame = QRect(static_cast<int>(std::lround(logical.x() * ratio)),
                          static_cast<int>(std::lround(logical.y() * ratio)),
                          static_cast<int>(std::lround(logical.width() * ratio)),
                          static_cast<int>(std::lround(logical.height() * ratio)));
    display.scale = ratio;
    display.builtIn = isBuiltInConnector(display.connector);
    return display;
}

Result<ShareableContent> WaylandSourceProvider::content() {
    Result<ShareableContent> content = displays();
    if (!content || !windowsOffered()) return content;
    WindowInfo chosen;
    chosen.id = kChosenWindowId;
    // The bar shows the application's name as the entry and, in its menu, the title after it.
    chosen.appName = "A window you pick";
    chosen.title = "Chosen in your desktop’s dialog when recording starts";
    // displays() never succeeds with an empty list, so front() is valid here.
    chosen.frame = content->displays.front().frame;
    chosen.chosenByDesktop = true;
    content->windows.push_back(std::move(chosen));
    return content;
}

bool WaylandSourceProvider::windowsOffered() {
    std::unique_lock lock(portalWindows_->mutex);
    portalWindows_->answered.wait(lock, [this] { return portalWindows_->offered.has_value(); });
    return *portalWindows_->offered;
}

Result<ShareableContent> WaylandSourceProvider::displays() {
    const std::lock_guard lock(mutex_);
    if (x11_) {
        // An X11 list that succeeds but is empty falls through to Qt's screens without a log.
        if (Result<ShareableContent> fromX11 = x11_->content(); fromX11 && !fromX11->displays.empty()) {
            ShareableContent displaysOnly;
            displaysOnly.displays = std::move(fromX11->displays);
            return displaysOnly;
        } else if (!fromX11) {
            qCDebug(lcPlatform, "XWayland's displays not read: %s", fromX11.error().cause.c_str());
        }
    }
    std::optional<std::vector<DisplayInfo>> displays;
    {
        const std::lock_guard snapshotLock(snapshot_->mutex);
        // Copied under the lock, so the main thread may replace the snapshot while this list is in
        // use.
        displays = snapshot_->displays;
    }
    if (!displays || displays->empty())
        return Error{ErrorDomain::platform, "No display could be found to record.",
                     displays ? "Qt lists no screens" : "no screens read yet (no application, or its loop not run)"};
    ShareableContent content;
    content.displays = std::move(*displays);
    return content;
}

std::optional<QRect> WaylandSourceProvider::windowFrame(std::uint32_t) { return std::nullopt; }

}  // namespace lumivid

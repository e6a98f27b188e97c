/*
 * Lists a Wayland desktop's displays and no windows. It uses XWayland's RandR list when DISPLAY is
 * set and that provider returns at least one display, and otherwise a snapshot of Qt's screens. A
 * watcher object on the main thread writes that snapshot, rereading every screen after any
 * geometry, DPI, add or remove change. content() on any thread reads it under its mutex.
 */
#include "platform/wayland_source_provider.h"

#include <cmath>
#include <functional>
#include <utility>

#include <QGuiApplication>
#include <QHash>
#include <QMetaObject>
#include <QObject>
#include <QScreen>
#include <QThread>

#include "platform/display_names.h"
#include "platform/platform_log.h"
#include "platform/x11_source_provider.h"

namespace lumivid {

namespace {

// Reads Qt's screens into the snapshot, on the main thread whose objects they are, now and after
// each change, so no other thread ever touches a QScreen.
void watchScreens(QObject* watcher, const std::function<void(const QScreen* leaving)>& refresh) {
    auto* app = qGuiApp;
    const auto follow = [watcher, refresh](QScreen* screen) {
        QObject::connect(screen, &QScreen::geometryChanged, watcher, [refresh] { refresh(nullptr); });
        QObject::connect(screen, &QScreen::physicalDotsPerInchChanged, watcher, [refresh] { refresh(nullptr); });
    };
    // Screens already present are followed here; those added later are followed from screenAdded.
    for (QScreen* screen : QGuiApplication::screens()) follow(screen);
    QObject::connect(app, &QGuiApplication::screenAdded, watcher, [follow, refresh](QScreen* screen) {
        follow(screen);
        refresh(nullptr);
    });
    QObject::connect(app, &QGuiApplication::screenRemoved, watcher,
                     [refresh](QScreen* screen) { refresh(screen); });
    // The first reading, so the snapshot holds a list and no longer none.
    refresh(nullptr);
}

}  // namespace

WaylandSourceProvider::WaylandSourceProvider(Displays displays)
    : displays_(displays), snapshot_(std::make_shared<Snapshot>()) {
    if (displays_ == Displays::xwaylandFirst && qEnvironmentVariableIsSet("DISPLAY"))
        x11_ = std::make_unique<X11SourceProvider>();
    // With no application there is no watcher, and content() fails until a snapshot exists, which
    // never happens.
    if (qGuiApp == nullptr) return;
    auto* watcher = new QObject;
    // Moved to the main thread so the queued call and every screen signal run where the QScreens
    // live.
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
    // Made on the main thread, the list is read at once; otherwise it arrives when that thread's
    // event loop runs.
    const bool onMain = QThread::currentThread() == qGuiApp->thread();
    QMetaObject::invokeMethod(
        watcher, [watcher, refresh] { watchScreens(watcher, refresh); },
        onMain ? Qt::DirectConnection : Qt::QueuedConnection);
}

WaylandSourceProvider::~WaylandSourceProvider() {
    // The object is deleted on its own thread, and this is skipped if it is already gone.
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
    // At ratio 2, a 960×540 screen at y 540 becomes 1920×1080 at y 1080.
    display.frame = QRect(static_cast<int>(std::lround(logical.x() * ratio)),
                          static_cast<int>(std::lround(logical.y() * ratio)),
                          static_cast<int>(std::lround(logical.width() * ratio)),
                          static_cast<int>(std::lround(logical.height() * ratio)));
    display.scale = ratio;
    display.builtIn = isBuiltInConnector(display.connector);
    return display;
}

Result<ShareableContent> WaylandSourceProvider::content() {
    const std::lock_guard lock(mutex_);
    if (x11_) {
        // If the X11 list fails, it is logged; if it is empty, it is passed over silently, and
        // both fall through to Qt's screens.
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
        displays = snapshot_->displays;
    }
    // The cause distinguishes a snapshot never read from one that read no screens.
    if (!displays || displays->empty())
        return Error{ErrorDomain::platform, "No display could be found to record.",
                     displays ? "Qt lists no screens" : "no screens read yet (no application, or its loop not run)"};
    ShareableContent content;
    content.displays = std::move(*displays);
    return content;
}

std::optional<QRect> WaylandSourceProvider::windowFrame(std::uint32_t) { return std::nullopt; }

}  // namespace lumivid

#include "app/theme/window_requests.h"

#include <QGuiApplication>
#include <QRegion>
#include <QWidget>

namespace lumivid {

namespace {

// Platforms whose windows are plain pictures: they take no shape and no place in a stack.
bool platformDrawsPlainWindows() {
    const QString name = QGuiApplication::platformName();
    return name == QLatin1String("offscreen") || name == QLatin1String("minimal");
}

}  // namespace

bool platformShapesWindows() { return !platformDrawsPlainWindows(); }

bool platformStacksWindows() { return !platformDrawsPlainWindows(); }

void setWindowMask(QWidget& widget, const QRegion& region) {
    if (widget.isWindow() && !platformShapesWindows()) {
        return;
    }
    if (region.isEmpty()) {
        widget.clearMask();
    } else {
        widget.setMask(region);
    }
}

void raiseWindow(QWidget& widget) {
    if (widget.isWindow() && !platformStacksWindows()) {
        return;
    }
    widget.raise();
}

}  // namespace lumivid

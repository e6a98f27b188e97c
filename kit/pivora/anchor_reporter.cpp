#include "pivora/anchor_reporter.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

#include "pivora/demo_anchors.h"

namespace pivora {

AnchorReporter::AnchorReporter(QWidget* widget, const QString& id) : QObject(widget), widget_(widget), id_(id) {
    watchAncestors();
}

void AnchorReporter::setId(const QString& id) {
    // The old name keeps its last rectangle.
    id_ = id;
}

void AnchorReporter::watchAncestors() {
    for (const QPointer<QWidget>& watched : watched_) {
        if (!watched.isNull()) {
            watched->removeEventFilter(this);
        }
    }
    watched_.clear();
    // The widget itself and every container up to and including its window: a move of any of
    // them moves the widget on screen.
    for (QWidget* w = widget_; w != nullptr; w = w->isWindow() ? nullptr : w->parentWidget()) {
        w->installEventFilter(this);
        watched_.emplace_back(w);
    }
    watchWindowHandle();
}

void AnchorReporter::watchWindowHandle() {
    // The window system may place the window after the widgets have seen their last move (a
    // frame added on showing, a window manager's placement); only the native window hears of it.
    QWindow* handle = widget_->window()->windowHandle();
    if (handle == handle_.data()) {
        return;
    }
    if (!handle_.isNull()) {
        handle_->removeEventFilter(this);
    }
    handle_ = handle;
    if (handle != nullptr) {
        handle->installEventFilter(this);
    }
}

void AnchorReporter::report() {
    if (widget_ == nullptr || !widget_->isVisible()) {
        return;
    }
    const QRectF frame(QPointF(widget_->mapToGlobal(QPoint(0, 0))), QSizeF(widget_->size()));
    DemoAnchors::shared().frames.insert(id_, frame);
}

bool AnchorReporter::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Show:
            watchWindowHandle();
            report();
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Expose: report(); break;
        case QEvent::ParentChange:
            watchAncestors();
            report();
            break;
        default: break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace pivora

#include "pivora/anchor_reporter.h"

#include <QEvent>
#include <QWidget>

#include "pivora/demo_anchors.h"

namespace pivora {

AnchorReporter::AnchorReporter(QWidget* widget, const QString& id) : QObject(widget), widget_(widget), id_(id) {
    widget_->installEventFilter(this);
    DemoAnchors::shared().claim(id_, this);
}

AnchorReporter::~AnchorReporter() {
    // The widget is still whole here (a widget deletes its children before it lets go of its
    // place): a control that goes while on screen leaves where it was.
    report();
    DemoAnchors::shared().release(id_, this);
}

void AnchorReporter::setId(const QString& id) {
    // The old name keeps its last rectangle.
    DemoAnchors::shared().release(id_, this);
    id_ = id;
    DemoAnchors::shared().claim(id_, this);
}

void AnchorReporter::store() {
    // A name given to another widget since is that widget's to report.
    if (!DemoAnchors::shared().owns(id_, this)) return;
    DemoAnchors::shared().store(id_, QRectF(QPointF(widget_->mapToGlobal(QPoint(0, 0))), QSizeF(widget_->size())));
}

void AnchorReporter::report() {
    if (widget_ == nullptr || !widget_->isVisible()) {
        return;
    }
    store();
}

bool AnchorReporter::eventFilter(QObject* watched, QEvent* event) {
    // A widget that hides is no longer visible by the time it hears of it; where it stood is its
    // last rectangle. One hidden with its window hears it only if it was shown.
    if (watched == widget_ && event->type() == QEvent::Hide) {
        store();
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace pivora

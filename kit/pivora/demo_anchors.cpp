/*
 * Keeps one shared table of named control rectangles: demoAnchor gives a widget a reporter child,
 * each name answers to the reporter that claimed it last, and frames() has every owner report
 * first.
 */
#include "pivora/demo_anchors.h"

#include <QWidget>

#include "pivora/anchor_reporter.h"

namespace pivora {

DemoAnchors& DemoAnchors::shared() {
    static DemoAnchors anchors;
    return anchors;
}

const QHash<QString, QRectF>& DemoAnchors::frames() {
    for (auto it = owners_.cbegin(); it != owners_.cend(); ++it) it.value()->report();
    return frames_;
}

void DemoAnchors::claim(const QString& id, AnchorReporter* reporter) { owners_.insert(id, reporter); }

void DemoAnchors::release(const QString& id, const AnchorReporter* reporter) {
    // The name keeps its last rectangle, and nobody answers for it now.
    if (owns(id, reporter)) owners_.remove(id);
}

void demoAnchor(QWidget* widget, const QString& name) {
    if (widget == nullptr) {
        return;
    }
    // Reusing an existing direct reporter child means a second call renames it rather than adding
    // another.
    auto* reporter = widget->findChild<AnchorReporter*>(QString(), Qt::FindDirectChildrenOnly);
    if (reporter == nullptr) {
        reporter = new AnchorReporter(widget, name);
    } else {
        reporter->setId(name);
    }
    reporter->report();
}

}  // namespace pivora

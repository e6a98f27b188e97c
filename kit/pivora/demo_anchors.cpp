#include "pivora/demo_anchors.h"

#include <QWidget>

#include "pivora/anchor_reporter.h"

namespace pivora {

DemoAnchors& DemoAnchors::shared() {
    static DemoAnchors anchors;
    return anchors;
}

void demoAnchor(QWidget* widget, const QString& name) {
    if (widget == nullptr) {
        return;
    }
    auto* reporter = widget->findChild<AnchorReporter*>(QString(), Qt::FindDirectChildrenOnly);
    if (reporter == nullptr) {
        reporter = new AnchorReporter(widget, name);
    } else {
        reporter->setId(name);
    }
    reporter->report();
}

}  // namespace pivora

#pragma once

#include <QHash>
#include <QRectF>
#include <QString>

class QWidget;

namespace pivora {

// Named rectangles of on-screen controls, so a scripted walkthrough can find a control by
// name and glide its pointer there. Filled by demoAnchor(); entries only grow or are replaced,
// and a control that goes away leaves its last rectangle behind.
class DemoAnchors {
public:
    static DemoAnchors& shared();

    // Screen rectangles in the desktop's global coordinates (logical pixels, origin at the top
    // left of the virtual desktop, y growing downward), as the capture and pointer code use.
    QHash<QString, QRectF> frames;

private:
    DemoAnchors() = default;
};

// Publishes `widget`'s screen rectangle under `name` whenever it is shown, resized or moved,
// or its window (or any container between) moves. Calling it again with another name
// publishes under the new name from then on. Changes nothing of the widget's look or layout.
// Main thread only.
void demoAnchor(QWidget* widget, const QString& name);

}  // namespace pivora

#pragma once

#include <QHash>
#include <QRectF>
#include <QString>

class QWidget;

namespace pivora {

class AnchorReporter;

// Named rectangles of on-screen controls, so a scripted walkthrough can find a control by
// name and glide its pointer there. Filled by demoAnchor(); entries only grow or are replaced,
// and a control that goes away leaves its last rectangle behind.
class DemoAnchors {
public:
    static DemoAnchors& shared();

    // Screen rectangles in the desktop's global coordinates (logical pixels, origin at the top
    // left of the virtual desktop, y growing downward), as the capture and pointer code use.
    // Each named control on screen is measured as it stands when this is asked: nothing is
    // watched meanwhile, so an application with tens of thousands of named controls (a
    // storyboard's cards) pays nothing for them until a walkthrough looks.
    const QHash<QString, QRectF>& frames();

private:
    friend class AnchorReporter;
    DemoAnchors() = default;

    // The control that took `id` last answers for it.
    void claim(const QString& id, AnchorReporter* reporter);
    void release(const QString& id, const AnchorReporter* reporter);
    bool owns(const QString& id, const AnchorReporter* reporter) const { return owners_.value(id) == reporter; }
    void store(const QString& id, const QRectF& frame) { frames_.insert(id, frame); }

    QHash<QString, QRectF> frames_;
    QHash<QString, AnchorReporter*> owners_;
};

// Publishes `widget`'s screen rectangle under `name` while it is shown, wherever it or any
// container around it has moved. Calling it again with another name publishes under the new
// name from then on. Changes nothing of the widget's look or layout. Main thread only.
void demoAnchor(QWidget* widget, const QString& name);

}  // namespace pivora

#pragma once

class QRegion;
class QWidget;

namespace lumivid {

// Asks the windowing system to shape or raise a window only where it can: the offscreen and
// minimal platforms (tests, snapshots, hooks without a display) have neither window shapes nor
// a stacking order, and would say so on standard error at every request. Child widgets are
// shaped and stacked by Qt itself, so for them these always act.
bool platformShapesWindows();
bool platformStacksWindows();

// QWidget::setMask, or clearMask for an empty region.
void setWindowMask(QWidget& widget, const QRegion& region);
// QWidget::raise.
void raiseWindow(QWidget& widget);

}  // namespace lumivid

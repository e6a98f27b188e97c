#pragma once

#include <QObject>
#include <QPointF>

#include <optional>

class QWidget;
class QWindow;

namespace lumivid {

// Keeps the rest of a click from landing on what that click brought under the pointer. A click
// that replaces the view under the pointer (a reel card opening the editor, the library button
// bringing the library back, a sheet's button closing the sheet) is often the first half of a
// double click; the second press would reach whatever the new view has there (a Look tile, a
// reel card) and act on it. The guard watches the presses a window takes; once the view under
// the pointer was replaced (replaced()), the presses that still belong to the click that did it
// (the same button, at about the same place, within the desktop's double-click interval of it,
// as the desktop tells a double click) are swallowed with their double clicks, releases and
// drags, as is the rest of a press still held. The next press past the interval, or elsewhere,
// reaches the new view as ever.
//
// One guard a window, made by watch() and owned by the window's QWindow.
class ClickSequenceGuard : public QObject {
    Q_OBJECT

public:
    // Makes sure the window that holds `widget` has its guard, once it has a native window: the
    // guard sees only the presses that come after this.
    static void watch(QWidget* widget);
    // The view under the pointer in the window of `widget` was just replaced; nothing when that
    // window has no guard.
    static void replaced(QWidget* widget);
    // The guard of the window that holds `widget`, if it has one.
    static ClickSequenceGuard* of(QWidget* widget);

    void replaced();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ClickSequenceGuard(QWindow* window);

    struct Press {
        unsigned long time = 0;  // the event's time stamp, in the desktop's milliseconds
        QPointF place;           // on the screen
        Qt::MouseButton button = Qt::NoButton;
    };
    bool belongsToOpening(const Press& press) const;

    // The window's last press, and whether its button is still down.
    std::optional<Press> last_;
    bool lastHeld_ = false;
    // The press whose click replaced the view, while later presses may still belong to it.
    std::optional<Press> opening_;
    // Buttons whose presses were swallowed: their drags and releases go too.
    Qt::MouseButtons swallowed_ = Qt::NoButton;
};

}  // namespace lumivid

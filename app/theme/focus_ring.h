#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QRectF>

class QPalette;
class QWidget;

namespace lumivid {

// What a control's focus ring follows: an outline in the control's own coordinates and that
// outline's corner radius. A control whose outline is not its whole rectangle with the buttons'
// corners (a switch's capsule, a round button, a chip inside its row) implements this.
class FocusOutline {
public:
    struct Shape {
        QRectF rect;
        qreal radius = 0.0;
    };
    virtual Shape focusOutline() const = 0;

protected:
    FocusOutline() = default;
    ~FocusOutline() = default;
    FocusOutline(const FocusOutline&) = default;
    FocusOutline& operator=(const FocusOutline&) = default;
};

// The ring that shows which control the keyboard acts on, the same on every control of the
// application: a line in the focus colour of the control's window (the accent, deeper on a light
// window) a little outside the control's outline, clear of its fill. One ring follows the focus
// through every window; it is drawn over the window, so it is never cut by the control's own
// edges. Buttons, switches, chips, drop-down lists and any control with a FocusOutline wear it;
// text fields, sliders and tabs show the keyboard in their own look.
//
// The ring shows while the keyboard is in use: from a Tab (or any key typed at the control with
// the focus) until the next press of a mouse button, as a user who clicks sees what they clicked.
class FocusRing : public QObject {
    Q_OBJECT

public:
    // Starts following the focus for the whole application; a second call does nothing. Needs a
    // QApplication. AppLook::install() calls it.
    static void install();

    // The control the ring is drawn around now; null when none shows.
    static QWidget* ringed();
    // Whether `widget` is a control that shows the keyboard with the ring.
    static bool wears(const QWidget* widget);
    // The centre line of the ring's stroke around `control`, in the control's coordinates.
    static FocusOutline::Shape ringShape(const QWidget& control);
    // The ring's colour in a window of `palette`.
    static QColor colour(const QPalette& palette);

    static constexpr qreal lineWidth = 2.0;
    // Clear space between the control's outline and the ring.
    static constexpr qreal gap = 1.5;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Overlay;

    explicit FocusRing(QObject* parent);
    void follow();
    bool moves(const QObject* watched) const;

    QPointer<QWidget> target_;
    QPointer<Overlay> overlay_;
    bool keyboard_ = false;
};

}  // namespace lumivid

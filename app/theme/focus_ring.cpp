/*
 * Draws a keyboard focus ring around the focused control as a transparent overlay widget laid over
 * the control's window, not in the control's own paint. A single FocusRing is installed as an
 * application-wide event filter and tracks whether the user is working by keyboard. Tab, or a key
 * typed at a control that wears the ring, turns keyboard mode on, and a mouse press turns it off.
 * follow() picks the target from the focus widget and moves that window's one Overlay onto it.
 * Moves, resizes, showing, hiding and palette changes of the target or its ancestors call follow()
 * again, so the ring keeps up.
 */
#include "app/theme/focus_ring.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTabBar>
#include <QWidget>

#include "app/theme/control_ink.h"
#include "app/theme/radius.h"

namespace lumivid {

namespace {

FocusRing* theRing = nullptr;

// Where the ring may be drawn in the window: inside the window, and inside every scrolled view
// the control lies in (a control scrolled half out of view shows half its ring).
QRect ringClip(const QWidget& control) {
    const QWidget* window = control.window();
    QRect clip = window->rect();
    for (const QWidget* at = control.parentWidget(); at != nullptr && at != window; at = at->parentWidget()) {
        // A widget counts as a scrolled view only when it is its parent scroll area's viewport,
        // not some other child such as a scroll bar.
        const auto* area = qobject_cast<const QAbstractScrollArea*>(at->parentWidget());
        if (area != nullptr && area->viewport() == at) clip &= QRect(at->mapTo(window, QPoint()), at->size());
    }
    return clip;
}

// Modifier and lock keys pressed alone are not typing at a control, so holding Shift before
// Shift+Tab does not turn keyboard mode on by itself.
bool keyOfItsOwn(int key) {
    switch (key) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_Meta:
        case Qt::Key_AltGr:
        case Qt::Key_CapsLock:
        case Qt::Key_NumLock: return true;
        default: return false;
    }
}

}  // namespace

// Drawn over the control's window, as large as the ring, and above everything else there.
class FocusRing::Overlay final : public QWidget {
public:
    explicit Overlay(QWidget* window) : QWidget(window) {
        setObjectName(QStringLiteral("focusRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        hide();
    }

    void around(QWidget* control) {
        if (control != control_) update();
        control_ = control;
        place();
    }

    void place() {
        if (!control_ || !control_->isVisible()) {
            hide();
            return;
        }
        const FocusOutline::Shape ring = ringShape(*control_);
        const qreal reach = lineWidth / 2 + 1.0;
        // The ring's rect, in the control's coordinates, is moved into window coordinates, widened
        // outward to whole pixels, and clipped to what the window and any scrolled views leave
        // visible.
        const QRect bounds = ring.rect.adjusted(-reach, -reach, reach, reach)
                                 .translated(QPointF(control_->mapTo(window(), QPoint())))
                                 .toAlignedRect() &
                             ringClip(*control_);
        // A control scrolled wholly out of view leaves nothing to draw, so the overlay hides.
        if (bounds.isEmpty()) {
            hide();
            return;
        }
        if (geometry() != bounds) setGeometry(bounds);
        // Raised each time, so a sibling shown since the last placement never covers the ring.
        raise();
        show();
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!control_) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Moves the painter's origin back to the control's top-left, so the ring's rect, which is
        // in the control's coordinates, can be drawn unchanged.
        painter.translate(QPointF(control_->mapTo(window(), QPoint()) - pos()));
        const FocusOutline::Shape ring = ringShape(*control_);
        painter.setPen(QPen(colour(control_->palette()), lineWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(ring.rect, ring.radius, ring.radius);
    }

private:
    QPointer<QWidget> control_;
};

FocusRing::FocusRing(QObject* parent) : QObject(parent) {}

void FocusRing::install() {
    // Only one ring is ever made, and only once an application exists; later calls do nothing.
    if (theRing != nullptr || qApp == nullptr) return;
    theRing = new FocusRing(qApp);
    qApp->installEventFilter(theRing);
    connect(qApp, &QApplication::focusChanged, theRing, [](QWidget*, QWidget*) { theRing->follow(); });
}

QWidget* FocusRing::ringed() {
    // Returns null while the ring is hidden, even when a target is set.
    if (theRing == nullptr || !theRing->overlay_ || !theRing->overlay_->isVisible()) return nullptr;
    return theRing->target_.data();
}

bool FocusRing::wears(const QWidget* widget) {
    if (widget == nullptr) return false;
    // What is typed into shows a field's outline; a slider rings its knob; a tab its plate.
    if (qobject_cast<const QLineEdit*>(widget) != nullptr || qobject_cast<const QAbstractSpinBox*>(widget) != nullptr ||
        qobject_cast<const QAbstractSlider*>(widget) != nullptr || qobject_cast<const QTabBar*>(widget) != nullptr ||
        qobject_cast<const QAbstractScrollArea*>(widget) != nullptr)
        return false;
    // An editable drop-down list is typed into and shows a field's outline; only a non-editable
    // one gets the ring.
    if (const auto* combo = qobject_cast<const QComboBox*>(widget)) return !combo->isEditable();
    return qobject_cast<const QAbstractButton*>(widget) != nullptr || dynamic_cast<const FocusOutline*>(widget) != nullptr;
}

FocusOutline::Shape FocusRing::ringShape(const QWidget& control) {
    FocusOutline::Shape outline;
    if (const auto* own = dynamic_cast<const FocusOutline*>(&control)) {
        outline = own->focusOutline();
    } else {
        // The desktop's buttons and drop-down lists have a field's corners; the application's
        // buttons the button style's.
        const bool field = qobject_cast<const QPushButton*>(&control) != nullptr ||
                           qobject_cast<const QComboBox*>(&control) != nullptr;
        // Without a FocusOutline, the ring follows the whole widget rect.
        outline = {QRectF(control.rect()), field ? Radius::control : Radius::control + 1.0};
    }
    const qreal out = gap + lineWidth / 2;
    return {outline.rect.adjusted(-out, -out, out, out), outline.radius + out};
}

QColor FocusRing::colour(const QPalette& palette) { return ControlInk::of(palette).focus; }

bool FocusRing::moves(const QObject* watched) const {
    // Events of the overlay itself are left out; otherwise its own moves and showing would feed
    // back into follow().
    const auto* widget = qobject_cast<const QWidget*>(watched);
    return widget != nullptr && target_ && widget != overlay_.data() &&
           (widget == target_.data() || widget->isAncestorOf(target_.data()));
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress: {
            // Tab moves the focus; a key typed at a control that has it (Space on a button)
            // shows what that key acts on. Other keys (Esc to a sheet, the editor's letters)
            // leave the pointer's user undisturbed.
            if (keyboard_) break;
            const int key = static_cast<const QKeyEvent*>(event)->key();
            const bool tabbed = key == Qt::Key_Tab || key == Qt::Key_Backtab;
            const bool typedAt = !keyOfItsOwn(key) && watched == QApplication::focusWidget() &&
                                 wears(qobject_cast<const QWidget*>(watched));
            if (tabbed || typedAt) {
                keyboard_ = true;
                follow();
            }
            break;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            // Only a press delivered to a widget ends keyboard mode.
            if (keyboard_ && watched->isWidgetType()) {
                keyboard_ = false;
                follow();
            }
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ParentChange:
        case QEvent::EnabledChange:
        case QEvent::PaletteChange:
            if (moves(watched)) follow();
            break;
        default: break;
    }
    // The filter only watches: every event still reaches its target.
    return false;
}

void FocusRing::follow() {
    QWidget* focus = QApplication::focusWidget();
    // A target is set only in keyboard mode, on an enabled control that wears the ring; otherwise
    // it is null, and the ring goes.
    QWidget* control = keyboard_ && wears(focus) && focus->isEnabled() ? focus : nullptr;
    target_ = control;
    QWidget* window = control != nullptr ? control->window() : nullptr;
    // The overlay left in another window, or with no target now, is emptied and hidden there.
    if (overlay_ && overlay_->window() != window) {
        overlay_->around(nullptr);
        overlay_->hide();
    }
    if (window == nullptr) return;
    if (!overlay_ || overlay_->window() != window) {
        // One ring a window, made the first time the keyboard's focus is there.
        overlay_ = nullptr;
        // overlay_ remembers only the last window's overlay, so an Overlay already made for this
        // window is found among its children and reused rather than made twice.
        for (QObject* child : window->children()) {
            if (auto* overlay = dynamic_cast<Overlay*>(child)) overlay_ = overlay;
        }
        if (!overlay_) overlay_ = new Overlay(window);
    }
    overlay_->around(control);
}

}  // namespace lumivid

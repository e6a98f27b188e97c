#include "app/theme/click_sequence_guard.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleHints>
#include <QWidget>
#include <QWindow>

#include <cmath>

namespace lumivid {

ClickSequenceGuard::ClickSequenceGuard(QWindow* window) : QObject(window) {
    setObjectName(QStringLiteral("clickSequenceGuard"));
    // On the native window, not on a widget: it sees every press before the widget under the
    // pointer is looked for, and whatever it swallows reaches no widget at all.
    window->installEventFilter(this);
}

ClickSequenceGuard* ClickSequenceGuard::of(QWidget* widget) {
    if (widget == nullptr) return nullptr;
    QWindow* handle = widget->window()->windowHandle();
    if (handle == nullptr) return nullptr;
    return handle->findChild<ClickSequenceGuard*>(QString(), Qt::FindDirectChildrenOnly);
}

void ClickSequenceGuard::watch(QWidget* widget) {
    if (widget == nullptr || of(widget) != nullptr) return;
    if (QWindow* handle = widget->window()->windowHandle()) new ClickSequenceGuard(handle);
}

void ClickSequenceGuard::replaced(QWidget* widget) {
    if (ClickSequenceGuard* guard = of(widget)) guard->replaced();
}

void ClickSequenceGuard::replaced() {
    if (!last_) return;
    opening_ = last_;
    // A view that came on the press: the rest of that very press (its drag, its release) is the
    // opening click's too.
    if (lastHeld_) swallowed_ |= last_->button;
}

bool ClickSequenceGuard::belongsToOpening(const Press& press) const {
    if (!opening_ || press.button != opening_->button || press.time < opening_->time) return false;
    const QStyleHints* hints = QGuiApplication::styleHints();
    if (press.time - opening_->time >= static_cast<unsigned long>(hints->mouseDoubleClickInterval())) return false;
    // The desktop's own measure of a double click's second press landing on its first.
    const qreal near = hints->mouseDoubleClickDistance();
    return std::abs(press.place.x() - opening_->place.x()) <= near &&
           std::abs(press.place.y() - opening_->place.y()) <= near;
}

bool ClickSequenceGuard::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            const auto* mouse = static_cast<const QMouseEvent*>(event);
            const Press press{static_cast<unsigned long>(mouse->timestamp()), mouse->globalPosition(), mouse->button()};
            if (belongsToOpening(press)) {
                swallowed_ |= press.button;
                return true;
            }
            if (event->type() == QEvent::MouseButtonPress) {
                // Another click: the one that replaced the view is over.
                opening_.reset();
                last_ = press;
                lastHeld_ = true;
            }
            break;
        }
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<const QMouseEvent*>(event);
            if (last_ && mouse->button() == last_->button) lastHeld_ = false;
            if (swallowed_.testFlag(mouse->button())) {
                swallowed_.setFlag(mouse->button(), false);
                return true;
            }
            break;
        }
        case QEvent::MouseMove:
            if ((static_cast<const QMouseEvent*>(event)->buttons() & swallowed_) != Qt::NoButton) return true;
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace lumivid

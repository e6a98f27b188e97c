/*
 * Holds one view and animates its arrival with a presence value running from 0 to 1. Each
 * animation frame calls apply(), which turns presence into the view's opacity and, when sliding,
 * an upward offset of up to the view's height. setShown either starts an arrival or, on leaving,
 * hands the view's picture to the ghost layer and hides the slot at once. Size questions go
 * straight through to the view, and the view's layout requests are passed on so the column lays
 * the slot out again.
 */
#include "app/library/transition_slot.h"

#include <algorithm>

#include <QEvent>
#include <QGraphicsOpacityEffect>

#include "app/library/ghost_layer.h"
#include "app/polish/reduced_motion.h"

namespace lumivid {

TransitionSlot::TransitionSlot(QWidget* content, Edge edge, QWidget* parent)
    : QWidget(parent), content_(content), edge_(edge) {
    // Owned and clipped by the slot, so an offset above zero hides the view's top part.
    content_->setParent(this);
    setSizePolicy(content_->sizePolicy());
    presence_.setOnFrame([this] { apply(); });
}

qreal TransitionSlot::presence() const { return presence_.value(); }

qreal TransitionSlot::offset() const {
    // Example: a view 40 px tall at presence 0.25 sits (1 − 0.25) × 40 = 30 px above its place;
    // the clamp keeps values outside 0…1 from giving a negative or oversized offset.
    return slides_ ? (1.0 - std::clamp(presence(), 0.0, 1.0)) * content_->height() : 0.0;
}

qreal TransitionSlot::opacity() const { return std::clamp(presence(), 0.0, 1.0); }

void TransitionSlot::setShown(bool shown, const std::optional<Animation>& motion, GhostLayer* ghosts) {
    // Asking for the state it is already in restarts nothing.
    if (shown == !isHidden()) {
        return;
    }
    if (shown) {
        setVisible(true);
        if (motion) {
            // Sliding is decided anew on each animated arrival, so a change in the motion setting
            // takes effect on the next one.
            slides_ = edge_ == Edge::top && !reducedMotion();
            presence_.jumpTo(0.0);
            presence_.animateTo(1.0, *motion);
        } else {
            presence_.jumpTo(1.0);
        }
        return;
    }
    // With no motion, no ghost layer, or a slot not on screen, the view simply disappears.
    if (motion && ghosts && isVisible()) {
        // Taken at rest: a view leaving half-way through its arrival leaves from where it is.
        GhostLayer::Leave leave;
        if (edge_ == Edge::top && !reducedMotion()) {
            leave.move = QPointF(0, -content_->height());
        }
        ghosts->addWidget(*content_, leave, *motion);
    }
    presence_.jumpTo(1.0);
    setVisible(false);
}

void TransitionSlot::apply() {
    const qreal p = opacity();
    if (p >= 1.0 && !presence_.isRunning()) {
        // At rest the view draws as one that never moved: no effect, no offset.
        if (fade_) {
            content_->setGraphicsEffect(nullptr);
        }
        slides_ = false;
    } else {
        if (!fade_) {
            // Made only when a fade first needs it; fade_ is a QPointer, so it reads null again
            // once setGraphicsEffect(nullptr) has deleted the effect.
            fade_ = new QGraphicsOpacityEffect;
            content_->setGraphicsEffect(fade_);
        }
        fade_->setOpacity(p);
    }
    // When not sliding the offset is 0, so this puts the view back at the slot's top-left corner.
    content_->move(0, -qRound(offset()));
}

bool TransitionSlot::hasHeightForWidth() const { return content_->hasHeightForWidth(); }

int TransitionSlot::heightForWidth(int width) const {
    return content_->hasHeightForWidth() ? content_->heightForWidth(width) : content_->sizeHint().height();
}

QSize TransitionSlot::sizeHint() const { return content_->sizeHint(); }

QSize TransitionSlot::minimumSizeHint() const { return content_->minimumSizeHint(); }

bool TransitionSlot::event(QEvent* event) {
    if (event->type() == QEvent::LayoutRequest) {
        // The view inside asks for another size; only the column can give it.
        updateGeometry();
    }
    return QWidget::event(event);
}

void TransitionSlot::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The view fills the slot and keeps whatever slide offset is running.
    content_->setGeometry(0, -qRound(offset()), width(), height());
}

}  // namespace lumivid

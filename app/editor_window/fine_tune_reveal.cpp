/*
 * Hosts one content widget and drives its height, vertical offset and opacity from a single
 * animated presence between 0 and 1. setOpen retargets the animator, and each frame calls apply,
 * which places and fades the content and asks the layout for a new height through heightForWidth.
 * The content's own layout requests also call apply, so a change in its height is followed at
 * once.
 */
#include "app/editor_window/fine_tune_reveal.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>

#include <algorithm>
#include <cmath>

namespace lumivid {

FineTuneReveal::FineTuneReveal(QWidget* content, QWidget* parent) : QWidget(parent), content_(content) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // The reveal becomes the content's parent, and the content stays hidden until it is first
    // opened.
    content_->setParent(this);
    content_->hide();
    fade_ = new QGraphicsOpacityEffect(content_);
    content_->setGraphicsEffect(fade_);
    presence_.setOnFrame([this] { apply(); });
    // The controls change height with the backdrop's kind; the place follows.
    content_->installEventFilter(this);
    apply();
}

bool FineTuneReveal::eventFilter(QObject* watched, QEvent* event) {
    if (watched == content_ && event->type() == QEvent::LayoutRequest) apply();
    return QWidget::eventFilter(watched, event);
}

void FineTuneReveal::setOpen(bool open, bool slide) {
    open_ = open;
    slide_ = slide;
    // The content is shown before the motion starts so it can fade in; only apply hides it again,
    // once closed and fully faded.
    if (open) content_->show();
    presence_.setTarget(open ? 1.0 : 0.0);
    apply();
}

// Values outside 0 to 1 are held at the ends: 1.05 reads as 1.
qreal FineTuneReveal::presence() const { return std::clamp(presence_.value(), 0.0, 1.0); }

qreal FineTuneReveal::opacity() const { return fade_ ? fade_->opacity() : 1.0; }

// For example, sliding at presence 0.25 with content 200 high draws it 150 above its place.
qreal FineTuneReveal::offset() const { return slide_ ? (1.0 - presence()) * contentHeight(width()) : 0.0; }

int FineTuneReveal::contentHeight(int width) const {
    return content_->hasHeightForWidth() ? content_->heightForWidth(width) : content_->sizeHint().height();
}

int FineTuneReveal::heightForWidth(int width) const {
    const int full = contentHeight(width);
    // The same case gives a height of ceil(200 × 0.25) = 50.
    if (slide_) return int(std::ceil(full * presence()));
    // Fading alone: the whole height while open, and while closing until the fade is done.
    return open_ || presence() > 0.0 ? full : 0;
}

QSize FineTuneReveal::sizeHint() const {
    const int width = this->width() > 0 ? this->width() : content_->sizeHint().width();
    return {content_->sizeHint().width(), heightForWidth(width)};
}

QSize FineTuneReveal::minimumSizeHint() const { return {0, 0}; }

void FineTuneReveal::resizeEvent(QResizeEvent*) { apply(); }

void FineTuneReveal::apply() {
    const int full = contentHeight(width());
    // A negative y lets the content's lower part show first as the place grows.
    content_->setGeometry(0, -int(std::round(offset())), width(), full);
    if (fade_) {
        fade_->setOpacity(presence());
        // At rest the content draws itself directly, crisp and without the extra pass.
        fade_->setEnabled(presence() < 1.0);
    }
    // Closing hides the content only once presence reaches 0, after the fade.
    if (!open_ && presence() <= 0.0) content_->hide();
    updateGeometry();
}

}  // namespace lumivid

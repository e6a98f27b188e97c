#include "app/theme/tally_light.h"

#include <QEvent>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

#include "app/polish/reduced_motion.h"
#include "app/theme/ink.h"

namespace lumivid {

namespace {

constexpr qreal kGlowDiameter = 1.6;  // times the light's size
constexpr qreal kGlowBlur = 0.6;      // times the light's size
constexpr qreal kGlowDim = 0.25;
constexpr qreal kGlowStrong = 0.9;
constexpr qreal kSoftenedLight = 0.72;
constexpr qreal kOffDotOpacity = 0.18;

// The blur radius read as twice the Gaussian deviation, as for shadows.
qreal glowSigma(qreal size) { return kGlowBlur * size / 2.0; }

}  // namespace

// Draws a lit light, glow and dot, over the part of its container that holds the light; lets
// every click through.
class TallyGlow final : public QWidget {
public:
    TallyGlow(TallyLight* light, QWidget* host) : QWidget(host), light_(light) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (light_.isNull()) {
            return;
        }
        QPainter painter(this);
        light_->paintLight(painter, QRectF(rect()).center());
    }

private:
    QPointer<TallyLight> light_;
};

TallyLight::TallyLight(qreal size, QWidget* parent) : QWidget(parent), size_(size) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_NoSystemBackground);
    breathe_.setOnFrame([this] {
        update();
        if (!glow_.isNull()) {
            glow_->update();
        }
    });
    watchAncestors();
}

TallyLight::~TallyLight() { delete glow_.data(); }

QSize TallyLight::sizeHint() const {
    const int side = int(std::ceil(size_));
    return {side, side};
}

qreal TallyLight::glowMargin() const {
    // The glow's disc plus three deviations of blur, less the light's own radius.
    return std::ceil(kGlowDiameter * size_ / 2 + 3 * glowSigma(size_) - size_ / 2);
}

qreal TallyLight::glowOpacity() const {
    if (!on_) {
        return 0.0;
    }
    const qreal breath = std::clamp(breathe_.value(), 0.0, 1.0);
    return kGlowDim + (kGlowStrong - kGlowDim) * breath;
}

qreal TallyLight::lightOpacity() const {
    if (!on_) {
        return 1.0;
    }
    const qreal breath = std::clamp(breathe_.value(), 0.0, 1.0);
    return 1.0 - (1.0 - kSoftenedLight) * breath;
}

void TallyLight::setOn(bool on) {
    if (on == on_) {
        return;
    }
    on_ = on;
    startOrStopBreathing(isVisible());
    placeGlow(isVisible());
    update();
}

void TallyLight::startOrStopBreathing(bool onScreen) {
    // A light that is lit while on screen breathes, whether it came on screen lit or was
    // switched on there; the user's wish for less motion keeps it steady.
    if (on_ && onScreen && !reducedMotion()) {
        if (!breathe_.isRunning()) {
            breathe_.repeatForever(0.0, 1.0, Animation::easeInOut(breathSeconds), Animator::Repeat::reverse);
        }
    } else {
        breathe_.jumpTo(0.0);
    }
}

void TallyLight::watchAncestors() {
    for (const QPointer<QWidget>& watched : watched_) {
        if (!watched.isNull()) {
            watched->removeEventFilter(this);
        }
    }
    watched_.clear();
    // Any container between the light and its window can move it.
    for (QWidget* w = parentWidget(); w != nullptr; w = w->isWindow() ? nullptr : w->parentWidget()) {
        w->installEventFilter(this);
        watched_.emplace_back(w);
    }
}

bool TallyLight::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize: placeGlow(isVisible()); break;
        case QEvent::ParentChange:
            watchAncestors();
            placeGlow(isVisible());
            break;
        case QEvent::ZOrderChange:
            // The part that holds the light was raised or lowered: its glow goes with it.
            if (watched == glowBranch_.data()) stackGlow();
            break;
        default: break;
    }
    return QWidget::eventFilter(watched, event);
}

QWidget* TallyLight::glowHost(int margin, QWidget** branch) {
    // The glow's square in the coordinates of each container in turn, until one holds all of
    // it. A container drawn through an effect (a face fading in) keeps the glow inside it, and
    // the window is as far as it goes.
    QWidget* below = this;
    QRect glow = geometry().adjusted(-margin, -margin, margin, margin);
    for (QWidget* w = parentWidget();; w = w->parentWidget()) {
        if (w->isWindow() || w->graphicsEffect() != nullptr || w->rect().contains(glow)) {
            *branch = below;
            return w;
        }
        glow.translate(w->pos());
        below = w;
    }
}

void TallyLight::stackGlow() {
    QWidget* host = glow_.isNull() ? nullptr : glow_->parentWidget();
    if (host == nullptr || glowBranch_.isNull() || glowBranch_->parentWidget() != host) return;
    // Just above the part that holds the light: over that part, under everything stacked over it.
    const QObjectList& children = host->children();
    const qsizetype branchAt = children.indexOf(glowBranch_.data());
    const qsizetype glowAt = children.indexOf(glow_.data());
    qsizetype aboveAt = -1;
    for (qsizetype i = branchAt + 1; i < children.size() && aboveAt < 0; ++i) {
        const auto* sibling = qobject_cast<const QWidget*>(children[i]);
        if (sibling != nullptr && sibling != glow_.data() && !sibling->isWindow()) aboveAt = i;
    }
    if (aboveAt < 0) {
        const bool onTop = glowAt > branchAt && std::none_of(children.begin() + glowAt + 1, children.end(), [](QObject* o) {
                               const auto* w = qobject_cast<const QWidget*>(o);
                               return w != nullptr && !w->isWindow();
                           });
        if (!onTop) glow_->raise();
    } else if (glowAt < branchAt || glowAt > aboveAt) {
        glow_->stackUnder(static_cast<QWidget*>(children[aboveAt]));
    }
}

void TallyLight::placeGlow(bool onScreen) {
    if (isWindow()) {
        delete glow_.data();
        return;
    }
    const bool shows = on_ && onScreen;
    if (!shows) {
        if (!glow_.isNull()) {
            glow_->hide();
        }
        update();
        return;
    }
    const int margin = int(glowMargin());
    QWidget* branch = nullptr;
    QWidget* host = glowHost(margin, &branch);
    if (glow_.isNull()) {
        glow_ = new TallyGlow(this, host);
    } else if (glow_->parentWidget() != host) {
        glow_->setParent(host);
    }
    glowBranch_ = branch;
    glow_->setGeometry(QRect(mapTo(host, QPoint(0, 0)), size()).adjusted(-margin, -margin, margin, margin));
    stackGlow();
    glow_->show();
    update();
}

void TallyLight::paintGlow(QPainter& painter, const QPointF& centre) const {
    const qreal opacity = glowOpacity() * lightOpacity();
    if (opacity <= 0.0) {
        return;
    }
    // A disc blurred by a Gaussian: its edge falls off as the error function does.
    const qreal radius = kGlowDiameter * size_ / 2;
    const qreal sigma = glowSigma(size_);
    const qreal reach = radius + 3 * sigma;
    QRadialGradient glow(centre, reach);
    constexpr int kStops = 16;
    for (int i = 0; i <= kStops; ++i) {
        const qreal r = reach * i / kStops;
        const qreal coverage = 0.5 * std::erfc((r - radius) / (sigma * std::sqrt(2.0)));
        QColor color = Ink::tally();
        color.setAlphaF(float(std::clamp(coverage * opacity, 0.0, 1.0)));
        glow.setColorAt(qreal(i) / kStops, color);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(glow);
    painter.drawEllipse(centre, reach, reach);
}

void TallyLight::paintDot(QPainter& painter, const QPointF& centre) const {
    QColor fill = on_ ? Ink::tally() : QColor(Qt::white);
    fill.setAlphaF(float(on_ ? lightOpacity() : kOffDotOpacity));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(centre, size_ / 2, size_ / 2);
}

void TallyLight::paintLight(QPainter& painter, const QPointF& centre) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    paintGlow(painter, centre);
    paintDot(painter, centre);
    painter.restore();
}

void TallyLight::paintEvent(QPaintEvent*) {
    if (!glow_.isNull() && glow_->isVisible()) {
        return;  // the companion draws the lit light
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A light without a window of its own to lie over shows its glow inside its square.
    const QPointF centre = QRectF(rect()).center();
    if (on_) {
        paintGlow(painter, centre);
    }
    paintDot(painter, centre);
}

void TallyLight::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    startOrStopBreathing(true);
    placeGlow(true);
}

void TallyLight::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    startOrStopBreathing(false);
    placeGlow(false);
}

void TallyLight::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    placeGlow(isVisible());
}

void TallyLight::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeGlow(isVisible());
}

bool TallyLight::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange) {
        watchAncestors();
        placeGlow(isVisible());
    } else if (event->type() == QEvent::ZOrderChange && glowBranch_.data() == this) {
        stackGlow();
    }
    return QWidget::event(event);
}

}  // namespace lumivid

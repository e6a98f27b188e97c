#include "app/welcome/welcome_flow.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

#include "app/polish/motion.h"
#include "app/polish/reduced_motion.h"
#include "app/theme/click_sequence_guard.h"
#include "app/theme/dark_button.h"
#include "app/theme/dithered_glow.h"
#include "app/theme/fonts.h"
#include "app/theme/ink.h"
#include "app/theme/numeric_text.h"
#include "app/theme/tracked_label.h"
#include "app/welcome/page_dots.h"

namespace lumivid {

namespace {

QLabel* textLabel(const QFont& font, const QColor& colour, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setFont(font);
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

QGraphicsOpacityEffect* opacityOf(QWidget* widget) {
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
    if (effect == nullptr) {
        effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    return effect;
}

}  // namespace

// The hero area: the canvas with a violet glow from the top edge and a hairline at the bottom;
// the illustrations are its children.
class WelcomeFlow::HeroStage : public QWidget {
public:
    explicit HeroStage(QWidget* parent) : QWidget(parent) { setFixedHeight(heroHeight); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QColor violet = Ink::violet();
        violet.setAlphaF(0.28f);
        glow_.paint(painter, QRectF(rect()), {Ink::canvas(), violet, QPointF(width() / 2.0, 0), 320});
        // The hairline over the bottom edge; the illustrations leave that edge clear.
        painter.fillRect(QRectF(0, height() - 1, width(), 1), Ink::hairline());
    }

private:
    DitheredGlow glow_;
};

WelcomeFlow::WelcomeFlow(std::vector<WelcomePage> pages, const QString& finishTitle, int index, bool forward,
                         QWidget* parent)
    : QWidget(parent), pages_(std::move(pages)), finishTitle_(finishTitle), forward_(forward) {
    Q_ASSERT(!pages_.empty());
    index_ = std::clamp(index, 0, pageCount() - 1);
    setFixedSize(panelWidth, panelHeight);
    setAttribute(Qt::WA_OpaquePaintEvent);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    stage_ = new HeroStage(this);
    layout->addWidget(stage_);

    textBlock_ = new QWidget(this);
    auto* text = new QVBoxLayout(textBlock_);
    text->setContentsMargins(32, 22, 32, 0);
    text->setSpacing(10);
    label_ = new TrackedLabel(QString(), Ink::accent(), textBlock_);
    title_ = textLabel(Fonts::font(FontDesign::text, 24, QFont::DemiBold), Ink::text(), textBlock_);
    message_ = textLabel(Fonts::font(FontDesign::text, 13.5), Ink::text2(), textBlock_);
    text->addWidget(label_);
    text->addWidget(title_);
    text->addWidget(message_);
    textOpacity_ = opacityOf(textBlock_);
    textFade_.setOnFrame([this] { textOpacity_->setOpacity(std::clamp(textFade_.value(), 0.0, 1.0)); });
    layout->addWidget(textBlock_);
    layout->addStretch(1);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(24, 0, 24, 20);
    row->setSpacing(14);
    skip_ = new DarkButton(tr("Skip"), {DarkButtonStyle::Kind::quiet, DarkButtonStyle::Size::regular}, this);
    skipOpacity_ = opacityOf(skip_);
    dots_ = new PageDots(pageCount(), this);
    counter_ = new NumericText({}, this);
    counter_->setFont(Fonts::font(FontDesign::mono, 11, QFont::Medium));
    counter_->setColor(Ink::text3());
    back_ = new DarkButton(tr("Back"), {DarkButtonStyle::Kind::secondary, DarkButtonStyle::Size::regular}, this);
    main_ = new DarkButton(QString(), {DarkButtonStyle::Kind::primary, DarkButtonStyle::Size::regular}, this);
    row->addWidget(skip_);
    row->addStretch(1);
    row->addWidget(dots_);
    row->addWidget(counter_);
    row->addStretch(1);
    row->addWidget(back_);
    row->addWidget(main_);
    layout->addLayout(row);

    connect(skip_, &DarkButton::clicked, this, &WelcomeFlow::finish);
    connect(back_, &DarkButton::clicked, this, [this] { goTo(index_ - 1); });
    connect(main_, &DarkButton::clicked, this, &WelcomeFlow::advance);
    connect(dots_, &PageDots::clicked, this, &WelcomeFlow::goTo);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &WelcomeFlow::finish);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* enter = new QShortcut(QKeySequence(key), this, this, &WelcomeFlow::advance);
        enter->setContext(Qt::WidgetWithChildrenShortcut);
    }
    transition_.setOnFrame([this] { placeHeroes(); });
    // It hears the keys typed on the tour (Return, Esc) but is no stop of Tab's: only its
    // buttons are, which show the keyboard with their ring.
    setFocusPolicy(Qt::ClickFocus);
    showPage(false);
}

WelcomeFlow::~WelcomeFlow() = default;

QString WelcomeFlow::counterText() const { return QString::asprintf("%02d / %02d", index_ + 1, pageCount()); }

qreal WelcomeFlow::skipOpacity() const { return skipOpacity_->opacity(); }

void WelcomeFlow::setIndex(int index) {
    const int clamped = std::clamp(index, 0, pageCount() - 1);
    if (clamped == index_ && hero_) return;
    index_ = clamped;
    showPage(false);
}

void WelcomeFlow::goTo(int target) {
    if (target == index_ || target < 0 || target >= pageCount()) return;
    // The direction is settled before the index changes, so the transition is the one of
    // this change.
    forward_ = index_ < target;
    index_ = target;
    emit indexWritten(index_);
    showPage(true);
    // A double click on Continue turns one page: its second half is no click on the new page.
    ClickSequenceGuard::replaced(this);
}

void WelcomeFlow::finish() { emit finishRequested(); }

void WelcomeFlow::advance() {
    if (isLastPage()) {
        emit completed();
        finish();
    } else {
        goTo(index_ + 1);
    }
}

void WelcomeFlow::showPage(bool animated) {
    const WelcomePage& page = pages_[std::size_t(std::min(index_, pageCount() - 1))];
    const bool reduce = reducedMotion();
    const Animation& motion = reduce ? Motion::fade() : Motion::spring();

    // The old illustration leaves while the new one, made afresh, comes in.
    if (leaving_) delete leaving_.data();
    leaving_ = animated ? hero_ : nullptr;
    if (!animated && hero_) delete hero_.data();
    hero_ = page.hero ? page.hero(stage_) : new QWidget(stage_);
    hero_->setGeometry(0, 0, panelWidth, heroHeight);
    hero_->show();
    if (leaving_) leaving_->raise();
    hero_->raise();
    reducedTransition_ = reduce;
    if (animated) {
        transition_.jumpTo(0.0);
        transition_.animateTo(1.0, motion);
    } else {
        transition_.jumpTo(1.0);
    }
    placeHeroes();

    label_->setText(page.label);
    title_->setText(page.title);
    message_->setText(page.message);
    if (animated) {
        textFade_.jumpTo(0.0);
        textFade_.animateTo(1.0, Motion::fade());
    } else {
        textFade_.jumpTo(1.0);
    }
    textOpacity_->setOpacity(textFade_.value());

    const bool last = isLastPage();
    // Skip keeps its place on the last page, unseen and out of reach of the pointer.
    skipOpacity_->setOpacity(last ? 0.0 : 1.0);
    skip_->setAttribute(Qt::WA_TransparentForMouseEvents, last);
    dots_->setCurrent(index_);
    if (animated)
        counter_->setText(counterText(), forward_ ? NumericText::Count::up : NumericText::Count::down);
    else
        counter_->showText(counterText());
    back_->setVisible(index_ >= 1);
    main_->setText(last ? finishTitle_ : tr("Continue"));
    main_->setMinimumWidth(std::max(84, main_->sizeHint().width()));
    main_->updateGeometry();
}

void WelcomeFlow::placeHeroes() {
    const qreal progress = transition_.value();
    const qreal shown = std::clamp(progress, 0.0, 1.0);
    // Forward, the new illustration slides in from the trailing edge and the old one leaves
    // by the leading edge; back, the other way round. With less motion both only fade.
    const qreal direction = (forward_ ? 1.0 : -1.0) * (layoutDirection() == Qt::RightToLeft ? -1.0 : 1.0);
    const qreal travel = reducedTransition_ ? 0.0 : panelWidth;
    if (hero_) {
        hero_->move(int(std::lround(direction * travel * (1.0 - progress))), 0);
        // The effect draws through an offscreen layer; it is off once the page stands.
        QGraphicsOpacityEffect* fade = opacityOf(hero_);
        fade->setOpacity(shown);
        fade->setEnabled(shown < 1.0);
    }
    if (leaving_) {
        if (progress >= 1.0 && !transition_.isRunning()) {
            leaving_->deleteLater();
            leaving_ = nullptr;
        } else {
            leaving_->move(int(std::lround(-direction * travel * progress)), 0);
            opacityOf(leaving_)->setOpacity(1.0 - shown);
        }
    }
    stage_->update();
}

void WelcomeFlow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Ink::panel());
}

}  // namespace lumivid

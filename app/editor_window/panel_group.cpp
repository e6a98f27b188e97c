/*
 * Implements a collapsible panel section and its clickable header. A click on the header only
 * emits toggleRequested. setOpen then moves amount_, whose frames refresh the group's height,
 * reposition everything through place(), turn the header's chevron, and call settle() when the
 * motion ends. The controls sit in body_, which is placed by hand inside the clipping widget
 * clip_. While the section moves, body_ slides upward by the hidden part of its height and fades
 * through a temporary opacity effect. heightForWidth reports the header, the visible share of the
 * body, and a 1-pixel closing hairline.
 */
#include "app/editor_window/panel_group.h"

#include <QEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/polish/motion.h"
#include "app/polish/reduced_motion.h"
#include "app/theme/fading_text.h"
#include "app/theme/focus_ring.h"
#include "app/theme/fonts.h"
#include "app/theme/ink.h"
#include "app/theme/radius.h"
#include "app/theme/space.h"
#include "app/theme/symbols.h"
#include "app/theme/tracked_label.h"
#include "pivora/demo_anchors.h"

namespace lumivid {

namespace {

constexpr qreal kHeaderSpacing = 10.0;
constexpr qreal kGroupChevronSize = 9.0;
constexpr qreal kNumberSize = 10.0;
constexpr qreal kSummarySize = 10.5;
constexpr double kHoverPlate = 0.03;
// The controls' margins inside an open section: tight under the header, roomy above the
// hairline that closes it.
constexpr int kBodyTop = 2;
constexpr int kBodyBottom = 18;
constexpr int kBodySpacing = 14;

QFont sectionNumberFont() { return Fonts::font(FontDesign::mono, kNumberSize, QFont::Medium); }

}  // namespace

// The header row: the whole row is the button, spacer included.
class PanelGroup::Header : public QAbstractButton, public FocusOutline {
public:
    explicit Header(PanelGroup* group) : QAbstractButton(group), group_(group) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setAttribute(Qt::WA_Hover);
        const QString name = panelSectionName(group->section());
        setAccessibleName(name);
        // The section number's text is shown as an integer in the shortcut hint, so "01" reads as
        // Ctrl+1.
        setToolTip(QStringLiteral("%1 (Ctrl+%2)").arg(name).arg(panelSectionNumber(group->section()).toInt()));
        summary_ = new FadingText(this);
        summary_->setFont(Fonts::font(FontDesign::mono, kSummarySize, QFont::Medium));
        summary_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        summary_->setAttribute(Qt::WA_TransparentForMouseEvents);
        pivora::demoAnchor(this, QStringLiteral("section-") + name);
    }

    FadingText* summary() const { return summary_; }
    bool isHovered() const { return hover_; }
    // The row spans the panel, whose edges cut anything outside it: the ring lies inside the row.
    Shape focusOutline() const override {
        // Insets the focus ring by its gap, its line width and one pixel more, so the ring is
        // drawn inside the row and is never cut by the panel's edge.
        const qreal in = FocusRing::gap + FocusRing::lineWidth + 1.0;
        return {QRectF(rect()).adjusted(in, in, -in, -in), Radius::control - 2.0};
    }

    QSize sizeHint() const override {
        const QFontMetricsF number(sectionNumberFont());
        const QFontMetricsF title(TrackedLabel::font());
        // The number's room is measured on "00", so every header reserves the width of two digits
        // whatever its own number.
        const qreal width = 2 * Space::l + number.horizontalAdvance(QStringLiteral("00")) + kHeaderSpacing +
                            title.horizontalAdvance(panelSectionName(group_->section()).toUpper()) + kHeaderSpacing +
                            summary_->sizeHint().width() + kHeaderSpacing + kGroupChevronSize;
        return {int(std::ceil(width)), int(headerHeight)};
    }

    // Where the chevron sits; the summary ends one spacing before it.
    QRectF chevronBox() const {
        // The chevron's box is 1.4 times the symbol size (12.6 pixels for size 9), which leaves
        // room for the symbol to rotate without touching the summary.
        return {width() - Space::l - kGroupChevronSize * 1.4, 0, kGroupChevronSize * 1.4, qreal(height())};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        if (hover_) painter.fillRect(rect(), QColor::fromRgbF(1, 1, 1, kHoverPlate));

        qreal x = Space::l;
        const QString number = panelSectionNumber(group_->section());
        painter.setFont(sectionNumberFont());
        painter.setPen(Ink::text3());
        const qreal numberWidth = QFontMetricsF(sectionNumberFont()).horizontalAdvance(number);
        painter.drawText(QRectF(x, 0, numberWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, number);
        x += numberWidth + kHeaderSpacing;

        painter.setFont(TrackedLabel::font());
        painter.setPen(group_->isOpen() ? Ink::text() : Ink::text2());
        painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter,
                         panelSectionName(group_->section()).toUpper());

        // Pointing down when open, to the right when closed; it turns with the section.
        const QRectF box = chevronBox();
        painter.translate(box.center());
        // Rotates by -90° when the openAmount is 0 and by 0° when it is 1, so a half-open section
        // shows the chevron at -45°.
        painter.rotate(-90.0 * (1.0 - std::clamp(group_->openAmount(), 0.0, 1.0)));
        painter.translate(-box.center());
        Symbols::draw(painter, box, u"chevron.down", Ink::text3(), kGroupChevronSize);
    }

    void resizeEvent(QResizeEvent*) override {
        const qreal right = chevronBox().left() - kHeaderSpacing;
        const qreal left = width() / 2.0;
        // The summary takes the span from the header's midpoint to one spacing before the chevron;
        // its width is clamped at 0 on headers too narrow for it.
        summary_->setGeometry(QRectF(left, 0, std::max<qreal>(0, right - left), height()).toAlignedRect());
    }

    void enterEvent(QEnterEvent* event) override {
        hover_ = true;
        update();
        QAbstractButton::enterEvent(event);
    }
    void leaveEvent(QEvent* event) override {
        hover_ = false;
        update();
        QAbstractButton::leaveEvent(event);
    }
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    PanelGroup* group_;
    FadingText* summary_ = nullptr;
    bool hover_ = false;
};

PanelGroup::PanelGroup(PanelSection section, QWidget* parent) : QWidget(parent), section_(section) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    header_ = new Header(this);
    // The group does not change its own state on a click; the owner of the open state must answer
    // with setOpen.
    connect(header_, &QAbstractButton::clicked, this, &PanelGroup::toggleRequested);

    // The controls live in a clipping frame, so a section on its way in or out never draws
    // over the sections below it.
    clip_ = new QWidget(this);
    body_ = new QWidget(clip_);
    auto* column = new QVBoxLayout(body_);
    column->setContentsMargins(int(Space::l), kBodyTop, int(Space::l), kBodyBottom);
    column->setSpacing(kBodySpacing);
    // The body is placed by hand, so a change of the controls' size (a part of them opening)
    // reaches the column only through the group.
    body_->installEventFilter(this);
    // Installs an empty placeholder, so content_ is never null after construction.
    setContent(new QWidget);
    clip_->hide();

    // On each frame the layout reads the new height, the body is repositioned, and the chevron is
    // repainted. The last frame, when the animator has stopped, removes the fade effect.
    amount_.setOnFrame([this] {
        updateGeometry();
        place();
        header_->update();
        if (!amount_.isRunning()) settle();
    });
}

void PanelGroup::setSummary(const QString& summary) { header_->summary()->setText(summary, Ink::text3()); }

QString PanelGroup::summary() const { return header_->summary()->text(); }

void PanelGroup::setContent(QWidget* content) {
    if (content == content_) return;
    // A null argument is replaced with an empty widget, keeping content_ non-null.
    if (!content) content = new QWidget;
    // The static_cast relies on body_'s layout being the QVBoxLayout created in the constructor.
    auto* column = static_cast<QVBoxLayout*>(body_->layout());
    if (content_) {
        column->removeWidget(content_);
        // The group owns its content: the widget it replaces is deleted.
        delete content_;
    }
    content_ = content;
    column->addWidget(content_);
    content_->show();
    updateGeometry();
    place();
}

void PanelGroup::setOpen(bool open, PanelMotion motion) {
    const bool changed = open != open_;
    open_ = open;
    // Immediate changes, and any change while the group is hidden, jump straight to the end value
    // with no clip or effect handling. An unchanged animated request does nothing.
    if (motion == PanelMotion::immediate || !isVisible()) {
        amount_.jumpTo(open ? 1.0 : 0.0);
        return;
    }
    if (!changed) return;
    const bool reduced = reducedMotion();
    // With reduced motion the body only fades and stays in place; otherwise it also slides.
    slide_ = !reduced;
    clip_->show();
    if (!fade_) {
        // Created lazily for each motion and removed by settle(). The widget takes ownership of
        // the effect, so setting it to nullptr later also deletes it.
        fade_ = new QGraphicsOpacityEffect(body_);
        body_->setGraphicsEffect(fade_);
    }
    amount_.animateTo(open ? 1.0 : 0.0, reduced ? Motion::fade() : Motion::spring());
    place();
}

qreal PanelGroup::openAmount() const { return amount_.value(); }

QAbstractButton* PanelGroup::header() const { return header_; }

int PanelGroup::bodyHeight(int width) const {
    const QLayout* column = body_->layout();
    return column->hasHeightForWidth() ? column->totalHeightForWidth(width) : column->totalSizeHint().height();
}

int PanelGroup::heightForWidth(int width) const {
    const qreal shown = std::clamp(openAmount(), 0.0, 1.0);
    // For example, a 200-pixel body half open gives 40 + 100 + 1 = 141; the extra pixel is the
    // hairline paintEvent draws at the bottom.
    return int(headerHeight) + int(std::ceil(bodyHeight(width) * shown)) + 1;
}

QSize PanelGroup::sizeHint() const {
    const int width = std::max(header_->sizeHint().width(), body_->layout()->totalSizeHint().width());
    // The height is measured at the wider of the hint width and the current width, so wrapping
    // content is measured at the width it really has.
    return {width, heightForWidth(std::max(width, this->width()))};
}

QSize PanelGroup::minimumSizeHint() const { return {header_->sizeHint().width() / 2, sizeHint().height()}; }

void PanelGroup::place() {
    const int w = width();
    header_->setGeometry(0, 0, w, int(headerHeight));
    const int full = bodyHeight(w);
    const qreal shown = std::clamp(openAmount(), 0.0, 1.0);
    const int visible = int(std::ceil(full * shown));
    clip_->setGeometry(0, int(headerHeight), w, visible);
    // The body is shifted up by its hidden part, so its bottom edge shows first. For example, with
    // a 200-pixel body a quarter open, 50 pixels show, and the body sits at y = -150.
    const int offset = slide_ ? -int(std::round(full * (1.0 - shown))) : 0;
    body_->setGeometry(0, offset, w, full);
    if (fade_) fade_->setOpacity(shown);
    // The clip stays visible while any part shows, or while the section is open and its height is
    // still growing from zero.
    clip_->setVisible(visible > 0 || open_);
}

void PanelGroup::settle() {
    // At rest the controls draw straight, without the cost of an effect.
    if (fade_) {
        body_->setGraphicsEffect(nullptr);
        fade_ = nullptr;
    }
    // At rest, visibility follows the open state alone, so a closed section takes no paint or
    // input.
    clip_->setVisible(open_);
    place();
}

void PanelGroup::resizeEvent(QResizeEvent*) { place(); }

bool PanelGroup::eventFilter(QObject* watched, QEvent* event) {
    // A layout request from the body means the controls' size changed; the group's height and the
    // body's placement are refreshed.
    if (watched == body_ && event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        place();
    }
    return QWidget::eventFilter(watched, event);
}

void PanelGroup::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(QRectF(0, height() - 1, width(), 1), Ink::hairline());
}

}  // namespace lumivid

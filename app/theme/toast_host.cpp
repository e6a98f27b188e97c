/*
 * Draws toasts from a Toaster as rounded pills at the bottom of the parent widget, in a band that
 * lets every click through. Each change of the current toast adds a Pill that animates its
 * presence up to 1 and sends the other pills animating down to 0. Leaving pills are kept until
 * their animation ends, so an arriving and a departing toast are drawn together. A pill's layout
 * is worked out afresh from its text and the host's width whenever it is needed. A sibling
 * ToastHitArea over the current pill catches clicks and passes them to pressAction, which fires
 * the action only inside the button.
 */
#include "app/theme/toast_host.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>

#include "app/polish/reduced_motion.h"
#include "app/theme/fonts.h"
#include "app/theme/ink.h"
#include "app/theme/symbols.h"
#include "core/common/ci_color.h"

namespace lumivid {

namespace {

constexpr qreal kSidePadding = 14.0;
constexpr qreal kSpacing = 10.0;
constexpr qreal kCornerRadius = 9.0;
constexpr qreal kDividerHeight = 14.0;
constexpr qreal kSymbolSize = 13.0;
constexpr qreal kTextSize = 12.5;
constexpr qreal kShadowBlur = 18.0;
constexpr qreal kShadowOffsetY = 8.0;
constexpr qreal kShadowOpacity = 0.45;
constexpr qreal kFillOpacity = 0.97;
// Room above the pill for its shadow, and beside it so a long text never touches the edges.
constexpr qreal kTopRoom = 24.0;
constexpr qreal kEdgeRoom = 16.0;
// A long text wraps at this width even where the window has room for one long line: a line
// much longer reads badly. It wraps sooner where the window is narrower; nothing is cut.
constexpr qreal kLongestToastLine = 560.0;
// Above and below the text of a pill of several lines.
constexpr qreal kToastTextMargin = 10.0;

const QColor& pillFill() {
    // Static, so the colour is made once and reused by every paint.
    static const QColor color = ciColor("#1B1726");
    return color;
}

QFont textFont() { return Fonts::font(FontDesign::text, kTextSize, QFont::Medium); }

QFont buttonFont() { return Fonts::font(FontDesign::text, kTextSize, QFont::DemiBold); }

// `text` broken into lines of at most `width`: at word boundaries, and inside a word only when
// the word alone is longer than a line (a long path).
QStringList toastLines(const QString& text, const QFont& font, qreal width) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    // One line per call until the text runs out; each is trimmed so a space at a break does not
    // count in its measured width.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

}  // namespace

struct ToastHost::Pill {
    Toaster::Toast toast;
    // Drives both opacity and the rise from the bottom edge: 0 is gone, 1 is at rest.
    Animator presence{0.0};
    Animator symbolScale{1.0};
    bool leaving = false;
    bool moves = true;  // rises from the bottom edge, or only fades
};

struct ToastHost::PillLayout {
    qreal width = 0;
    qreal height = ToastHost::pillHeight;
    QRectF symbol;  // all relative to the pill's top-left corner
    QRectF text;
    QStringList lines;
    QRectF divider;
    QRectF button;
};

// Catches clicks on a pill with an action; lives beside the host under the same parent because
// the host itself lets every click through.
class ToastHitArea final : public QWidget {
public:
    ToastHitArea(QWidget* parent, std::function<void(const QPointF&)> onClick)
        : QWidget(parent), onClick_(std::move(onClick)) {
        setAttribute(Qt::WA_NoSystemBackground);
        setCursor(Qt::ArrowCursor);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        // Only a left press arms the click, so a click needs a left press and a left release.
        pressed_ = event->button() == Qt::LeftButton;
        event->accept();
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        event->accept();
        // A release outside the area only disarms.
        if (pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            pressed_ = false;
            // Passed in the parent's coordinates, which pressAction turns back into the host's.
            onClick_(mapToParent(event->position()));
        }
        pressed_ = false;
    }

private:
    std::function<void(const QPointF&)> onClick_;
    bool pressed_ = false;
};

ToastHost::ToastHost(Toaster& toaster, qreal bottom, QWidget* parent)
    : QWidget(parent), toaster_(toaster), bottom_(bottom) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    // Without a parent there is no hit area, so no action can be clicked.
    if (parent != nullptr) {
        parent->installEventFilter(this);
        hitArea_ = new ToastHitArea(parent, [this](const QPointF& point) { pressAction(point); });
        hitArea_->hide();
    }
    connect(&toaster_, &Toaster::currentChanged, this, &ToastHost::onCurrentChanged);
    followParent();
    if (toaster_.current()) {
        // A host made while a toast shows draws it at rest.
        auto pill = std::make_unique<Pill>();
        pill->toast = *toaster_.current();
        // Straight to rest, with no animation.
        pill->presence.jumpTo(1.0);
        pill->presence.setOnFrame([this] { update(); });
        pill->symbolScale.setOnFrame([this] { update(); });
        pills_.push_back(std::move(pill));
        updateHitArea();
    }
}

// The hit area is a child of the parent, not of the host, so it would outlive the host without
// this.
ToastHost::~ToastHost() { delete hitArea_.data(); }

void ToastHost::followParent() {
    const QWidget* parent = parentWidget();
    if (parent == nullptr) {
        return;
    }
    // The width first: how many lines a toast takes depends on it.
    setGeometry(0, y(), parent->width(), height());
    // Band height is the tallest pill plus the room below it and kTopRoom above for the shadow: a
    // pill of 60 with bottom_ 20 gives a band of 104.
    const int bandHeight = int(std::ceil(tallestPill() + bottom_ + kTopRoom));
    // Anchored to the parent's bottom edge, full width.
    setGeometry(0, parent->height() - bandHeight, parent->width(), bandHeight);
    raise();
    updateHitArea();
}

bool ToastHost::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget()) {
        switch (event->type()) {
            // A new parent width can change how a toast wraps, so the band is laid out again.
            case QEvent::Resize: followParent(); break;
            case QEvent::ChildAdded:
                // Stay above controls added after us.
                raise();
                if (!hitArea_.isNull()) {
                    hitArea_->raise();
                }
                break;
            default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

ToastHost::PillLayout ToastHost::layoutFor(const Toaster::Toast& toast) const {
    PillLayout layout;
    const QSizeF symbolSize = Symbols::size(toast.symbol, kSymbolSize);
    const QFontMetricsF textMetrics(textFont());
    const QFontMetricsF buttonMetrics(buttonFont());
    const qreal buttonWidth = toast.showsButton() ? buttonMetrics.horizontalAdvance(*toast.actionTitle) : 0.0;
    // Everything beside the text: both paddings, the symbol and its spacing, and for a button the
    // 1-pixel divider with spacing on each side plus the button title.
    const qreal fixed = 2 * kSidePadding + (symbolSize.width() > 0 ? symbolSize.width() + kSpacing : 0.0) +
                        (toast.showsButton() ? 2 * kSpacing + 1.0 + buttonWidth : 0.0);
    // At least a few words a line, however narrow the window: the pill may then reach past its
    // edge room, but every word shows.
    const qreal room = std::max<qreal>(textMetrics.averageCharWidth() * 12,
                                       std::min(kLongestToastLine, width() - 2 * kEdgeRoom - fixed));
    layout.lines = QStringList{toast.text};
    qreal textWidth = std::ceil(textMetrics.horizontalAdvance(toast.text));
    // Only a text too wide for one line is wrapped; the pill then grows with its line count but is
    // never shorter than pillHeight.
    if (textWidth > room) {
        layout.lines = toastLines(toast.text, textFont(), room);
        textWidth = 0;
        // The text box is as wide as its widest line, which is often narrower than the room.
        for (const QString& line : layout.lines) textWidth = std::max(textWidth, textMetrics.horizontalAdvance(line));
        textWidth = std::ceil(textWidth);
        layout.height = std::max(pillHeight, std::ceil(textMetrics.lineSpacing() * qreal(layout.lines.size()) +
                                                       2 * kToastTextMargin));
    }

    qreal x = kSidePadding;
    if (symbolSize.width() > 0) {
        layout.symbol = QRectF(x, 0, symbolSize.width(), layout.height);
        x += symbolSize.width() + kSpacing;
    }
    layout.text = QRectF(x, 0, textWidth, layout.height);
    x += textWidth;
    if (toast.showsButton()) {
        x += kSpacing;
        // The divider is centred vertically whatever the pill's height.
        layout.divider = QRectF(x, (layout.height - kDividerHeight) / 2, 1.0, kDividerHeight);
        x += 1.0 + kSpacing;
        layout.button = QRectF(x, 0, buttonWidth, layout.height);
        x += buttonWidth;
    }
    layout.width = std::ceil(x + kSidePadding);
    return layout;
}

qreal ToastHost::tallestPill() const {
    qreal tallest = pillHeight;
    // The current toast counts even before its pill exists, and leaving pills count too, so the
    // band fits both while they cross.
    if (toaster_.current()) tallest = std::max(tallest, layoutFor(*toaster_.current()).height);
    for (const auto& pill : pills_) tallest = std::max(tallest, layoutFor(pill->toast).height);
    return tallest;
}

QRectF ToastHost::pillRect() const {
    if (!toaster_.current()) {
        return {};
    }
    const PillLayout layout = layoutFor(*toaster_.current());
    // The resting place of the current toast, centred and bottom_ above the host's bottom; it
    // ignores any animation.
    return {std::round((width() - layout.width) / 2), height() - bottom_ - layout.height, layout.width,
            layout.height};
}

QStringList ToastHost::shownLines() const {
    if (!toaster_.current()) return {};
    return layoutFor(*toaster_.current()).lines;
}

QRectF ToastHost::actionButtonRect() const {
    if (!toaster_.current() || !toaster_.current()->showsButton()) {
        return {};
    }
    // The button's rect inside the pill, moved into the host's coordinates.
    return layoutFor(*toaster_.current()).button.translated(pillRect().topLeft());
}

bool ToastHost::catchesClicks() const { return !hitArea_.isNull() && hitArea_->isVisible(); }

void ToastHost::updateHitArea() {
    if (hitArea_.isNull()) {
        return;
    }
    // The hit area follows toasts with an action; the Toast decides that through hasAction().
    const bool catches = toaster_.current().has_value() && toaster_.current()->hasAction();
    if (!catches) {
        hitArea_->hide();
        return;
    }
    // Host and hit area are siblings, so the pill is moved by the host's position into the
    // parent's coordinates.
    hitArea_->setGeometry(pillRect().translated(pos()).toAlignedRect());
    hitArea_->show();
    hitArea_->raise();
}

void ToastHost::pressAction(const QPointF& parentPoint) {
    if (!toaster_.current()) {
        return;
    }
    // Back from the parent's coordinates to the host's, to compare with the button rect.
    if (actionButtonRect().contains(parentPoint - QPointF(pos()))) {
        toaster_.triggerAction(toaster_.current()->id);
    }
}

void ToastHost::dropFinishedPills() {
    // A pill goes only once it is leaving and its fade has ended.
    std::erase_if(pills_,
                  [](const std::unique_ptr<Pill>& pill) { return pill->leaving && !pill->presence.isRunning(); });
}

void ToastHost::onCurrentChanged(const Animation& animation) {
    // Dropping first keeps a finished pill from counting as the one already shown.
    dropFinishedPills();
    const std::optional<Toaster::Toast>& current = toaster_.current();
    // With less motion asked for, arriving and leaving pills only fade.
    const bool moves = !reducedMotion();
    for (auto& pill : pills_) {
        // Pills already leaving keep their animation, and the pill of the current toast stays.
        if (pill->leaving || (current && pill->toast.id == current->id)) {
            continue;
        }
        pill->leaving = true;
        pill->moves = moves;
        pill->presence.animateTo(0.0, animation);
    }
    // Matching by id keeps a second pill from being made for a toast already drawn.
    const bool alreadyShown = current && std::any_of(pills_.begin(), pills_.end(),
                                                     [&](const auto& pill) { return pill->toast.id == current->id; });
    if (current && !alreadyShown) {
        auto pill = std::make_unique<Pill>();
        pill->toast = *current;
        pill->moves = moves;
        pill->presence.setOnFrame([this] { update(); });
        pill->symbolScale.setOnFrame([this] { update(); });
        pill->presence.animateTo(1.0, animation);
        // The symbol gives a small bounce as each new toast arrives.
        pill->symbolScale.jumpTo(0.75);
        pill->symbolScale.animateTo(1.0, Animation::spring(0.3, 0.5));
        pills_.push_back(std::move(pill));
    }
    // A toast of several lines needs a taller band.
    followParent();
    update();
}

void ToastHost::paintEvent(QPaintEvent*) {
    // Also dropped here, so finished pills leave even when the current toast does not change.
    dropFinishedPills();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    for (const auto& pill : pills_) {
        paintPill(painter, *pill);
    }
}

void ToastHost::paintPill(QPainter& painter, const Pill& pill) {
    const double presence = pill.presence.value();
    // Only the opacity is clamped; the position below uses the raw presence, so a value past 1
    // moves the pill without making it more opaque.
    const qreal opacity = std::clamp(presence, 0.0, 1.0);
    if (opacity <= 0.0) {
        return;
    }
    const PillLayout layout = layoutFor(pill.toast);
    const qreal restY = height() - bottom_ - layout.height;
    const qreal travel = layout.height + bottom_;
    // At presence 0 the pill is layout.height + bottom_ lower, so its top is exactly at the host's
    // bottom edge.
    const qreal y = restY + (pill.moves ? (1.0 - presence) * travel : 0.0);
    const QRectF rect(std::round((width() - layout.width) / 2), y, layout.width, layout.height);

    painter.save();
    painter.setOpacity(opacity);

    // One shadow image serves every pill and is made again only when the size it was made for no
    // longer matches.
    if (!shadow_ || !shadow_->matches(rect.size(), kCornerRadius, kShadowBlur, Qt::black)) {
        shadow_.emplace(rect.size(), kCornerRadius, kShadowBlur, Qt::black);
    }
    painter.save();
    painter.setOpacity(opacity * kShadowOpacity);
    // Drawn out by the shadow's margin so the blur spreads around the pill, and lowered by
    // kShadowOffsetY.
    painter.drawImage(rect.topLeft() + QPointF(-shadow_->margin(), kShadowOffsetY - shadow_->margin()),
                      shadow_->image());
    painter.restore();

    QPainterPath shape;
    shape.addRoundedRect(rect, kCornerRadius, kCornerRadius);
    QColor fill = pillFill();
    fill.setAlphaF(float(kFillOpacity));
    painter.fillPath(shape, fill);
    QPainterPath border;
    // Inset by half a pixel so the 1-pixel stroke falls inside the fill's edge.
    border.addRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius - 0.5, kCornerRadius - 0.5);
    painter.strokePath(border, QPen(Ink::hairlineStrong(), 1.0));

    const QPointF origin = rect.topLeft();
    if (!layout.symbol.isEmpty()) {
        painter.save();
        const QRectF box = layout.symbol.translated(origin);
        const qreal scale = pill.symbolScale.value();
        // Scaled about the symbol's centre, so the bounce grows from its middle.
        painter.translate(box.center());
        painter.scale(scale, scale);
        painter.translate(-box.center());
        Symbols::draw(painter, box, pill.toast.symbol, pill.toast.tint, kSymbolSize);
        painter.restore();
    }
    painter.setFont(textFont());
    painter.setPen(Ink::text());
    const QFontMetricsF textMetrics(textFont());
    const QRectF textBox = layout.text.translated(origin);
    // The lines are centred as one block on the text box's centre.
    qreal lineTop = textBox.center().y() - textMetrics.lineSpacing() * qreal(layout.lines.size()) / 2;
    for (const QString& line : layout.lines) {
        // Each line gets a pixel more than measured and no clipping, so rounding cannot cut its
        // last glyph.
        painter.drawText(QRectF(textBox.left(), lineTop, textBox.width() + 1, textMetrics.lineSpacing()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, line);
        lineTop += textMetrics.lineSpacing();
    }
    if (pill.toast.showsButton()) {
        painter.fillRect(layout.divider.translated(origin), Ink::hairlineStrong());
        painter.setFont(buttonFont());
        painter.setPen(Ink::accent());
        // The button title is drawn in the accent, beside the divider.
        painter.drawText(layout.button.translated(origin), Qt::AlignLeft | Qt::AlignVCenter, *pill.toast.actionTitle);
    }
    painter.restore();
}

}  // namespace lumivid

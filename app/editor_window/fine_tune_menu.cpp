/*
 * Draws the face of a choice menu and builds its popup list afresh on each click. setItems stores
 * titles and swatches, setFace sets what the closed face shows, and setCurrentIndex picks the
 * checked row; openMenu reads all three only when it builds a list. Choosing a row emits chosen
 * with its index and leaves the face unchanged until setFace is called again. sizeHint measures
 * the same padding, swatch, title and chevron that paintEvent lays out from left and right.
 */
#include "app/editor_window/fine_tune_menu.h"

#include <QFontMetricsF>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "app/theme/ink.h"
#include "app/theme/popup_placement.h"
#include "app/theme/symbols.h"
#include "app/theme/typo.h"

namespace lumivid {

namespace {

constexpr qreal kSidePadding = 8.0;
constexpr int kListSwatch = 14;
constexpr qreal kMenuSpacing = 8.0;
constexpr qreal kSwatch = 16.0;
constexpr qreal kSwatchRadius = 4.0;
constexpr qreal kPlateRadius = 6.0;
constexpr qreal kMenuChevronSize = 9.0;
constexpr int kMenuGap = 2;

// A swatch as the face draws it, `side` across: the two colours corner to corner in a rounded
// square with a hairline inside its edge.
void paintSwatch(QPainter& painter, const QRectF& swatch, const QColor& from, const QColor& to) {
    QLinearGradient fill(swatch.topLeft(), swatch.bottomRight());
    fill.setColorAt(0.0, from);
    fill.setColorAt(1.0, to);
    QPainterPath swatchShape;
    swatchShape.addRoundedRect(swatch, kSwatchRadius, kSwatchRadius);
    painter.fillPath(swatchShape, fill);
    painter.setPen(QPen(Ink::hairlineStrong(), 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(swatch.adjusted(0.5, 0.5, -0.5, -0.5), kSwatchRadius - 0.5, kSwatchRadius - 0.5);
}

QIcon swatchIcon(const QColor& from, const QColor& to, qreal scale) {
    // The pixmap is scale times larger and carries that ratio, so the 14-point icon stays sharp: a
    // scale of 2 gives a 28×28 pixmap painted in 14×14 logical coordinates.
    QPixmap pixmap(QSize(kListSwatch, kListSwatch) * scale);
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    paintSwatch(painter, QRectF(0, 0, kListSwatch, kListSwatch), from, to);
    return QIcon(pixmap);
}

}  // namespace

FineTuneMenu::FineTuneMenu(QWidget* parent) : QAbstractButton(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, &FineTuneMenu::openMenu);
}

void FineTuneMenu::setItems(const QStringList& items, const QList<Swatch>& swatches) {
    items_ = items;
    swatches_ = swatches;
}

void FineTuneMenu::setFace(const QString& title, const QColor& from, const QColor& to) {
    // Skips the relayout and repaint when sync passes the face it already shows.
    if (title == text() && from == from_ && to == to_) return;
    setText(title);
    setAccessibleName(title);
    from_ = from;
    to_ = to;
    // sizeHint depends on the title's width, so the layout has to ask again.
    updateGeometry();
    update();
}

void FineTuneMenu::openMenu() {
    // A list still open is closed before the new one. WA_DeleteOnClose frees each list once it
    // closes, and the QPointer menu_ then reads null.
    if (menu_) menu_->close();
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (int i = 0; i < items_.size(); ++i) {
        QAction* item = menu->addAction(items_[i]);
        // The current choice carries the check; every item shows what it looks like.
        item->setCheckable(true);
        item->setChecked(i == current_);
        // When there are fewer swatches than items, the remaining rows get no icon.
        if (i < swatches_.size())
            item->setIcon(swatchIcon(swatches_[i].first, swatches_[i].second, devicePixelRatioF()));
        // i is captured by value, so each action reports its own row.
        connect(item, &QAction::triggered, this, [this, i] { emit chosen(i); });
    }
    menu_ = menu;
    // The list opens under the face, aligned with its leading edge, or above it near the
    // screen's bottom. Qt would only push it up over the face.
    menu->setMinimumWidth(width());
    menu->ensurePolished();
    menu->popup(PopupPlacement::topLeftFor(menu->sizeHint(), this, kMenuGap));
}

QSize FineTuneMenu::sizeHint() const {
    const qreal title = QFontMetricsF(Typo::body()).horizontalAdvance(text());
    const qreal chevron = Symbols::size(u"chevron.up.chevron.down", kMenuChevronSize).width();
    // Padding on both sides, then swatch, spacing, title, spacing and chevron, rounded up: a
    // 60-wide title with a 9-wide chevron gives 16 + 16 + 8 + 60 + 8 + 9 = 117.
    return {int(std::ceil(2 * kSidePadding + kSwatch + kMenuSpacing + title + kMenuSpacing + chevron)), int(faceHeight)};
}

// Room for the swatch plus 40 for an elided title: 16 + 16 + 40 = 72.
QSize FineTuneMenu::minimumSizeHint() const { return {int(2 * kSidePadding + kSwatch + 40), int(faceHeight)}; }

void FineTuneMenu::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF plate = QRectF(rect());
    QPainterPath plateShape;
    plateShape.addRoundedRect(plate, kPlateRadius, kPlateRadius);
    // While the button is pressed, the plate takes the hover colour.
    painter.fillPath(plateShape, isDown() ? Ink::raisedHover() : Ink::raised());
    painter.setPen(QPen(Ink::hairline(), 1.0));
    painter.drawRoundedRect(plate.adjusted(0.5, 0.5, -0.5, -0.5), kPlateRadius - 0.5, kPlateRadius - 0.5);

    const QRectF swatch(kSidePadding, (height() - kSwatch) / 2, kSwatch, kSwatch);
    paintSwatch(painter, swatch, from_, to_);

    const QSizeF chevron = Symbols::size(u"chevron.up.chevron.down", kMenuChevronSize);
    const QRectF chevronBox(width() - kSidePadding - chevron.width(), (height() - chevron.height()) / 2,
                            chevron.width(), chevron.height());
    Symbols::draw(painter, chevronBox, u"chevron.up.chevron.down", Ink::text3(), kMenuChevronSize);

    const qreal titleLeft = swatch.right() + kMenuSpacing;
    // The title fills the gap between swatch and chevron. The width is clamped at 0 on a very
    // narrow face, and a title that does not fit is cut with an ellipsis.
    const QRectF titleRect(titleLeft, 0, std::max<qreal>(0.0, chevronBox.left() - kMenuSpacing - titleLeft), height());
    painter.setFont(Typo::body());
    painter.setPen(Ink::text());
    painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(Typo::body()).elidedText(text(), Qt::ElideRight, titleRect.width()));
}

}  // namespace lumivid

/*
 * Paints the strip's scrolling row: the panel colour, a film band centred vertically, and a soft
 * shadow under each shown card near the exposed area. The band is drawn by tiling a pixmap of 32
 * hole pitches, which is rebuilt when the band height or the device pixel ratio changes. Shadows
 * come from a small cache keyed by card size and state. The row keeps a reference to the card
 * vector it is given, so it sees that vector's later changes, and the vector must outlive the row.
 */
#include "app/storyboard/strip_row.h"

#include <QPaintEvent>
#include <QPainter>

#include <cmath>
#include <map>
#include <tuple>

#include "app/polish/soft_shadow.h"
#include "app/storyboard/shot_card.h"
#include "app/storyboard/shot_strip.h"
#include "app/theme/film_band.h"
#include "app/theme/ink.h"

namespace lumivid {

namespace {

// Its last field is ShotStrip::edge, so the holes sit in the same band the strip reserves above
// and below the cards.
constexpr FilmBand::Holes kHoles{7.0, 4.5, 16.0, qreal(ShotStrip::edge)};
// Holes repeat every pitch; a tile of many pitches keeps the tiled draw to a few copies.
constexpr int kTilePitches = 32;
// The shadow is shifted down by this many pixels, so it shows more below a card than above it.
constexpr qreal kShadowDrop = 3.0;

QColor shadowBlack(qreal alpha) {
    QColor color(Qt::black);
    color.setAlphaF(float(alpha));
    return color;
}

// The three shadows a card casts (resting, selected, lifted under the pointer), made once per
// card size.
const SoftShadow& shadowFor(const QSize& size, bool hover, bool selected) {
    using Key = std::tuple<int, int, int>;
    // Hover outranks selection in the key, so a hovered selected card gets the lifted shadow. A
    // reference returned here stays valid only until a later call clears the cache, and paintEvent
    // draws each one before the next lookup.
    static std::map<Key, SoftShadow> cache;
    const int kind = hover ? 2 : selected ? 1 : 0;
    const Key key{size.width(), size.height(), kind};
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    // Once more than 12 entries are held, the whole cache is dropped before adding, so at most 13
    // are ever kept.
    if (cache.size() > 12) cache.clear();
    const qreal blur = hover ? 10.0 : 5.0;
    const qreal alpha = hover || selected ? 0.5 : 0.3;
    return cache.emplace(key, SoftShadow(QSizeF(size), ShotCard::cornerRadius, blur, shadowBlack(alpha))).first->second;
}

}  // namespace

StripRow::StripRow(const std::vector<ShotCard*>& cards, QWidget* parent) : QWidget(parent), cards_(cards) {
    // paintEvent fills every exposed pixel itself, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

int StripRow::shadowReach() { return 24; }

void StripRow::setBandHeight(int height) {
    // An unchanged height costs nothing; otherwise the tile is dropped so bandTile draws it again
    // at the new height.
    if (height == bandHeight_) return;
    bandHeight_ = height;
    tile_ = QPixmap();
    update();
}

const QPixmap& StripRow::bandTile() {
    const qreal ratio = devicePixelRatioF();
    // The tile is also rebuilt when the widget moves to a screen with another pixel ratio. Its
    // height is at least 1 so the pixmap is never empty while the band height is 0.
    if (tile_.isNull() || !qFuzzyCompare(tile_.devicePixelRatio(), ratio)) {
        const QSizeF size(kHoles.pitch * kTilePitches, std::max(1, bandHeight_));
        tile_ = QPixmap((size * ratio).toSize());
        tile_.setDevicePixelRatio(ratio);
        QPainter painter(&tile_);
        FilmBand::paint(painter, size, kHoles);
    }
    return tile_;
}

void StripRow::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect exposed = event->rect();
    painter.fillRect(exposed, Ink::panel());
    // For example, a 200-pixel row with a 160-pixel band puts the band's top at 20.
    const int bandTop = (height() - bandHeight_) / 2;
    const QRect band = QRect(exposed.left(), bandTop, exposed.width(), bandHeight_).intersected(exposed);
    if (!band.isEmpty()) {
        const QPixmap& tile = bandTile();
        const qreal tileWidth = kHoles.pitch * kTilePitches;
        // The holes stay fixed to the row: the tile starts where the exposed part falls in it.
        painter.drawTiledPixmap(QRectF(exposed.left(), bandTop, exposed.width(), bandHeight_), tile,
                                QPointF(std::fmod(qreal(exposed.left()), tileWidth), 0));
    }
    // A card casts its shadow only if its frame, widened by the reach, overlaps the exposed
    // columns. With the exposed part starting at 500, a card ending at 470 reaches only to 494 and
    // is skipped.
    const int reach = shadowReach();
    for (const ShotCard* card : cards_) {
        const QRect frame = card->geometry();
        if (frame.right() + reach < exposed.left()) continue;
        if (frame.left() - reach > exposed.right()) continue;
        if (!card->isVisible()) continue;
        const SoftShadow& shadow = shadowFor(frame.size(), card->isHovered(), card->isSelected());
        // The shadow image carries a margin around the card's size, so it is drawn that far up and
        // left, then dropped.
        painter.drawImage(QPointF(frame.left() - shadow.margin(), frame.top() + kShadowDrop - shadow.margin()),
                          shadow.image());
    }
}

}  // namespace lumivid

/*
 * Lays a day's reels out in columns that follow the widget's width, and makes ReelCard widgets
 * only for the rows that reveal() finds inside the visible area, hiding the others and releasing
 * their pictures. cards_ maps an index into reels_ to a guarded card pointer, so whenever reels_
 * is replaced setReels() rebuilds it, matching cards by project folder so kept cards survive.
 * setReels() also records which folders are new; until settle() clears motion_, makeCard()
 * animates those cards in and reveal() lets moved cards glide. The grid paints every visible
 * card's shadow itself, beneath the card widgets.
 */
#include "app/library/reel_grid.h"

#include <algorithm>
#include <cmath>

#include <QPaintEvent>
#include <QPainter>

#include "app/library/reel_card.h"

namespace lumivid {

// Worked examples: width 800 gives 820/268 = 3 columns, 760/3 = 253 wide, 799 used, left 0. Width
// 500 gives 1 column clamped to 340, left 80. Width 100 gives 1 column of 100, because the lower
// bound shrinks to the width.
ReelGrid::Columns ReelGrid::columnsFor(int width) {
    Columns columns;
    columns.count = std::max(1, (width + columnGap) / (minColumn + columnGap));
    const int available = width - columnGap * (columns.count - 1);
    columns.width = std::clamp(available / columns.count, std::min(minColumn, std::max(width, 1)), maxColumn);
    const int used = columns.width * columns.count + columnGap * (columns.count - 1);
    columns.left = std::max(0, (width - used) / 2);
    return columns;
}

ReelPictures::SmallestCard ReelGrid::smallestCard() {
    // A 16:9 picture box at the narrowest column: 248 × 9/16 = 139.5, rounded to 140.
    const QSizeF box(minColumn, std::round(minColumn * 9.0 / 16.0));
    return {box, ReelCard::lengthBadgeReach(box)};
}

ReelGrid::ReelGrid(std::vector<Project> reels, Hooks hooks, QWidget* parent)
    : QWidget(parent), reels_(std::move(reels)), hooks_(std::move(hooks)) {
    // Height-for-width, so an enclosing layout asks heightForWidth() for the grid's height at each
    // width.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

ReelGrid::~ReelGrid() = default;

int ReelGrid::heightForWidth(int width) const {
    if (reels_.empty()) {
        return 0;
    }
    const Columns columns = columnsFor(width);
    // Ceiling division: 7 reels in 3 columns make 3 rows, with gaps only between rows.
    const int rows = (int(reels_.size()) + columns.count - 1) / columns.count;
    return rows * ReelCard::heightForCardWidth(columns.width) + (rows - 1) * rowGap;
}

QSize ReelGrid::sizeHint() const {
    const int width = std::max(this->width(), minColumn);
    return {width, heightForWidth(width)};
}

QRect ReelGrid::cellRect(int index) const {
    const Columns columns = columnsFor(width());
    const int row = index / columns.count;
    const int column = index % columns.count;
    const int height = ReelCard::heightForCardWidth(columns.width);
    // Row-major, at the current width(): with 3 columns, index 4 is row 1, column 1.
    return QRect(columns.left + column * (columns.width + columnGap), row * (height + rowGap), columns.width, height);
}

ReelCard* ReelGrid::makeCard(int index) {
    const Project& reel = reels_[std::size_t(index)];
    auto* card = new ReelCard(reel, hooks_.number ? hooks_.number(reel) : 0, this);
    // Any hover, lift or arrival change on the card repaints the shadow the grid draws for it.
    connect(card, &ReelCard::liftChanged, this, [this, card] { refreshShadow(card); });
    if (hooks_.made) {
        hooks_.made(*card);
    }
    // Recorded before transitionIn so that reveal(), card() and paintEvent() see it from now on.
    cards_[index] = card;
    // Only cards of folders new in the latest animated setReels() come in, and only until
    // settle().
    if (motion_ && arriving_.contains(reel.folder())) {
        card->transitionIn(*motion_);
    }
    return card;
}

void ReelGrid::refreshShadow(ReelCard* card) {
    // A gliding card's previous position is not kept, so the whole grid is repainted.
    if (card->isGliding()) {
        // It leaves a shadow behind wherever it was a frame ago.
        update();
        return;
    }
    // The shadow spreads up to 16 beyond the picture and 8 below it.
    update(card->geometry().adjusted(-24, -24, 24, 32));
}

void ReelGrid::setReels(std::vector<Project> reels, const std::optional<Animation>& motion) {
    // Built before reels_ is replaced, because cards_ keys are indexes into the old list.
    std::map<std::filesystem::path, QPointer<ReelCard>> made;
    for (const auto& [index, card] : cards_) {
        if (card) {
            made.emplace(reels_[std::size_t(index)].folder(), card);
        }
    }
    std::set<std::filesystem::path> before;
    for (const Project& reel : reels_) {
        before.insert(reel.folder());
    }
    reels_ = std::move(reels);
    motion_ = motion;
    arriving_.clear();
    // Rebuilt with the new indexes; reels without a kept card get one at a later reveal().
    cards_.clear();
    for (std::size_t index = 0; index < reels_.size(); ++index) {
        const Project& reel = reels_[index];
        if (!before.contains(reel.folder())) {
            arriving_.insert(reel.folder());
        }
        const auto kept = made.find(reel.folder());
        if (kept != made.end()) {
            ReelCard* card = kept->second;
            // The record may have changed under the same folder (a rename, a saved edit).
            card->setProject(reel);
            card->setNumber(hooks_.number ? hooks_.number(reel) : 0);
            cards_[int(index)] = card;
            made.erase(kept);
        }
    }
    // What is left in `made` belongs to reels no longer listed; only visible ones are handed to
    // the leave hook, and only when this change animates.
    for (auto& [folder, card] : made) {
        if (motion && hooks_.leave && card->isVisible()) {
            hooks_.leave(*card, *motion);
        }
        card->hide();
        // Deletion waits for the event loop; cards_ no longer holds this card.
        card->deleteLater();
    }
    updateGeometry();
    update();
}

void ReelGrid::settle() {
    motion_.reset();
    arriving_.clear();
}

bool ReelGrid::shows(const std::filesystem::path& folder) const {
    return std::any_of(reels_.begin(), reels_.end(), [&](const Project& reel) { return reel.folder() == folder; });
}

void ReelGrid::updateReel(const Project& reel) {
    // Matched by Project's equality; the grid neither lays out nor repaints, only the made card
    // takes the record.
    const auto it = std::find(reels_.begin(), reels_.end(), reel);
    if (it == reels_.end()) {
        return;
    }
    *it = reel;
    const auto made = cards_.find(int(it - reels_.begin()));
    if (made != cards_.end() && made->second) {
        made->second->setProject(reel);
    }
}

void ReelGrid::reveal(const QRect& area) {
    // Kept so that resizeEvent() can run the same area again at the new column layout.
    revealed_ = area;
    if (reels_.empty() || width() <= 0) {
        return;
    }
    // The rows that meet the area, found by arithmetic: a scroll step costs the cards that
    // change, not a look at every reel.
    const Columns columns = columnsFor(width());
    // Example: row height 300 with the gap, area 450 to 1049 gives rows 1 to 3 (capped at the last
    // row); with 3 columns that is indexes 3 to 11, capped at the last reel.
    const int rowHeight = ReelCard::heightForCardWidth(columns.width) + rowGap;
    const int rows = (int(reels_.size()) + columns.count - 1) / columns.count;
    const int firstRow = std::max(0, area.top() / rowHeight);
    const int lastRow = std::min(rows - 1, area.bottom() / rowHeight);
    // An area wholly above or below the grid gives first 0 and last -1, so every made card is
    // hidden and none is made.
    const bool any = area.bottom() >= 0 && area.top() < heightForWidth(width()) && firstRow <= lastRow;
    const int first = any ? firstRow * columns.count : 0;
    const int last = any ? std::min(int(reels_.size()) - 1, (lastRow + 1) * columns.count - 1) : -1;
    for (auto& [index, card] : cards_) {
        // Cards outside the range that are still shown are hidden, let go of their pictures and
        // are reported to the hidden hook.
        if (card && (index < first || index > last) && !card->isHidden()) {
            card->hide();
            // Out of sight, its pictures would only hold memory.
            card->releasePictures();
            if (hooks_.hidden) {
                hooks_.hidden(*card);
            }
        }
    }
    for (int index = first; index <= last; ++index) {
        auto it = cards_.find(index);
        const bool made = it != cards_.end() && it->second;
        // A missing card is made here; the made hook has handed it its pictures, so only cards
        // made earlier go through the revealed hook.
        ReelCard* card = made ? it->second.data() : makeCard(index);
        const QRect cell = cellRect(index);
        if (card->cell() != cell) {
            // Placed only when its cell changed; motion_ makes it glide only during the animated
            // window.
            card->place(cell, motion_);
        }
        if (card->isHidden()) {
            if (made && hooks_.revealed) {
                hooks_.revealed(*card);
            }
            card->show();
        }
    }
}

ReelCard* ReelGrid::card(const std::filesystem::path& folder) const {
    // Linear over made cards; a listed reel with no card yet gives nullptr too.
    for (const auto& [index, card] : cards_) {
        if (card && reels_[std::size_t(index)].folder() == folder) {
            return card;
        }
    }
    return nullptr;
}

std::vector<ReelCard*> ReelGrid::cards() const {
    std::vector<ReelCard*> out;
    for (const auto& [index, card] : cards_) {
        if (card) {
            out.push_back(card);
        }
    }
    return out;
}

void ReelGrid::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const auto& [index, card] : cards_) {
        if (!card || !card->isVisible()) {
            continue;
        }
        const QRectF picture = card->pictureRect().translated(card->pos());
        // Skips shadows outside the repainted region, using the same margins as refreshShadow().
        if (!event->rect().intersects(picture.toAlignedRect().adjusted(-24, -24, 24, 32))) {
            continue;
        }
        // Saved and restored per card, so one card's opacity and transform do not carry into the
        // next shadow.
        painter.save();
        // Scales about the card's centre, so the shadow grows and fades exactly as the arriving
        // card does.
        if (const qreal presence = card->presence(); presence < 1.0) {
            // The shadow comes in with its card, at the card's opacity and scale.
            const QPointF centre = QRectF(card->geometry()).center();
            painter.setOpacity(presence);
            painter.translate(centre);
            painter.scale(card->presenceScale(), card->presenceScale());
            painter.translate(-centre);
        }
        ReelCard::paintShadow(painter, picture, card->hoverAmount());
        painter.restore();
    }
}

void ReelGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Column count and width depend on the width, so cells are recomputed and cards made, moved or
    // hidden for the last area.
    reveal(revealed_);
}

}  // namespace lumivid

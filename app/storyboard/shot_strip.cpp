#include "app/storyboard/shot_strip.h"

#include <QResizeEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "app/editor/editor_model.h"
#include "app/editor/playback_clock.h"
#include "app/polish/animation.h"
#include "app/polish/motion.h"
#include "app/polish/reduced_motion.h"
#include "app/storyboard/shot_card.h"
#include "app/storyboard/strip_row.h"
#include "app/storyboard/tail_slate.h"
#include "core/shots/storyboard.h"

namespace lumivid {

namespace {

// Clear of the hole bands above and below the cards.
constexpr int kBandGap = ShotStrip::edge + 4;
constexpr double kFollowPlayheadS = 0.35;
constexpr double kRevealSelectionS = 0.3;
// Cards are made for the shots this many cards either side of the view, so a scroll finds them
// ready, and let go twice as far away.
constexpr int kCardsNearView = 48;
constexpr int kCardStep = ShotCard::cardWidth + ShotStrip::spacing;

double progressIn(const Shot& shot, double time) {
    const double length = shot.sourceDuration();
    if (!(length > 0)) return 0.0;
    const double fraction = (time - shot.start) / length;
    return std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
}

}  // namespace

ShotStrip::ShotStrip(EditorModel& model, PlaybackClock& clock, QWidget* parent)
    : QScrollArea(parent), model_(model), clock_(clock) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(false);
    // The editor's keys move between shots; the strip itself is no stop of Tab's (it would show
    // no ring).
    setFocusPolicy(Qt::NoFocus);
    // Given more height, the film and the slate grow with it and the cards stay centred; given
    // less, the cards' pictures shrink down to their least.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    viewport()->setAutoFillBackground(false);
    row_ = new StripRow(cards_);
    slate_ = new TailSlate(row_);
    setWidget(row_);
    scroll_.setOnFrame([this] { horizontalScrollBar()->setValue(int(std::lround(scroll_.value()))); });

    // The cards are the shots; their framing follows the look (a zoom's centre, the aspect),
    // which the preview's renderer has a moment after the settings.
    connect(&model_, &EditorModel::shotsChanged, this, &ShotStrip::rebuild);
    connect(&model_.preview(), &PreviewSession::rendererChanged, this, &ShotStrip::rebuild);
    // Zoom cards frame what the pointer did: drawn again once its log is read.
    connect(&model_.preview(), &PreviewSession::eventsChanged, this, &ShotStrip::rebuild);
    connect(&model_.preview(), &PreviewSession::compositionChanged, this, &ShotStrip::updateSlate);
    // Cards in view draw again and pick up their new thumbnail; the rest will when they show.
    connect(&model_.pictures(), &EditorPictureSet::thumbsChanged, row_, qOverload<>(&QWidget::update));
    connect(&model_.reel(), &ReelEdit::selectionChanged, this, &ShotStrip::followSelection);
    connect(&clock_, &PlaybackClock::timeChanged, this, &ShotStrip::followPlayhead);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &ShotStrip::followScroll);
    rebuild();
    // What is selected and played when the strip first shows is where it starts, not a move.
    lastPlayheadId_ = playheadShotId();
    lastSelectedId_ = selectedShotId();
}

ShotStrip::~ShotStrip() = default;

ShotCard* ShotStrip::card(std::uint64_t shotKey) const {
    const auto found = byKey_.find(shotKey);
    return found == byKey_.end() ? nullptr : found->second;
}

TailSlate* ShotStrip::tailSlate() const { return slate_; }

QRect ShotStrip::cardFrame(const ShotCard* card) const {
    // The card's resting place: a lifted or gliding card still counts as where it stands.
    return {card->home(), card->size()};
}

int ShotStrip::cardTop() const {
    // Squeezed below its least height the strip still lays the cards out at their least.
    const int viewportHeight = std::max(viewport()->height(), minimumSizeHint().height());
    return (viewportHeight - ShotCard::heightFor(pictureHeight())) / 2;
}

QRect ShotStrip::frameAt(std::size_t index) const {
    return {sidePadding + int(index) * kCardStep, cardTop(), ShotCard::cardWidth, ShotCard::heightFor(pictureHeight())};
}

std::optional<int> ShotStrip::scrollTarget() const {
    if (!scroll_.isRunning()) return std::nullopt;
    return int(std::lround(scroll_.target()));
}

int ShotStrip::scrollPosition() const { return horizontalScrollBar()->value(); }

int ShotStrip::maxScroll() const { return std::max(0, row_->width() - viewport()->width()); }

double ShotStrip::fullPictureHeight() const { return ShotCard::fullPictureHeight(model_.project().sourceSize()); }

QSize ShotStrip::sizeHint() const {
    // A recording taller than 4:3 asks no more room than that: its picture stands narrower.
    const double picture = std::min(fullPictureHeight(), ShotCard::pictureWidth * 3 / 4);
    return {600, ShotCard::heightFor(picture) + 2 * kBandGap};
}

QSize ShotStrip::minimumSizeHint() const { return {0, ShotCard::heightFor(ShotCard::shortestPicture) + 2 * kBandGap}; }

double ShotStrip::pictureHeight() const {
    // The cards fill the height between the hole bands, never more: a taller recording gives
    // a picture narrower than the card.
    const int room = viewport()->height() - 2 * kBandGap;
    return std::max(std::min(fullPictureHeight(), ShotCard::pictureHeightIn(room)), ShotCard::shortestPicture);
}

std::optional<std::uint64_t> ShotStrip::playheadShotId() const {
    const auto shot = Storyboard::shot(clock_.time(), model_.shots());
    return shot ? std::optional(shot->key) : std::nullopt;
}

std::optional<std::uint64_t> ShotStrip::selectedShotId() const {
    const std::optional<Shot> shot = model_.selectedShot();
    return shot ? std::optional(shot->key) : std::nullopt;
}

std::pair<std::size_t, std::size_t> ShotStrip::shotsAround(int cards) const {
    const long long count = static_cast<long long>(model_.shots().size());
    const long long left = horizontalScrollBar()->value() - sidePadding;
    const long long right = left + viewport()->width();
    // Whole steps, rounded down for a place left of the first card too.
    const auto step = [](long long x) { return x >= 0 ? x / kCardStep : -((-x + kCardStep - 1) / kCardStep); };
    const long long first = std::clamp(step(left) - cards, 0LL, count);
    const long long last = std::clamp(step(right) + 1 + cards, first, count);
    return {std::size_t(first), std::size_t(last)};
}

ShotCard* ShotStrip::makeCard(const Shot& shot) {
    auto* card = new ShotCard(model_, shot, row_);
    card->setPictureHeight(pictureHeight());
    connect(card, &ShotCard::standingChanged, this, [this, card] {
        const int reach = StripRow::shadowReach();
        row_->update(card->geometry().adjusted(-reach, -reach, reach, reach));
    });
    card->show();
    return card;
}

void ShotStrip::dropCard(ShotCard* card) {
    // A card may be the one whose menu item made this edit: it goes once that item is done,
    // never during it.
    if (card == playheadCard_) playheadCard_ = nullptr;
    card->hide();
    card->deleteLater();
}

void ShotStrip::markCard(ShotCard* card, std::optional<std::uint64_t> selected, std::optional<std::uint64_t> playing) {
    card->setSelected(selected && card->shot().key == *selected);
    if (playing && card->shot().key == *playing) {
        card->setProgress(progressIn(card->shot(), clock_.time()));
        playheadCard_ = card;
    } else {
        card->setProgress(std::nullopt);
    }
}

void ShotStrip::rebuild() {
    const std::vector<Shot>& shots = model_.shots();
    rebuilding_ = true;
    // The first cards simply stand there; later changes of the list move.
    const bool animate = built_;
    built_ = true;
    const bool plain = reducedMotion();
    const Animation motion = plain ? Motion::fade() : Motion::spring();

    std::unordered_map<ShotCard*, int> before;
    before.reserve(cards_.size());
    for (ShotCard* card : cards_) before.emplace(card, card->pos().x());
    std::unordered_map<std::uint64_t, ShotCard*> kept = std::move(byKey_);
    byKey_.clear();
    cards_.clear();
    playheadCard_ = nullptr;
    // The row takes the new list's width first: the scroll may have to move back with it.
    sizeRow();
    const auto [first, last] = shotsAround(kCardsNearView);
    std::vector<ShotCard*> entering;
    cards_.reserve(last - first);
    byKey_.reserve(last - first);
    for (std::size_t i = first; i < last; ++i) {
        const Shot& shot = shots[i];
        ShotCard* card = nullptr;
        if (const auto it = kept.find(shot.key); it != kept.end()) {
            card = it->second;
            kept.erase(it);
            card->setShot(shot);
            card->refreshFraming();
        } else {
            card = makeCard(shot);
            // A shot the reel did not have comes in; one the strip had no card for simply stands.
            if (animate && !knownKeys_.contains(shot.key)) entering.push_back(card);
        }
        cards_.push_back(card);
        byKey_.emplace(shot.key, card);
    }
    firstCard_ = first;
    for (const auto& [key, card] : kept) {
        // The shot went: its card fades out where it stood. A shot still there but far from view
        // only has its card let go.
        if (animate && !model_.shotIndex(key)) {
            card->leave(motion);
        } else {
            dropCard(card);
        }
    }
    knownKeys_.clear();
    knownKeys_.reserve(shots.size());
    for (const Shot& shot : shots) knownKeys_.insert(shot.key);
    placeCards();
    if (animate) {
        const std::unordered_set<ShotCard*> arrived(entering.begin(), entering.end());
        for (ShotCard* card : entering)
            card->enter(motion, plain ? ShotCard::Entrance::fade : ShotCard::Entrance::grow);
        for (ShotCard* card : cards_) {
            if (arrived.contains(card)) continue;
            const auto was = before.find(card);
            if (was == before.end() || was->second == card->home().x()) continue;
            card->move(was->second, card->y());
            card->slideHome(motion);
        }
    }
    updateSlate();
    // Selection and playhead marks for the new list, without moving the strip.
    const auto selected = selectedShotId();
    const auto playing = playheadShotId();
    for (ShotCard* card : cards_) markCard(card, selected, playing);
    lastSelectedId_ = selected;
    lastPlayheadId_ = playing;
    rebuilding_ = false;
}

void ShotStrip::followScroll() {
    if (rebuilding_) return;
    const std::vector<Shot>& shots = model_.shots();
    const auto [first, last] = shotsAround(kCardsNearView);
    const auto [holdFirst, holdLast] = shotsAround(2 * kCardsNearView);
    const std::size_t madeFirst = firstCard_;
    const std::size_t madeLast = firstCard_ + cards_.size();
    if (first >= madeFirst && last <= madeLast && madeFirst >= holdFirst && madeLast <= holdLast) return;
    // The cards still near enough stay when they join up with those to make; after a long jump
    // only the shots around the view get cards.
    std::size_t from = first;
    std::size_t to = last;
    const std::size_t keepFirst = std::max(madeFirst, holdFirst);
    const std::size_t keepLast = std::min(madeLast, holdLast);
    if (keepFirst < keepLast && keepFirst <= last && keepLast >= first) {
        from = std::min(first, keepFirst);
        to = std::max(last, keepLast);
    }
    std::vector<ShotCard*> made;
    made.reserve(to - from);
    std::vector<ShotCard*> fresh;
    for (std::size_t i = from; i < to; ++i) {
        if (i >= madeFirst && i < madeLast) {
            made.push_back(cards_[i - madeFirst]);
        } else {
            ShotCard* card = makeCard(shots[i]);
            byKey_.emplace(shots[i].key, card);
            made.push_back(card);
            fresh.push_back(card);
        }
    }
    for (std::size_t i = madeFirst; i < madeLast; ++i) {
        if (i >= from && i < to) continue;
        ShotCard* card = cards_[i - madeFirst];
        byKey_.erase(card->shot().key);
        dropCard(card);
    }
    cards_ = std::move(made);
    firstCard_ = from;
    if (fresh.empty()) return;
    placeCards();
    const auto selected = selectedShotId();
    const auto playing = playheadShotId();
    for (ShotCard* card : fresh) markCard(card, selected, playing);
}

void ShotStrip::layoutCards() {
    sizeRow();
    placeCards();
}

void ShotStrip::sizeRow() {
    // Squeezed below its least height the strip still lays the cards out at their least.
    const int viewportHeight = std::max(viewport()->height(), minimumSizeHint().height());
    const int count = int(model_.shots().size());
    const int contentWidth = sidePadding + count * kCardStep + TailSlate::slateWidth + sidePadding;
    row_->resize(std::max(contentWidth, viewport()->width()), viewportHeight);
    row_->setBandHeight(viewportHeight);
    // The slate spans the row's height inside the hole bands, however tall the cards are.
    slate_->setGeometry(sidePadding + count * kCardStep, kBandGap, TailSlate::slateWidth,
                        viewportHeight - 2 * kBandGap);
    row_->update();
}

void ShotStrip::placeCards() {
    const double picture = pictureHeight();
    const int top = cardTop();
    for (std::size_t i = 0; i < cards_.size(); ++i) {
        cards_[i]->setPictureHeight(picture);
        cards_[i]->setHome(QPoint(sidePadding + int(firstCard_ + i) * kCardStep, top));
    }
    row_->update();
}

void ShotStrip::updateSlate() { slate_->setLengths(model_.map().compDuration(), model_.duration()); }

void ShotStrip::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    layoutCards();
    followScroll();
}

void ShotStrip::wheelEvent(QWheelEvent* event) {
    // The strip only moves sideways; an upright wheel turns it too.
    const QPoint pixels = event->pixelDelta();
    const QPoint angle = event->angleDelta();
    int delta = 0;
    if (!pixels.isNull()) {
        delta = std::abs(pixels.x()) > std::abs(pixels.y()) ? pixels.x() : pixels.y();
    } else {
        const int steps = std::abs(angle.x()) > std::abs(angle.y()) ? angle.x() : angle.y();
        delta = steps * (ShotCard::cardWidth + spacing) / 2 / 120;
    }
    if (delta == 0) {
        event->ignore();
        return;
    }
    scroll_.stop();
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - delta);
    event->accept();
}

void ShotStrip::scrollTo(int position, double seconds) {
    const int target = std::clamp(position, 0, maxScroll());
    if (target == horizontalScrollBar()->value() && !scroll_.isRunning()) return;
    if (reducedMotion()) {
        scroll_.stop();
        horizontalScrollBar()->setValue(target);
        return;
    }
    scroll_.jumpTo(horizontalScrollBar()->value());
    scroll_.animateTo(target, Animation::easeInOut(seconds));
}

void ShotStrip::followSelection() {
    const auto selected = selectedShotId();
    for (ShotCard* card : cards_) card->setSelected(selected && card->shot().key == *selected);
    const bool moved = selected != lastSelectedId_;
    lastSelectedId_ = selected;
    if (!moved || !selected) return;
    const std::optional<std::size_t> index = model_.shotIndex(*selected);
    if (!index) return;
    // Into view with the least movement: an edge of the view meets the card's nearer edge.
    const QRect frame = frameAt(*index);
    const int left = horizontalScrollBar()->value();
    const int width = viewport()->width();
    if (frame.left() < left) {
        scrollTo(frame.left(), kRevealSelectionS);
    } else if (frame.right() + 1 > left + width) {
        scrollTo(frame.right() + 1 - width, kRevealSelectionS);
    }
}

void ShotStrip::followPlayhead() {
    const auto playing = playheadShotId();
    ShotCard* now = playing ? card(*playing) : nullptr;
    if (now != playheadCard_) {
        if (playheadCard_ != nullptr) playheadCard_->setProgress(std::nullopt);
        playheadCard_ = now;
    }
    if (now != nullptr) now->setProgress(progressIn(now->shot(), clock_.time()));
    const bool entered = playing != lastPlayheadId_;
    lastPlayheadId_ = playing;
    // Only playback carries the strip along; scrubbing while paused leaves it where it is. The
    // card is made as the strip comes near it.
    const std::optional<std::size_t> index = playing ? model_.shotIndex(*playing) : std::nullopt;
    if (entered && index && clock_.isPlaying()) {
        const QRect frame = frameAt(*index);
        scrollTo(frame.center().x() - viewport()->width() / 2, kFollowPlayheadS);
    }
}

}  // namespace lumivid

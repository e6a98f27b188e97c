#include "app/storyboard/shot_strip.h"

#include <QResizeEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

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
    connect(&model_, &EditorModel::framingChanged, this, &ShotStrip::rebuild);
    // Zoom cards frame what the pointer did: drawn again once its log is read.
    connect(&model_, &EditorModel::eventsChanged, this, &ShotStrip::rebuild);
    connect(&model_, &EditorModel::compositionChanged, this, &ShotStrip::updateSlate);
    // Cards in view draw again and pick up their new thumbnail; the rest will when they show.
    connect(&model_, &EditorModel::thumbsChanged, row_, qOverload<>(&QWidget::update));
    connect(&model_, &EditorModel::selectedShotTimeChanged, this, &ShotStrip::followSelection);
    connect(&clock_, &PlaybackClock::timeChanged, this, &ShotStrip::followPlayhead);
    rebuild();
    // What is selected and played when the strip first shows is where it starts, not a move.
    lastPlayheadId_ = playheadShotId();
    lastSelectedId_ = selectedShotId();
}

ShotStrip::~ShotStrip() = default;

ShotCard* ShotStrip::card(std::uint64_t shotId) const {
    for (ShotCard* card : cards_) {
        if (card->shot().key == shotId) return card;
    }
    return nullptr;
}

TailSlate* ShotStrip::tailSlate() const { return slate_; }

QRect ShotStrip::cardFrame(const ShotCard* card) const {
    // The card's resting place: a lifted or gliding card still counts as where it stands.
    return {card->home(), card->size()};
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
    const auto& at = model_.selectedShotTime();
    if (!at) return std::nullopt;
    const auto shot = Storyboard::shot(*at, model_.shots());
    return shot ? std::optional(shot->key) : std::nullopt;
}

void ShotStrip::rebuild() {
    const std::vector<Shot>& shots = model_.shots();
    std::map<std::uint64_t, ShotCard*> kept;
    for (ShotCard* card : cards_) kept.emplace(card->shot().key, card);
    std::vector<ShotCard*> cards;
    cards.reserve(shots.size());
    std::vector<ShotCard*> entering;
    for (const Shot& shot : shots) {
        ShotCard* card = nullptr;
        if (auto it = kept.find(shot.key); it != kept.end()) {
            card = it->second;
            kept.erase(it);
            card->setShot(shot);
            card->refreshFraming();
        } else {
            card = new ShotCard(model_, shot, row_);
            card->setPictureHeight(pictureHeight());
            connect(card, &ShotCard::standingChanged, this, [this, card] {
                const int reach = StripRow::shadowReach();
                row_->update(card->geometry().adjusted(-reach, -reach, reach, reach));
            });
            card->show();
            entering.push_back(card);
        }
        cards.push_back(card);
    }
    // The first cards simply stand there; later changes of the list move.
    const bool animate = built_;
    built_ = true;
    const bool plain = reducedMotion();
    const Animation motion = plain ? Motion::fade() : Motion::spring();
    // A card may be the one whose menu item made this edit: it goes once that item is done,
    // never during it.
    for (auto& [id, card] : kept) {
        if (animate) {
            card->leave(motion);
        } else {
            card->hide();
            card->deleteLater();
        }
    }
    std::map<ShotCard*, QPoint> before;
    for (ShotCard* card : cards) before.emplace(card, card->pos());
    cards_ = std::move(cards);
    playheadCard_ = nullptr;
    layoutCards();
    if (animate) {
        for (ShotCard* card : entering)
            card->enter(motion, plain ? ShotCard::Entrance::fade : ShotCard::Entrance::grow);
        const std::set<ShotCard*> arrived(entering.begin(), entering.end());
        for (ShotCard* card : cards_) {
            if (arrived.contains(card)) continue;
            if (before.at(card).x() == card->home().x()) continue;
            card->move(before.at(card).x(), card->y());
            card->slideHome(motion);
        }
    }
    updateSlate();
    // Selection and playhead marks for the new list, without moving the strip.
    const auto selected = selectedShotId();
    for (ShotCard* card : cards_) card->setSelected(selected && card->shot().key == *selected);
    lastSelectedId_ = selected;
    const auto playing = playheadShotId();
    for (ShotCard* card : cards_) {
        if (playing && card->shot().key == *playing) {
            card->setProgress(progressIn(card->shot(), clock_.time()));
            playheadCard_ = card;
        } else {
            card->setProgress(std::nullopt);
        }
    }
    lastPlayheadId_ = playing;
}

void ShotStrip::layoutCards() {
    // Squeezed below its least height the strip still lays the cards out at their least.
    const int viewportHeight = std::max(viewport()->height(), minimumSizeHint().height());
    const double picture = pictureHeight();
    for (ShotCard* card : cards_) card->setPictureHeight(picture);
    const int cardHeight = ShotCard::heightFor(picture);
    const int count = int(cards_.size());
    const int step = ShotCard::cardWidth + spacing;
    const int contentWidth = sidePadding + count * step + TailSlate::slateWidth + sidePadding;
    row_->resize(std::max(contentWidth, viewport()->width()), viewportHeight);
    row_->setBandHeight(viewportHeight);
    const int top = (viewportHeight - cardHeight) / 2;
    for (int i = 0; i < count; ++i) {
        cards_[std::size_t(i)]->setHome(QPoint(sidePadding + i * step, top));
    }
    // The slate spans the row's height inside the hole bands, however tall the cards are.
    slate_->setGeometry(sidePadding + count * step, kBandGap, TailSlate::slateWidth, viewportHeight - 2 * kBandGap);
    row_->update();
}

void ShotStrip::updateSlate() { slate_->setLengths(model_.map().compDuration(), model_.duration()); }

void ShotStrip::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    layoutCards();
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
    ShotCard* shown = card(*selected);
    if (shown == nullptr) return;
    // Into view with the least movement: an edge of the view meets the card's nearer edge.
    const QRect frame = cardFrame(shown);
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
    // Only playback carries the strip along; scrubbing while paused leaves it where it is.
    if (entered && now != nullptr && clock_.isPlaying()) {
        const QRect frame = cardFrame(now);
        scrollTo(frame.center().x() - viewport()->width() / 2, kFollowPlayheadS);
    }
}

}  // namespace lumivid

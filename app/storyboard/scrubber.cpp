#include "app/storyboard/scrubber.h"

#include <QHelpEvent>
#include <QLineF>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/editor/editor_model.h"
#include "app/editor/playback_clock.h"
#include "app/polish/reduced_motion.h"
#include "app/polish/with_motion.h"
#include "app/storyboard/scrubber_ticks.h"
#include "app/theme/ink.h"
#include "app/theme/tip_placement.h"
#include "core/shots/storyboard.h"

namespace lumivid {

namespace {

// A recording this short or shorter is laid out as if it lasted this long.
constexpr double kShortestAxis = 0.1;
constexpr double kRulerHeight = 12;
constexpr double kTrackTop = 16;
constexpr double kTrackHeight = 12;
constexpr double kHandleTop = 12;
// A press on a handle that moves less than this is no drag.
constexpr double kDragThreshold = 1;
// A reel with more marks than this on its track jumps to an edit's result: sliding would draw
// every mark again at every frame.
constexpr std::size_t kMostSlidingMarks = 2000;

std::size_t marksOf(const ScrubberScene& scene) {
    return scene.zooms.size() + scene.speeds.size() + scene.cuts.size() + scene.handles.size();
}

}  // namespace

Scrubber::Scrubber(EditorModel& model, PlaybackClock& clock, QWidget* parent)
    : QWidget(parent),
      model_(model),
      clock_(clock),
      bars_(TrackBars::of(model.settings())),
      highlight_([this](int index) { updateHandle(index); }) {
    setFixedHeight(kHeight);
    setMouseTracking(true);
    // Every pixel comes from the drawn picture, the panel's colour included.
    setAttribute(Qt::WA_OpaquePaintEvent);
    travel_.setOnFrame([this] {
        // Its last frame (or a jump) leaves the track at rest.
        if (!travel_.isRunning()) transition_.reset();
        baseDirty_ = true;
        update();
    });
    refresh();
    connect(&model_.reel(), &ReelEdit::written, this, &Scrubber::settingsWritten);
    connect(&clock_, &PlaybackClock::timeChanged, this, &Scrubber::playheadMoved);
}

Scrubber::~Scrubber() = default;

QSize Scrubber::sizeHint() const { return {600, kHeight}; }
QSize Scrubber::minimumSizeHint() const { return {2 * kSideInset + 40, kHeight}; }

double Scrubber::axisWidth() const { return std::max(0, width() - 2 * kSideInset); }

double Scrubber::pointsPerSecond() const {
    const double duration = model_.duration();
    return axisWidth() / (duration > kShortestAxis ? duration : kShortestAxis);
}

double Scrubber::xOf(double seconds) const { return kSideInset + seconds * pointsPerSecond(); }

double Scrubber::timeAt(double x) const {
    const double pps = pointsPerSecond();
    return pps > 0 ? (x - kSideInset) / pps : 0.0;
}

const std::vector<double>& Scrubber::boundaries() const {
    refresh();
    return boundaries_;
}

QRectF Scrubber::handleRect(int index) const {
    refresh();
    if (index < 0 || std::size_t(index) >= boundaries_.size()) return {};
    const QSizeF size = EdgeHandle::size;
    return {xOf(boundaries_[std::size_t(index)]) - size.width() / 2, kHandleTop, size.width(), size.height()};
}

std::optional<int> Scrubber::draggedHandle() const {
    if (!drag_) return std::nullopt;
    return drag_->index;
}

// --- Following the model -------------------------------------------------------------------

ScrubberScene Scrubber::restingScene() const { return ScrubberScene::of(bars_, boundaries(), model_.duration()); }

ScrubberScene Scrubber::shownScene() const { return transition_ ? transition_->at(travel_.value()) : restingScene(); }

void Scrubber::settingsWritten() {
    // Every write is heard, most of them (a padding slider, a colour) change nothing shown here.
    TrackBars bars = TrackBars::of(model_.settings());
    if (bars == bars_) return;
    // An undo or an edit with motion slides from what shows now, even from halfway through the
    // slide before; a drag's steps follow the pointer as they are.
    const std::optional<Animation> motion = MotionTransaction::current();
    std::optional<ScrubberScene> from;
    if (motion && press_ == Press::none && isVisible()) from = shownScene();
    bars_ = std::move(bars);
    // The model has the new shots by the time it tells of the write.
    stale_ = true;
    refresh();
    // At rest first: a jump of the travel ends the transition under way.
    travel_.jumpTo(1.0);
    if (from) {
        ScrubberScene to = restingScene();
        if (marksOf(*from) + marksOf(to) <= kMostSlidingMarks) {
            const auto style =
                reducedMotion() ? ScrubberTransition::Style::crossFade : ScrubberTransition::Style::slide;
            travel_.jumpTo(0.0);
            transition_.emplace(std::move(*from), std::move(to), style);
            travel_.animateTo(1.0, *motion);
        }
    }
    baseDirty_ = true;
    // The handle indices may stand for other boundaries now (an undo from the keyboard); the
    // light comes back with the pointer's next move. A drag keeps its own handle.
    if (press_ == Press::none) hover(std::nullopt);
    update();
}

void Scrubber::playheadMoved(double seconds) {
    const QRectF area = ScrubberPlayhead::area(xOf(seconds), height());
    if (area == playheadArea_) return;
    update(playheadArea_.toAlignedRect());
    update(area.toAlignedRect());
    playheadArea_ = area;
}

void Scrubber::refresh() const {
    if (!stale_) return;
    boundaries_ = Storyboard::boundaries(model_.shots());
    stale_ = false;
}

// --- Drawing -------------------------------------------------------------------------------

void Scrubber::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    baseDirty_ = true;
    playheadArea_ = ScrubberPlayhead::area(xOf(clock_.time()), height());
}

void Scrubber::drawBase() const {
    const qreal dpr = devicePixelRatioF();
    base_ = QPixmap(size() * dpr);
    base_.setDevicePixelRatio(dpr);
    base_.fill(Ink::panel());
    QPainter painter(&base_);
    const double w = axisWidth();
    const double pps = pointsPerSecond();
    painter.translate(kSideInset, 0);
    ScrubberTicks::draw(painter, QSizeF(w, kRulerHeight), pps, model_.duration());
    painter.translate(0, kTrackTop);
    ScrubberBars::draw(painter, QSizeF(w, kTrackHeight), pps, shownScene(), model_.duration());
    baseDirty_ = false;
}

void Scrubber::paintEvent(QPaintEvent* event) {
    refresh();
    if (baseDirty_ || base_.devicePixelRatio() != devicePixelRatioF()) drawBase();
    QPainter painter(this);
    const QRect dirty = event->rect();
    const qreal dpr = base_.devicePixelRatio();
    painter.drawPixmap(QRectF(dirty), base_,
                       QRectF(dirty.x() * dpr, dirty.y() * dpr, dirty.width() * dpr, dirty.height() * dpr));

    drawHandles(painter, dirty);

    const double x = xOf(clock_.time());
    if (ScrubberPlayhead::area(x, height()).intersects(QRectF(dirty))) playhead_.draw(painter, x, height());
}

void Scrubber::drawHandles(QPainter& painter, const QRect& dirty) const {
    const QSizeF size = EdgeHandle::size;
    // A long reel of many shots has far more edges than pixels: a handle on the same device
    // pixel as the one drawn just before, and looking the same, would only be drawn over it.
    const qreal ratio = devicePixelRatioF();
    struct Drawn {
        long long pixel;
        EdgeRole role;
        double lit;
        double opacity;
        bool operator==(const Drawn&) const = default;
    };
    std::optional<Drawn> previous;
    const auto draw = [&](double left, EdgeRole role, double lit, double opacity) {
        const Drawn drawn{std::llround(left * ratio), role, lit, opacity};
        if (drawn == previous) return;
        previous = drawn;
        EdgeHandle::draw(painter, QPointF(left, kHandleTop), role, lit);
    };
    if (transition_) {
        // Sliding, coming or going: every handle where it stands now, as far as it shows.
        for (const ScrubberScene::Handle& handle : transition_->at(travel_.value()).handles) {
            painter.setOpacity(handle.opacity);
            draw(xOf(handle.at) - size.width() / 2, handle.role, handle.index >= 0 ? highlight_.amount(handle.index) : 0.0,
                 handle.opacity);
        }
        painter.setOpacity(1.0);
        return;
    }
    // Only the handles that reach into what is repainted.
    const double half = size.width() / 2;
    const auto first = std::lower_bound(boundaries_.begin(), boundaries_.end(), timeAt(dirty.left() - half - 1));
    const auto last = std::upper_bound(first, boundaries_.end(), timeAt(dirty.right() + half + 1));
    for (auto it = first; it != last; ++it) {
        const int index = int(it - boundaries_.begin());
        draw(handleRect(index).left(), EdgeHandle::role(std::size_t(index), boundaries_.size()), highlight_.amount(index),
             1.0);
    }
}

void Scrubber::updateHandle(int index) {
    const QRectF rect = handleRect(index);
    if (!rect.isEmpty()) update(rect.toAlignedRect().adjusted(-1, -1, 1, 1));
}

// --- Handles under the pointer -------------------------------------------------------------

std::optional<int> Scrubber::handleAt(QPointF position) const {
    refresh();
    const QSizeF size = EdgeHandle::size;
    if (position.y() < kHandleTop || position.y() > kHandleTop + size.height()) return std::nullopt;
    const double half = size.width() / 2;
    const auto first = std::lower_bound(boundaries_.begin(), boundaries_.end(), timeAt(position.x() - half));
    const auto last = std::upper_bound(first, boundaries_.end(), timeAt(position.x() + half));
    std::optional<int> best;
    double bestDistance = 0;
    for (auto it = first; it != last; ++it) {
        // Handles closer together than their width overlap; the one nearest the pointer wins,
        // the later (drawn on top) on a tie.
        const double distance = std::abs(xOf(*it) - position.x());
        if (!best || distance <= bestDistance) {
            best = int(it - boundaries_.begin());
            bestDistance = distance;
        }
    }
    return best;
}

int Scrubber::nearestBoundary(double seconds) const {
    const auto it = std::lower_bound(boundaries_.begin(), boundaries_.end(), seconds);
    if (it == boundaries_.end()) return int(boundaries_.size()) - 1;
    if (it != boundaries_.begin() && seconds - *std::prev(it) < *it - seconds) return int(it - boundaries_.begin()) - 1;
    return int(it - boundaries_.begin());
}

bool Scrubber::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QWidget::event(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const std::optional<int> index = handleAt(help->pos());
    if (!index || press_ != Press::none) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    const QRect box = handleRect(*index).toAlignedRect();
    TipPlacement::show(EdgeHandle::help(EdgeHandle::role(std::size_t(*index), boundaries_.size())), help->globalPos(),
                       this, QRect(mapToGlobal(box.topLeft()), box.size()));
    return true;
}

void Scrubber::hover(std::optional<int> index) {
    if (index == hovered_) return;
    hovered_ = index;
    // The tip belongs to the handle it was asked for.
    QToolTip::hideText();
    lightActiveHandle();
}

void Scrubber::lightActiveHandle() {
    std::optional<int> active = hovered_;
    if (drag_) active = drag_->index;
    if (press_ == Press::handle && !drag_) active = pressedHandle_;
    highlight_.light(active);
    if (active) {
        setCursor(Qt::SizeHorCursor);
    } else {
        unsetCursor();
    }
}

// --- Pressing and dragging -----------------------------------------------------------------

void Scrubber::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || press_ != Press::none) {
        event->ignore();
        return;
    }
    event->accept();
    // A press on a handle belongs to the handle alone: the playhead stays where it is.
    if (const std::optional<int> index = handleAt(event->position())) {
        press_ = Press::handle;
        pressedHandle_ = *index;
        pressedAt_ = event->position();
        QToolTip::hideText();
        lightActiveHandle();
        return;
    }
    press_ = Press::scrub;
    scrubTo(event->position().x());
}

void Scrubber::mouseMoveEvent(QMouseEvent* event) {
    switch (press_) {
        case Press::none: hover(handleAt(event->position())); return;
        case Press::scrub: scrubTo(event->position().x()); return;
        case Press::handle: break;
    }
    if (!drag_) {
        if (QLineF(pressedAt_, event->position()).length() < kDragThreshold) return;
        startDrag();
        if (!drag_) return;
    }
    dragTo(event->position().x());
}

void Scrubber::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || press_ == Press::none) {
        event->ignore();
        return;
    }
    // What the pointer rests on now, which may be another handle than the one pressed.
    hovered_ = rect().contains(event->position().toPoint()) ? handleAt(event->position()) : std::nullopt;
    endPress();
}

void Scrubber::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    if (press_ == Press::none) hover(std::nullopt);
}

void Scrubber::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // No release will come for a press the widget no longer sees; what the drag wrote stays.
    endPress();
    hover(std::nullopt);
    // Shown again, it shows the reel as it is.
    if (std::exchange(transition_, std::nullopt)) {
        travel_.jumpTo(1.0);
        baseDirty_ = true;
    }
}

void Scrubber::scrubTo(double x) {
    // Pausing first, so the playhead stays where the pointer put it.
    if (clock_.isPlaying()) model_.togglePlay();
    model_.seek(timeAt(x));
}

void Scrubber::startDrag() {
    refresh();
    if (std::size_t(pressedHandle_) >= boundaries_.size()) {
        // The reel changed under the press (an undo from the keyboard): that handle is gone.
        endPress();
        return;
    }
    const double at = boundaries_[std::size_t(pressedHandle_)];
    drag_ = Drag{pressedHandle_, at, at};
    model_.beginGesture(QStringLiteral("Move Edge"));
    lightActiveHandle();
}

void Scrubber::dragTo(double x) {
    const double placed = model_.moveEdge(drag_->now, timeAt(x));
    drag_->now = placed;
    refresh();
    if (boundaries_.empty()) {
        endPress();
        return;
    }
    // The boundary list can grow or shrink under the drag (a trim uncovering a segment edge):
    // the dragged handle is the one standing where the drag put it.
    if (const int index = nearestBoundary(placed); index != drag_->index) {
        drag_->index = index;
        highlight_.renumber(index);
    }
    model_.seek(placed);
}

void Scrubber::endPress() {
    press_ = Press::none;
    // The drag becomes one step; one that put the edge back where it was leaves none.
    if (std::exchange(drag_, std::nullopt)) model_.commit();
    lightActiveHandle();
}

}  // namespace lumivid

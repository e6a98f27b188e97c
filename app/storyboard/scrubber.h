#pragma once

#include <QPixmap>
#include <QRectF>
#include <QWidget>

#include <optional>
#include <vector>

#include "app/polish/animator.h"
#include "app/storyboard/edge_handle.h"
#include "app/storyboard/edge_highlight.h"
#include "app/storyboard/scrubber_bars.h"
#include "app/storyboard/scrubber_playhead.h"
#include "app/storyboard/scrubber_scene.h"
#include "app/storyboard/scrubber_transition.h"
#include "app/theme/space.h"

namespace lumivid {

class EditorModel;
class PlaybackClock;

// The thin timeline across the storyboard: a time ruler, a track with the reel's zooms, speeds,
// cuts and trimmed ends, a handle on every shot boundary and the playhead, over the whole
// recording (source seconds, 0 at the left end of the axis, the recording's end at the right).
//
// Pressing or dragging anywhere but on a handle moves the playhead, pausing a playing reel.
// Dragging a handle moves its boundary live in the reel's settings: a shot edge carries the
// segments and splits that meet there, the in and out brackets the trims. The whole drag is one
// undo step.
//
// After an undo or an edit made with motion (a MotionTransaction in force), the track's bars
// and the handles slide to their new places; a change without one, as each step of a drag is,
// shows at once.
//
// The ruler and the track are drawn once into a picture and copied; they are drawn again only
// when what they show or the width changes, and at each frame while they slide. The playhead,
// which moves 60 times a second while the reel plays, repaints only the strips it leaves and
// enters.
class Scrubber : public QWidget {
    Q_OBJECT

public:
    static constexpr int kHeight = 34;
    // The axis starts and ends this far in from the sides, so that the brackets and the
    // playhead at the ends of the reel show whole; the scrubber needs no side margins of its own.
    static constexpr int kSideInset = int(Space::l);

    Scrubber(EditorModel& model, PlaybackClock& clock, QWidget* parent = nullptr);
    ~Scrubber() override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Points per second of source time along the axis.
    double pointsPerSecond() const;
    // Where source time `seconds` lies across the widget, and back.
    double xOf(double seconds) const;
    double timeAt(double x) const;

    // The shot boundaries the handles stand on: the in point, the edges between shots, the out
    // point. Empty when the reel has no shots.
    const std::vector<double>& boundaries() const;
    // The box of handle `index`, in the widget's coordinates, where the handle rests (it may
    // still be sliding there).
    QRectF handleRect(int index) const;
    // The track and the handles as drawn now.
    ScrubberScene shownScene() const;
    bool isSliding() const { return transition_.has_value(); }
    // The handle a drag moves, by its index in boundaries(); none outside a drag.
    std::optional<int> draggedHandle() const;
    // The handle under the pointer, none when the pointer is on none.
    std::optional<int> hoveredHandle() const { return hovered_; }
    // How lit handle `index` is: 0 at rest, 1 hovered or dragged.
    double handleLight(int index) const { return highlight_.amount(index); }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    enum class Press { none, scrub, handle };
    struct Drag {
        int index = 0;
        double from = 0;  // where the boundary stood when the drag began
        double now = 0;   // where it stands
    };

    void settingsWritten();
    void playheadMoved(double seconds);
    // Takes in what changed in the model since the last look: the boundaries, and whether the
    // track must be drawn again.
    void refresh() const;
    void drawBase() const;
    void drawHandles(QPainter& painter, const QRect& dirty) const;
    ScrubberScene restingScene() const;
    double axisWidth() const;
    std::optional<int> handleAt(QPointF position) const;
    int nearestBoundary(double seconds) const;

    void scrubTo(double x);
    void startDrag();
    void dragTo(double x);
    void endPress();
    void hover(std::optional<int> index);
    void lightActiveHandle();
    void updateHandle(int index);

    EditorModel& model_;
    PlaybackClock& clock_;

    mutable std::vector<double> boundaries_;
    mutable bool stale_ = true;
    TrackBars bars_;
    mutable QPixmap base_;
    mutable bool baseDirty_ = true;
    std::optional<ScrubberTransition> transition_;
    Animator travel_{1.0};  // how far the transition has come
    ScrubberPlayhead playhead_;
    QRectF playheadArea_;

    Press press_ = Press::none;
    int pressedHandle_ = 0;
    QPointF pressedAt_;
    std::optional<Drag> drag_;
    std::optional<int> hovered_;
    EdgeHighlight highlight_;
};

}  // namespace lumivid

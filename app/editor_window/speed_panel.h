#pragma once

#include <QAbstractButton>
#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "app/polish/animator.h"
#include "app/theme/focus_ring.h"
#include "core/shots/shot.h"

class QLabel;
class QScrollArea;

namespace lumivid {

class DarkButton;
class EditorModel;
class MonoValue;
class NumericText;

// The Speed section's controls: everything that makes the finished video shorter than the
// recording. The shots that play faster or slower or are cut (a click selects one), the trim
// at either end with buttons that set it at the playhead, and the finished length beside the
// recorded one. Read afresh from the model on every change; the trim buttons are its only edits.
//
// A row stands for its shot by the shot's key (Shot::key), so it stays the same row, with its
// highlight, focus and fade, through edits that move, renumber or reshape its shot. A reel may
// have thousands of such shots: past a dozen rows the list scrolls in a height of its own, so
// the trim below stays in reach, and rows are made only for the shots in and near its view and
// let go again once far from it.
class SpeedPanel : public QWidget {
    Q_OBJECT

public:
    explicit SpeedPanel(EditorModel& model, QWidget* parent = nullptr);

    // One listed shot: a flat row whose whole rectangle takes the click.
    class ShotRow : public QAbstractButton, public FocusOutline {
    public:
        ShotRow(const Shot& shot, QWidget* parent);
        const Shot& shot() const { return shot_; }
        // The same shot after an edit: its number, range or rate may have changed.
        void setShot(const Shot& shot);
        void setCurrent(bool current);
        bool isCurrent() const { return current_; }
        // Fades the row in, as a row new to the list comes.
        void fadeIn();
        // Fades the row out where it stands, then calls `gone`; it takes no clicks meanwhile.
        void leave(std::function<void()> gone);
        // A leaving row whose shot is listed again fades back from where its fade has got to.
        void comeBack();
        bool isLeaving() const { return leaving_; }
        qreal opacity() const { return shown_.value(); }
        QString rangeText() const;
        QString rateShown() const;
        QColor rateColor() const;
        QSize sizeHint() const override;
        // The list fills the panel's width: the ring lies inside the row's plate.
        Shape focusOutline() const override;

    protected:
        void paintEvent(QPaintEvent* event) override;
        bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

    private:
        void frame();

        Shot shot_;
        bool current_ = false;
        bool leaving_ = false;
        std::function<void()> gone_;
        Animator shown_{1.0};
    };

    // The rows made for listed shots (those in and near view), in storyboard order.
    const std::vector<ShotRow*>& rows() const { return rows_; }
    // Rows of shots no longer listed, still fading out where they stood.
    const std::vector<ShotRow*>& leavingRows() const { return leaving_; }
    // Every listed shot, made into a row or not, in storyboard order.
    const std::vector<Shot>& listedShots() const { return listed_; }
    // The listed shot's row, if one is made; none for another key.
    ShotRow* row(std::uint64_t shotKey) const;
    QLabel* emptyText() const { return emptyText_; }
    // The list's own scroller: as tall as its rows up to a dozen of them.
    QScrollArea* rowScroller() const { return rowScroll_; }
    // The most rows the list shows at once before it scrolls.
    static constexpr int mostRowsShown = 12;
    MonoValue* inValue() const { return in_; }
    MonoValue* outValue() const { return out_; }
    DarkButton* inButton() const { return trimIn_; }
    DarkButton* outButton() const { return trimOut_; }
    DarkButton* clearButton() const { return clear_; }
    NumericText* finishedValue() const { return finished_; }
    MonoValue* recordedValue() const { return recorded_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // One place in the list: a listed shot, or a leaving row's shot that still holds its place.
    struct Slot {
        Shot shot;
        bool leaving = false;
        ShotRow* row = nullptr;  // none while far from view
        bool arrived = false;    // new to the list in this refresh: its row fades in
    };

    QWidget* buildChanged();
    QWidget* buildTrim();
    QWidget* buildLengths();
    void refresh();
    void refreshLengths();
    void refreshRows();
    void refreshSelection();
    // Makes the rows of the slots in and near view and lets go of those far from it, then
    // puts every row in its slot's place.
    void placeRows();
    ShotRow* makeRow(Slot& slot);
    void dropRow(ShotRow* row);
    void rowGone(ShotRow* row);
    // The slots in the list's view and within `reach` pixels of it.
    std::pair<std::size_t, std::size_t> slotsAround(int reach) const;

    EditorModel& model_;
    QLabel* emptyText_ = nullptr;
    QScrollArea* rowScroll_ = nullptr;
    QWidget* rowList_ = nullptr;
    std::vector<Slot> slots_;
    std::vector<Shot> listed_;
    std::vector<ShotRow*> rows_;
    std::vector<ShotRow*> leaving_;
    bool placing_ = false;
    MonoValue* in_ = nullptr;
    MonoValue* out_ = nullptr;
    DarkButton* trimIn_ = nullptr;
    DarkButton* trimOut_ = nullptr;
    DarkButton* clear_ = nullptr;
    NumericText* finished_ = nullptr;
    MonoValue* recorded_ = nullptr;
    double finishedSeconds_ = -1;
    bool listedOnce_ = false;
};

}  // namespace lumivid

#pragma once

#include <QAbstractButton>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

#include "app/polish/animator.h"
#include "core/shots/shot.h"

class QLabel;
class QVBoxLayout;

namespace lumivid {

class DarkButton;
class EditorModel;
class MonoValue;
class NumericText;

// The Speed section's controls: everything that makes the finished video shorter than the
// recording. The shots that play faster or slower or are cut (a click selects one), the trim
// at either end with buttons that set it at the playhead, and the finished length beside the
// recorded one. Read afresh from the model on every change; the trim buttons are its only edits.
class SpeedPanel : public QWidget {
    Q_OBJECT

public:
    explicit SpeedPanel(EditorModel& model, QWidget* parent = nullptr);

    // One listed shot: a flat row whose whole rectangle takes the click.
    class ShotRow : public QAbstractButton {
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

    // The listed shots' rows, in storyboard order.
    const std::vector<ShotRow*>& rows() const { return rows_; }
    // Rows of shots no longer listed, still fading out where they stood.
    const std::vector<ShotRow*>& leavingRows() const { return leaving_; }
    QLabel* emptyText() const { return emptyText_; }
    MonoValue* inValue() const { return in_; }
    MonoValue* outValue() const { return out_; }
    DarkButton* inButton() const { return trimIn_; }
    DarkButton* outButton() const { return trimOut_; }
    DarkButton* clearButton() const { return clear_; }
    NumericText* finishedValue() const { return finished_; }
    MonoValue* recordedValue() const { return recorded_; }

private:
    QWidget* buildChanged();
    QWidget* buildTrim();
    QWidget* buildLengths();
    void refresh();
    void refreshRows();
    void refreshSelection();
    ShotRow* takeRow(std::vector<ShotRow*>& from, std::int64_t id);
    void placeRows();
    void rowGone(ShotRow* row);

    EditorModel& model_;
    QLabel* emptyText_ = nullptr;
    QVBoxLayout* rowStack_ = nullptr;
    std::vector<ShotRow*> rows_;
    std::vector<ShotRow*> leaving_;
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

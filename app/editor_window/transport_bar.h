#pragma once

#include <QWidget>

#include <memory>

#include "core/model/choices.h"

namespace lumivid {

class EditorModel;
class HoverButton;
class PressScaleButton;
class SymbolReplace;
template <typename Option>
class ChipRowOf;

// The strip between the stage and the storyboard: go to the start, play or pause, go to the
// end; the playhead's place in the finished video and the finished length; then, at the right
// edge, undo and redo and the canvas shape.
class TransportBar : public QWidget {
    Q_OBJECT

public:
    explicit TransportBar(EditorModel& model, QWidget* parent = nullptr);
    ~TransportBar() override;

    static constexpr int barHeight = 48;
    static constexpr int chipsWidth = 236;

    HoverButton* startButton() const { return start_; }
    PressScaleButton* playButton() const { return play_; }
    HoverButton* endButton() const { return end_; }
    HoverButton* undoButton() const { return undo_; }
    HoverButton* redoButton() const { return redo_; }
    ChipRowOf<AspectRatio>* aspectChips() const { return chips_; }
    // The symbol the play button shows now.
    QString playSymbol() const;
    // The two timecodes as shown: the playhead and the finished length.
    QString playheadText() const;
    QString lengthText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    class Timecodes;

    void goToStart();
    void goToEnd();
    void followPlaying();
    void followHistory();
    void followTimeline();
    void followPlayhead();

    EditorModel& model_;
    HoverButton* start_ = nullptr;
    PressScaleButton* play_ = nullptr;
    HoverButton* end_ = nullptr;
    Timecodes* timecodes_ = nullptr;
    HoverButton* undo_ = nullptr;
    HoverButton* redo_ = nullptr;
    ChipRowOf<AspectRatio>* chips_ = nullptr;
    std::unique_ptr<SymbolReplace> playSymbol_;
};

}  // namespace lumivid

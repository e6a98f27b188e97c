#pragma once

#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "app/polish/animator.h"
#include "app/recorder/recorder_views.h"

class QLabel;
class QPainter;

namespace lumivid {

class BarDivider;
class ChipRow;
class DeviceLossNote;
class HoverButton;
class MarkedButton;
class MenuLabelButton;
class FadingText;
class NumericText;
class RecordingController;
class RoundSymbolButton;
class SoftShadow;
class TallyLight;

// The floating recording bar: a dark pill in a 760 × 76 frameless panel that stays above
// other windows on every workspace. Its choosing face picks the mode, the source and the
// options and starts; its recording face shows the state and the time and pauses and stops.
// Above the pill a note says when the microphone or the camera switched on is not there, and,
// before the first recording it will step aside for, how to stop without it, the panel growing
// upwards by the note. Everything it shows follows the
// controller; it keeps no recording state of its own.
class RecordingBarPanel final : public QWidget {
    Q_OBJECT

public:
    explicit RecordingBarPanel(RecordingController& controller, QWidget* parent = nullptr);
    ~RecordingBarPanel() override;

    static constexpr QSize panelSize{760, 76};
    static constexpr int pillHeight = 50;
    static constexpr int bottomGap = 40;  // above the bottom of the usable screen, at first
    // The note above the pill: its padding, and its gap to the pill.
    static constexpr int notePadding = 10;
    static constexpr int noteGap = 4;

    // Reads the controller again; called on every change it announces.
    void refresh();
    bool showsRecordingFace() const;
    // The pill as laid out for the face shown now.
    QRect pillRect() const;
    // Whether the faces are changing places; while they do, both are drawn from pictures.
    bool isChangingFace() const { return change_.isRunning(); }
    // The source menu's label text and icon as shown now.
    QString sourceTitle() const;
    QString sourceSymbol() const;

    // The controls, for the tests.
    ChipRow* modeChips() const { return chips_; }
    MenuLabelButton* sourceButton() const { return source_; }
    MarkedButton* recordButton() const { return record_; }
    NumericText* countdownDigit() const { return digit_; }
    RoundSymbolButton* micToggle() const { return mic_; }
    RoundSymbolButton* cameraToggle() const { return camera_; }
    RoundSymbolButton* countdownToggle() const { return countdown_; }
    HoverButton* closeButton() const { return close_; }
    FadingText* stateWord() const { return state_; }
    QLabel* timeLabel() const { return time_; }
    // Shown while the recording goes on without a microphone or a camera that stopped, or one
    // switched on that could not be used.
    DeviceLossNote* deviceLossNote() const { return deviceLoss_; }
    RoundSymbolButton* pauseButton() const { return pause_; }
    MarkedButton* stopButton() const { return stop_; }
    QLabel* hotKeyHint() const { return hotKeyHint_; }
    // Above the choosing face: a device switched on that is not there (the recording will be
    // made without it), and before a recording the bar will step aside for, how to stop without it.
    QLabel* stopNote() const { return stopNote_; }
    // The note's card above the pill, when it shows.
    std::optional<QRect> noteRect() const;
    // The note's card as the bar last drew it while its window was exposed (a device's note and
    // the stop note, a paragraph each); empty before.
    const QString& noteDrawn() const { return noteDrawn_; }
    // Whether `note` was one of the card's paragraphs when it was last drawn so.
    bool drewNote(const QString& note) const;
    TallyLight* recordingTally() const { return recordingTally_; }
    // The picture of the face coming in while the faces change places.
    const QPixmap& enteringFace() const { return entering_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void buildChoosingFace();
    void buildRecordingFace();
    void openSourceMenu();
    void closeBar();
    void placeFaces();
    void showNote(const QString& note);
    void updateShape();
    QRect pillRectFor(bool recordingFace) const;
    void startFaceChange(bool toRecording);
    void endFaceChange();
    void paintFaceChange(QPainter& painter);
    QRectF pillNow() const;

    QPointer<RecordingController> controller_;
    QWidget* choosing_ = nullptr;
    QWidget* recording_ = nullptr;
    ChipRow* chips_ = nullptr;
    MenuLabelButton* source_ = nullptr;
    RoundSymbolButton* mic_ = nullptr;
    RoundSymbolButton* camera_ = nullptr;
    RoundSymbolButton* countdown_ = nullptr;
    MarkedButton* record_ = nullptr;
    NumericText* digit_ = nullptr;
    HoverButton* close_ = nullptr;
    TallyLight* recordingTally_ = nullptr;
    FadingText* state_ = nullptr;
    QLabel* time_ = nullptr;
    DeviceLossNote* deviceLoss_ = nullptr;
    RoundSymbolButton* pause_ = nullptr;
    MarkedButton* stop_ = nullptr;
    QLabel* hotKeyHint_ = nullptr;
    QLabel* stopNote_ = nullptr;
    std::unique_ptr<SoftShadow> shadow_;
    std::optional<QPoint> dragOffset_;
    std::optional<bool> laidOut_;  // the face laid out last: true for the recording face
    Animator change_{1.0};         // 0: the face before, 1: the face now
    bool toRecording_ = false;
    QPixmap leaving_;
    QPixmap entering_;
    QRect leavingPill_;
    QString noteDrawn_;
};

// The bar as the controller sees it: made on the first show, placed once, then only shown
// and hidden, so a position the user dragged it to is kept.
class RecordingBar final : public RecordingBarView {
public:
    RecordingBar();
    ~RecordingBar() override;
    void attach(RecordingController* controller);
    void show() override;
    void hide() override;
    std::optional<QRect> place() const override;
    bool showedNote(const QString& note) const override;

    RecordingBarPanel* panel() const { return panel_.data(); }

private:
    QPointer<RecordingController> controller_;
    QPointer<RecordingBarPanel> panel_;
};

}  // namespace lumivid

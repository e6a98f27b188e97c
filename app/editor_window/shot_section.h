#pragma once

#include <QPixmap>
#include <QWidget>

#include <optional>

#include "app/polish/animator.h"
#include "core/shots/shot.h"

class QLabel;
class QSlider;
class QGraphicsOpacityEffect;

namespace lumivid {

class ChipRow;
class DarkButton;
class EditorModel;
class HoverButton;
class MonoValue;
class SwitchRow;
template <typename Option>
class ChipRowOf;

// The top of the side panel: the shot picked in the storyboard, with its edges, how long it
// plays, and the controls that frame it, speed it up, split, join, cut or restore it; a short
// hint while no shot is picked. It keeps nothing of its own: every control calls the model and
// everything shown is read back from the model and its playhead.
class ShotSection : public QWidget {
    Q_OBJECT

public:
    explicit ShotSection(EditorModel& model, QWidget* parent = nullptr);
    ~ShotSection() override;

    // The shot the inspector shows: the model's selected shot, if any.
    const std::optional<Shot>& shot() const { return shot_; }
    // Whether the face with a shot's controls is the one showing.
    bool showsShot() const;

    // The parts a test or the window reaches by name.
    QWidget* emptyFace() const { return emptyFace_; }
    QWidget* shotFace() const { return shotFace_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* kindTag() const { return kind_; }
    MonoValue* playsValue() const { return plays_; }
    MonoValue* framingValue() const { return framingValue_; }
    MonoValue* speedValue() const { return speedValue_; }
    MonoValue* inValue() const { return in_.value; }
    MonoValue* outValue() const { return out_.value; }
    HoverButton* nudgeButton(bool outEdge, bool later) const;
    HoverButton* deselectButton() const { return deselect_; }
    ChipRowOf<double>* zoomChips() const { return zoomChips_; }
    ChipRowOf<double>* speedChips() const { return speedChips_; }
    QSlider* zoomSlider() const { return zoomSlider_; }
    SwitchRow* followSwitch() const { return follow_; }
    DarkButton* splitButton() const { return split_; }
    DarkButton* joinButton() const { return join_; }
    DarkButton* cutButton() const { return cut_; }
    DarkButton* restoreButton() const { return restore_; }
    QWidget* cutNotice() const { return cutBlock_; }
    QWidget* framingBlock() const { return framingBlock_; }
    QWidget* speedBlock() const { return speedBlock_; }
    QWidget* actionRow() const { return actionRow_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Edge {
        HoverButton* earlier = nullptr;
        MonoValue* value = nullptr;
        HoverButton* later = nullptr;
    };

    QWidget* buildEmptyFace();
    QWidget* buildShotFace();
    QWidget* buildEdge(const QString& title, Edge& edge, bool outEdge);
    QWidget* buildFraming();
    QWidget* buildSpeed();
    QWidget* buildActions();

    void refresh();
    void showShot(const Shot& shot);
    void refreshSplit();
    void nudge(bool outEdge, double step);
    void slideZoom(int position);
    QWidget* face() const;
    void place();

    EditorModel& model_;
    std::optional<Shot> shot_;

    QWidget* emptyFace_ = nullptr;
    QWidget* shotFace_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* kind_ = nullptr;
    HoverButton* deselect_ = nullptr;
    Edge in_;
    Edge out_;
    MonoValue* plays_ = nullptr;
    QWidget* cutBlock_ = nullptr;
    DarkButton* restore_ = nullptr;
    QWidget* framingBlock_ = nullptr;
    MonoValue* framingValue_ = nullptr;
    ChipRowOf<double>* zoomChips_ = nullptr;
    QSlider* zoomSlider_ = nullptr;
    SwitchRow* follow_ = nullptr;
    QWidget* speedBlock_ = nullptr;
    MonoValue* speedValue_ = nullptr;
    ChipRowOf<double>* speedChips_ = nullptr;
    QWidget* actionRow_ = nullptr;
    DarkButton* split_ = nullptr;
    DarkButton* join_ = nullptr;
    DarkButton* cut_ = nullptr;

    // Set while the panel shows the model's values, so its controls don't write them back.
    bool refreshing_ = false;

    // A newly shown face comes in: from the top as it fades in, or only fading with less motion.
    Animator enter_{1.0};
    bool enterSlides_ = true;
    QGraphicsOpacityEffect* enterFade_ = nullptr;
    // A picture of the face going away, fading out (and leaving by the top) under the new one.
    QPixmap leaving_;
    bool leavingSlides_ = false;
};

}  // namespace lumivid

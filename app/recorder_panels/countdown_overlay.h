#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

#include "app/polish/animator.h"
#include "app/theme/numeric_text_transition.h"
#include "app/recorder/recorder_views.h"

namespace lumivid {

class TallyLight;

// The 3-2-1 badge shown in the middle of the screen about to be recorded: a dark disc with a
// ring that sweeps full once per digit. It never takes focus and lets every click through.
class CountdownPanel final : public QWidget {
    Q_OBJECT

public:
    explicit CountdownPanel(QWidget* parent = nullptr);
    ~CountdownPanel() override;

    static constexpr int side = 260;
    static constexpr int badge = 230;
    static constexpr double sweepSeconds = 0.85;

    // Shows `digit` and starts the ring again, also when the digit is the same as before.
    void setDigit(int digit);
    int digit() const { return digit_; }
    int tick() const { return tick_; }
    double sweep() const { return sweep_.value(); }
    // Whether the digit before is still leaving: it slides down and fades as the new one
    // comes in from above, as a count down reads.
    bool isChangingDigit() const { return digitText_.isChanging(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int digit_ = 3;
    int tick_ = 0;
    Animator sweep_{0.0};
    NumericTextTransition digitText_;
    std::unique_ptr<TallyLight> light_;  // drawn by hand; never shown as a widget
};

// The badge as the controller sees it: one panel, moved, shown and hidden.
class CountdownOverlay final : public CountdownView {
public:
    ~CountdownOverlay() override;
    void show(int digit, const std::optional<DisplayInfo>& display) override;
    void hide() override;
    void waitUntilGone() override;

    CountdownPanel* panel() const { return panel_.data(); }
    // The top-left corner that centres the panel on a screen of `frame`.
    static QPoint originOn(const QRect& frame);

private:
    QPointer<CountdownPanel> panel_;
};

}  // namespace lumivid

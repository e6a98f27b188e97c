#pragma once

#include <QElapsedTimer>
#include <QProgressBar>
#include <QTimer>

namespace pivora {

// The kit's small busy sign: a faint ring with an arc of the window's accent turning round it, in
// place of the desktop's stock busy bar. With less motion asked for, the arc stays still. A
// progress bar without a range, so it reads as busy to assistive tools.
class KitSpinner : public QProgressBar {
    Q_OBJECT

public:
    explicit KitSpinner(QWidget* parent = nullptr);

    static constexpr int side = 20;
    static constexpr qreal ringWidth = 2.5;
    // One turn of the arc.
    static constexpr int turnMs = 900;

    // Whether the arc is turning now: only while shown and while motion is wanted.
    bool isTurning() const { return ticks_.isActive(); }

    QSize sizeHint() const override { return {side, side}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void tick();

    QTimer ticks_;
    QElapsedTimer turning_;
    qreal angle_ = 0;
};

}  // namespace pivora

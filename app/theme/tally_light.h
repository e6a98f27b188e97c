#pragma once

#include <QPointer>
#include <QWidget>

#include <vector>

#include "app/polish/animator.h"

namespace lumivid {

// The red recording light. While on it glows, and on screen it breathes: the glow swells as the
// dot softens, 0.9 s each way, unless the user asked for less motion. The glow reaches beyond
// the light's own square without taking layout room and without being cut off by a tight
// container, so while lit the light is drawn by a companion widget in the nearest container
// that holds the whole glow, stacked just above the part that holds the light. It is part of
// that container's painting: it fades, hides and scales with the face the light is on, and
// whatever covers the light (a sheet, a tour, another face) covers its glow too.
class TallyLight : public QWidget {
    Q_OBJECT

public:
    explicit TallyLight(qreal size, QWidget* parent = nullptr);
    ~TallyLight() override;

    void setOn(bool on);
    bool isOn() const { return on_; }
    qreal diameter() const { return size_; }

    bool isBreathing() const { return breathe_.isRunning(); }
    // The present opacities: of the glow, and of dot and glow together.
    qreal glowOpacity() const;
    qreal lightOpacity() const;
    // How far the glow reaches beyond the light's square on every side.
    qreal glowMargin() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // Draws the glow, then the dot, centred on `centre`, as the companion widget does.
    void paintLight(QPainter& painter, const QPointF& centre) const;

    static constexpr qreal breathSeconds = 0.9;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void startOrStopBreathing(bool onScreen);
    void placeGlow(bool onScreen);
    // The container the glow goes into, and the child of it that holds the light.
    QWidget* glowHost(int margin, QWidget** branch);
    void stackGlow();
    void watchAncestors();
    void paintGlow(QPainter& painter, const QPointF& centre) const;
    void paintDot(QPainter& painter, const QPointF& centre) const;

    qreal size_ = 10.0;
    bool on_ = false;
    Animator breathe_{0.0};
    QPointer<QWidget> glow_;
    QPointer<QWidget> glowBranch_;
    std::vector<QPointer<QWidget>> watched_;
};

}  // namespace lumivid

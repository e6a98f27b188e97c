#pragma once

#include <QWidget>

#include <optional>

#include "app/polish/animator.h"
#include "app/polish/clock.h"

namespace lumivid {

// Page 1: a recording on a gradient backdrop, and a zoom frame that closes in from the whole
// window onto the area round the pointer, 0.35 s after the page appears (at once, without
// moving, when the user asked for less motion).
class HeroFrame : public QWidget {
    Q_OBJECT

public:
    explicit HeroFrame(QWidget* parent = nullptr);
    ~HeroFrame() override;

    bool zoomed() const { return zoomed_; }
    // The zoom frame as drawn now, in this widget's coordinates.
    QRectF zoomFrame() const;

    static constexpr std::int64_t entranceDelayMs = 350;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void zoomIn();

    bool zoomed_ = false;
    bool entered_ = false;
    Animator zoom_{0.0};
    std::optional<Clock::TimerId> delay_;
};

}  // namespace lumivid

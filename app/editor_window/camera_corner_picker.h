#pragma once

#include <QAbstractButton>
#include <QWidget>

#include <array>

#include "core/model/choices.h"

namespace lumivid {

class CornerDot;


// A miniature of the finished frame with one dot in each corner; the camera bubble's corner is
// the filled one, and a click on another dot picks it.
class CameraCornerPicker : public QWidget {
    Q_OBJECT

public:
    explicit CameraCornerPicker(QWidget* parent = nullptr);

    static constexpr qreal boxHeight = 92.0;
    static constexpr qreal inset = 8.0;
    static constexpr qreal dotSize = 18.0;

    // Fills the dot of `corner`; animated with the motion in force, if any.
    void setCurrent(CamCorner corner);
    CamCorner current() const { return current_; }
    QAbstractButton* dot(CamCorner corner) const;
    // How filled a dot is drawn now, 0 to 1.
    qreal fill(CamCorner corner) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void picked(CamCorner corner);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::array<CornerDot*, 4> dots_{};
    CamCorner current_ = CamCorner::bottomRight;
};

}  // namespace lumivid

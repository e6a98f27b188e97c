#pragma once

#include <QAbstractButton>

#include <optional>

#include "app/polish/animator.h"

namespace lumivid {

// A titled switch: the title at the leading side, the switch at the trailing side, and the
// whole row one control, so a click on the title flips it too.
class SwitchRow : public QAbstractButton {
    Q_OBJECT

public:
    explicit SwitchRow(const QString& title, std::optional<QString> anchor = std::nullopt, QWidget* parent = nullptr);

    // Where the knob is, from 0 (off) to 1 (on).
    qreal knobPosition() const { return on_.value(); }
    QRectF trackRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override;
    void changeEvent(QEvent* event) override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    void onToggled(bool checked);

    Animator on_{0.0};
};

}  // namespace lumivid

#pragma once

#include <QWidget>

#include "app/theme/dithered_glow.h"

namespace lumivid {

class TallyLight;

// The picture of screen access: a small window with a dashed selection over it and a chip
// that reads "REC" with an unlit light, or "ALLOWED" with a lit one. Also used by the welcome
// tour.
class PermissionHero : public QWidget {
    Q_OBJECT

public:
    explicit PermissionHero(bool allowed = false, QWidget* parent = nullptr);

    bool allowed() const { return allowed_; }
    void setAllowed(bool allowed);

    QSize sizeHint() const override { return {500, 170}; }
    // "ALLOWED" or "REC", and where the chip that says it sits.
    QString chipText() const;
    QRectF chipRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeLight();

    bool allowed_ = false;
    TallyLight* light_ = nullptr;
    DitheredGlow glow_;
};

}  // namespace lumivid

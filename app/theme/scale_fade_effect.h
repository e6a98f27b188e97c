#pragma once

#include <QGraphicsEffect>

namespace lumivid {

// Draws a widget faded and scaled about its centre, for a view that enters by growing a touch
// while it fades in. The widget lays out and takes input at its full size throughout; only its
// picture is scaled, and never beyond its own rectangle (a scale above 1 is drawn as 1).
class ScaleFadeEffect : public QGraphicsEffect {
    Q_OBJECT

public:
    explicit ScaleFadeEffect(QObject* parent = nullptr);

    qreal opacity() const { return opacity_; }
    qreal scale() const { return scale_; }
    void setOpacity(qreal opacity);
    void setScale(qreal scale);

protected:
    void draw(QPainter* painter) override;

private:
    qreal opacity_ = 1.0;
    qreal scale_ = 1.0;
};

}  // namespace lumivid

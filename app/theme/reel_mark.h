#pragma once

#include <QPointF>
#include <QSizeF>
#include <QWidget>

namespace lumivid {

// The application's logo: a gradient tile with a screen outline and a recording dot over the
// screen's upper right corner.
class ReelMark : public QWidget {
    Q_OBJECT

public:
    // The mark's measures for a side of `size`.
    struct Geometry {
        qreal tileRadius = 0;
        QSizeF screen;
        qreal screenRadius = 0;
        qreal screenLine = 0;
        qreal dotDiameter = 0;
        qreal dotRing = 0;
        QPointF dotOffset;  // from the centre; x to the right, y upward
    };

    explicit ReelMark(qreal size, QWidget* parent = nullptr);

    static Geometry geometry(qreal size);
    static void paint(QPainter& painter, const QRectF& square);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal size_ = 40.0;
};

}  // namespace lumivid

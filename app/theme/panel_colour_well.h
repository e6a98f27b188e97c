#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QPointer>
#include <QWidget>

namespace lumivid {

// The colour picker a colour well opens: a saturation–brightness field over a hue strip, no
// opacity. A press on either starts one edit, every move reports the colour, the release ends
// the edit. It floats as a popup and goes away at a click elsewhere.
class PanelColourPicker : public QWidget {
    Q_OBJECT

public:
    explicit PanelColourPicker(const QColor& colour, QWidget* parent = nullptr);

    QColor colour() const;
    QRectF fieldRect() const;
    QRectF hueRect() const;

    QSize sizeHint() const override;

signals:
    void editBegan();
    void edited(const QColor& colour);
    void editEnded();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    enum class Part { none, field, hue };
    void pick(QPointF at);

    // Hue kept apart, so a grey keeps the hue it was picked from.
    qreal hue_ = 0.0;
    qreal saturation_ = 0.0;
    qreal value_ = 0.0;
    Part dragging_ = Part::none;
};

// A colour well: a swatch of the colour on a small raised plate. A click opens the picker under
// it, or above it where the screen has no room below; what the user picks there comes back as editBegan(), edited() and editEnded(), while
// setColour() only shows a colour.
class PanelColourWell : public QAbstractButton {
    Q_OBJECT

public:
    explicit PanelColourWell(QWidget* parent = nullptr);

    void setColour(const QColor& colour);
    QColor colour() const { return colour_; }
    // The picker while it is open.
    PanelColourPicker* picker() const { return picker_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void editBegan();
    void edited(const QColor& colour);
    void editEnded();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    void openPicker();

    QColor colour_ = Qt::black;
    QPointer<PanelColourPicker> picker_;
};

}  // namespace lumivid

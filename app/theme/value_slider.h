#pragma once

#include <QWidget>

#include <functional>

namespace lumivid {

// A labelled slider with its value shown at the right: the name and the figure on one row, a
// continuous slider below. The value belongs to the caller; the slider reports edits through
// valueChanged().
class ValueSlider : public QWidget {
    Q_OBJECT

public:
    using Format = std::function<QString(double)>;

    ValueSlider(const QString& label, double minimum, double maximum, QWidget* parent = nullptr);

    // A whole number, rounded, unless the caller formats it otherwise.
    static QString defaultFormat(double value);

    void setFormat(Format format);
    void setValue(double value);
    double value() const { return value_; }
    double minimum() const { return minimum_; }
    double maximum() const { return maximum_; }
    QString shownValue() const { return format_(value_); }
    QString label() const { return label_; }

    // The parts, in this widget's coordinates.
    QRectF trackRect() const;
    QRectF knobRect() const;

    static constexpr qreal rowGap = 5.0;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void valueChanged(double value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    qreal headerHeight() const;
    QRectF sliderRow() const;
    double valueAt(qreal x) const;
    void edit(double value);

    QString label_;
    double minimum_ = 0.0;
    double maximum_ = 1.0;
    double value_ = 0.0;
    Format format_;
    bool dragging_ = false;
};

}  // namespace lumivid

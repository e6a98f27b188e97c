#pragma once

#include <QWidget>

namespace lumivid {

// The pager's dots: one per page, the current one long and in the gradient. A click on a dot
// reports its page.
class PageDots : public QWidget {
    Q_OBJECT

public:
    explicit PageDots(int count, QWidget* parent = nullptr);

    void setCurrent(int index);
    int current() const { return current_; }
    QRectF dotRect(int index) const;

    static constexpr qreal dotHeight = 4.0;
    static constexpr qreal currentWidth = 22.0;
    static constexpr qreal otherWidth = 10.0;
    static constexpr qreal spacing = 5.0;
    static constexpr qreal radius = 1.5;

    QSize sizeHint() const override;

signals:
    void clicked(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    int count_ = 0;
    int current_ = 0;
};

}  // namespace lumivid

#pragma once

#include <QColor>
#include <QWidget>

namespace lumivid {

// A figure in monospaced digits, so a changing value does not make its neighbours shift.
class MonoValue : public QWidget {
    Q_OBJECT

public:
    MonoValue(const QString& text, qreal size, const QColor& color, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return text_; }
    void setAlignment(Qt::Alignment alignment);
    QFont font() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    qreal size_ = 12.0;
    QColor color_;
    Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
};

}  // namespace lumivid

#pragma once

#include <QColor>
#include <QWidget>

namespace lumivid {

// The small tracked caption above a group of controls, always in capitals.
class TrackedLabel : public QWidget {
    Q_OBJECT

public:
    explicit TrackedLabel(const QString& text, const QColor& color, QWidget* parent = nullptr);

    void setText(const QString& text);
    // The caption as drawn.
    QString shownText() const;

    static constexpr qreal tracking = 1.3;
    static QFont font();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QColor color_;
};

}  // namespace lumivid

#pragma once

#include <QColor>
#include <QWidget>

#include "app/polish/animation.h"
#include "app/polish/animator.h"
#include "app/polish/clock.h"

namespace lumivid {

// A short word whose changes cross-fade in place: the old word, in its own colour, fades out
// while the new one fades in (a state word such as "REC" that becomes "PAUSED"). The caller
// sets the font.
class FadingText : public QWidget {
    Q_OBJECT

public:
    explicit FadingText(QWidget* parent = nullptr, Clock& clock = Clock::animation());

    // Fades to `text` in `color`; the first text simply appears.
    void setText(const QString& text, const QColor& color);
    QString text() const { return text_; }
    QColor color() const { return color_; }
    bool isChanging() const { return progress_.isRunning(); }
    void setAlignment(Qt::Alignment alignment);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QColor color_;
    QString before_;
    QColor beforeColor_;
    Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
    Animator progress_;
};

}  // namespace lumivid

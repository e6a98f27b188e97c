#pragma once

#include <QColor>
#include <QWidget>

#include "app/theme/numeric_text_transition.h"

namespace lumivid {

// A figure whose characters roll when it changes (see NumericTextTransition): counters, a
// value beside a slider, a countdown digit. The caller sets the font; a monospaced one keeps
// the characters that stay from moving sideways.
class NumericText : public QWidget {
    Q_OBJECT

public:
    using Count = NumericTextTransition::Count;

    explicit NumericText(const QString& text = {}, QWidget* parent = nullptr);

    // Rolls to `text` in the direction of `count`.
    void setText(const QString& text, Count count = Count::up);
    // Shows `text` at once, as when the figure first appears.
    void showText(const QString& text);
    QString text() const { return transition_.text(); }

    // The text's colour; the palette's text colour until one is set.
    void setColor(const QColor& color);
    QColor color() const;
    void setAlignment(Qt::Alignment alignment);
    Qt::Alignment alignment() const { return alignment_; }
    // The spring of a change (Motion::spring() unless set).
    void setAnimation(const Animation& animation) { transition_.setAnimation(animation); }
    const Animation& animation() const { return transition_.animation(); }
    bool isChanging() const { return transition_.isChanging(); }

    // Room for the text, and while a change is under way for the text it leaves as well.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    NumericTextTransition transition_;
    QColor color_;
    Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
    bool roomAfterChange_ = false;  // the size wanted changes when the change ends
};

}  // namespace lumivid

/*
 * Declares HoverButton, which is also a FocusOutline, so the focus ring follows its full rectangle
 * with the style's corner radius. Its hover Animator starts at 0, and that same value feeds
 * painting, hoverAmount() and plateOpacity().
 */
#pragma once

#include <QAbstractButton>

#include "app/polish/animator.h"
#include "app/theme/focus_ring.h"
#include "app/theme/hover_button_style.h"

namespace lumivid {

// A quiet button for dark bars, drawn with HoverButtonStyle.
class HoverButton : public QAbstractButton, public FocusOutline {
    Q_OBJECT

public:
    HoverButton(const QString& text, const QString& symbol, HoverButtonStyle style = {}, QWidget* parent = nullptr);

    void setLabelFont(const QFont& font);
    qreal hoverAmount() const { return hover_.value(); }
    // The plate's opacity as drawn now.
    qreal plateOpacity() const { return style_.plateOpacity(hover_.value(), isDown()); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    Shape focusOutline() const override { return {QRectF(rect()), style_.cornerRadius}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    // Any point inside the rectangle counts, padding included.
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    // Built anew from the current text and symbol on every call.
    ButtonLabel label() const { return {text(), symbol_}; }

    HoverButtonStyle style_;
    QString symbol_;
    QFont font_;
    Animator hover_{0.0};
};

}  // namespace lumivid

#pragma once

#include <QAbstractButton>

#include "app/polish/animator.h"
#include "app/theme/dark_button_style.h"
#include "app/theme/symbol_replace.h"

namespace lumivid {

// A push button in the application's dark look (see DarkButtonStyle): brightens under the
// pointer, shrinks a little while pressed, fades when disabled.
class DarkButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit DarkButton(const QString& text, DarkButtonStyle style = {}, QWidget* parent = nullptr);

    // A new symbol replaces the one shown with a short animation.
    void setSymbol(const QString& symbol);
    QString symbol() const { return symbol_; }
    DarkButtonStyle buttonStyle() const { return style_; }

    // The present amounts of the two animated states.
    qreal hoverAmount() const { return hover_.value(); }
    qreal pressAmount() const { return press_.value(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    ButtonLabel label() const { return {text(), symbol_, &symbolFace_}; }

    DarkButtonStyle style_;
    QString symbol_;
    SymbolReplace symbolFace_;
    Animator hover_{0.0};
    Animator press_{0.0};
};

}  // namespace lumivid

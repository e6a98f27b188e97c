#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>
#include <functional>

#include "app/polish/animator.h"
#include "app/theme/dark_button.h"
#include "app/theme/press_scale_button.h"

namespace lumivid {

// The small controls the recorder's floating panels are made of.

// A dark button whose label starts with a small white mark: the record dot, the stop square,
// or a turning spinner while the recording is being saved.
class MarkedButton final : public DarkButton {
    Q_OBJECT

public:
    enum class Mark { dot, square, spinner };

    MarkedButton(const QString& text, Mark mark, qreal markSize, DarkButtonStyle style, QWidget* parent = nullptr);
    void setMark(Mark mark);
    Mark mark() const { return mark_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Mark mark_;
    qreal markSize_;
    Animator turn_{0.0};
};

// A 30-point round button showing one symbol, filled while on: the option toggles and the
// pause button.
class RoundSymbolButton final : public PressScaleButton {
    Q_OBJECT

public:
    explicit RoundSymbolButton(QWidget* parent = nullptr);
    void setLook(const QString& symbol, bool filled);
    QString shownSymbol() const { return symbol_; }
    bool isFilled() const { return filled_; }

    static constexpr int diameter = 30;

private:
    QString symbol_;
    bool filled_ = false;
};

// The borderless button of the source menu: a symbol and a one-line title.
class MenuLabelButton final : public QAbstractButton {
    Q_OBJECT

public:
    explicit MenuLabelButton(QWidget* parent = nullptr);
    void setLabel(const QString& symbol, const QString& title);
    QString title() const { return text(); }
    QString shownSymbol() const { return symbol_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
};

// The dark ground of the recorder's floating pills and cards ("#14111D") at `opacity`.
QColor panelSurface(double opacity);

// A thin upright line between groups of controls.
class BarDivider final : public QWidget {
public:
    BarDivider(int height, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace lumivid

#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QRectF>
#include <QString>
#include <functional>

class QPainter;

#include "app/polish/animator.h"
#include "app/theme/dark_button.h"
#include "app/theme/press_scale_button.h"
#include "app/theme/symbol_replace.h"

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
// pause button. A new look arrives with `animation`: a new symbol replaces the old one, and
// the fill, the rim and the symbol's colour follow along; the first look is shown at once.
class RoundSymbolButton final : public PressScaleButton {
    Q_OBJECT

public:
    explicit RoundSymbolButton(QWidget* parent = nullptr);
    void setLook(const QString& symbol, bool filled);
    QString shownSymbol() const { return symbol_.symbol(); }
    bool isFilled() const { return filled_; }
    // The spring a new look arrives with (Motion::spring() unless set).
    void setAnimation(const Animation& animation);
    const Animation& animation() const { return animation_; }
    bool isChangingLook() const { return symbol_.isChanging() || fill_.isRunning(); }

    static constexpr int diameter = 30;

private:
    SymbolReplace symbol_;
    bool filled_ = false;
    bool looked_ = false;  // whether a look has been set yet
    Animation animation_;
    Animator fill_{0.0};  // 0: clear, 1: filled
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

// A capsule on the recording face saying in the warning colour, with a symbol and a few words,
// that a device stopped (the microphone unplugged, say). The recording goes on without it.
class DeviceLossNote final : public QWidget {
    Q_OBJECT

public:
    explicit DeviceLossNote(QWidget* parent = nullptr);
    void setLoss(const QString& symbol, const QString& text);
    QString text() const { return text_; }
    QString symbol() const { return symbol_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr int noteHeight = 22;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    QString text_;
};

// The dark ground of the recorder's floating pills and cards ("#14111D") at `opacity`.
QColor panelSurface(double opacity);

// A floating card of the recorder: `rect` rounded by `radius`, on the dark ground at `opacity`,
// with a hairline edge drawn just inside it.
void paintPanelCard(QPainter& painter, const QRectF& rect, qreal radius, double opacity);

// A thin upright line between groups of controls.
class BarDivider final : public QWidget {
public:
    BarDivider(int height, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace lumivid

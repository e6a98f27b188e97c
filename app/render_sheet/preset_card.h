#pragma once

#include <QFont>
#include <QStringList>

#include <QAbstractButton>
#include <QSizeF>

#include "app/polish/animator.h"
#include "app/render_sheet/render_preset.h"
#include "core/model/choices.h"

namespace lumivid {

// One preset of the set-up face's grid: a little canvas of the shape it renders, its name and a
// line on what it makes. The chosen card is lifted and ringed in the gradient; the ring moves
// between cards with the snappy spring.
class PresetCard : public QAbstractButton {
    Q_OBJECT

public:
    PresetCard(RenderPreset preset, AspectRatio aspect, QSizeF source, QWidget* parent = nullptr);

    RenderPreset preset() const { return preset_; }
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    // The canvas drawn: the reel's own for the MP4 and the GIF.
    void setAspect(AspectRatio aspect);

    static QString title(RenderPreset preset);
    static QString subtitle(RenderPreset preset);
    static QFont subtitleFont();
    // `text` on at most two lines of `width`, the last cut short with an ellipsis if need be;
    // two lines are balanced, neither left with a word alone.
    static QStringList balancedLines(const QString& text, const QFont& font, qreal width);
    // The little canvas: 40 points on its longer side in the shape of `aspect`.
    static QSizeF thumbnailSize(AspectRatio aspect, QSizeF source);

    static constexpr qreal minimumHeight = 116.0;
    static constexpr qreal cornerRadius = 9.0;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    RenderPreset preset_;
    AspectRatio aspect_;
    QSizeF source_;
    bool selected_ = false;
    Animator selection_{0.0};
    Animator hover_{0.0};
};

}  // namespace lumivid

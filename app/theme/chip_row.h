#pragma once

#include <QColor>
#include <QStringList>
#include <QWidget>

#include <optional>
#include <vector>

#include "app/polish/animator.h"

namespace lumivid {

// A segmented picker: chips of equal width in a dark trough, with one selection pill that
// slides from chip to chip. The row only reports a click (picked()); the caller keeps the
// choice and hands it back with setSelectedIndex(). ChipRowOf<T> puts typed options on top.
class ChipRow : public QWidget {
    Q_OBJECT

public:
    explicit ChipRow(QWidget* parent = nullptr);

    static constexpr qreal chipHeight = 24.0;
    static constexpr qreal gap = 2.0;
    static constexpr qreal padding = 2.0;
    static constexpr qreal troughRadius = 7.0;
    static constexpr qreal pillRadius = 5.0;
    static constexpr qreal pillOpacity = 0.85;

    // One chip per label, left to right; `anchors`, when given, names each chip for the demo
    // recorder (an empty name leaves that chip unnamed).
    void setOptions(const QStringList& labels, const QStringList& anchors = {});
    int count() const { return int(chips_.size()); }
    QString label(int index) const;

    // An index outside the options selects nothing.
    void setSelectedIndex(std::optional<int> index);
    std::optional<int> selectedIndex() const { return selected_; }
    void setTint(const QColor& tint);

    // A chip's exact rectangle in row coordinates: every chip takes an equal share.
    QRectF chipRect(int index) const;
    QWidget* chip(int index) const;
    // The selection pill as it stands now; empty while none shows.
    QRectF pillRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void picked(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class Chip;

    void layoutChips();
    bool isSelected(int index) const { return selected_ && *selected_ == index; }

    std::vector<Chip*> chips_;
    std::optional<int> selected_;
    QColor tint_;
    Animator pillLeft_{0.0};
    Animator pillWidth_{0.0};
    Animator pillShown_{0.0};
};

}  // namespace lumivid

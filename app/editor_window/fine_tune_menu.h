#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QMenu>
#include <QPointer>
#include <QList>
#include <QStringList>

#include <utility>

namespace lumivid {

// The face of the fine-tune box's two menus, and their menu: a swatch (a diagonal gradient, or
// one colour), the current choice's title and an up-down chevron on a raised plate. A click
// opens the list of choices under the face (above it where the screen has no room below), each
// with its swatch and the current one checked; choosing one reports its index.
class FineTuneMenu : public QAbstractButton {
    Q_OBJECT

public:
    explicit FineTuneMenu(QWidget* parent = nullptr);

    // A swatch's two colours: from the top-leading to the bottom-trailing corner.
    using Swatch = std::pair<QColor, QColor>;
    void setItems(const QStringList& items, const QList<Swatch>& swatches = {});
    QStringList items() const { return items_; }
    // The item the face shows, checked in the list; none (-1) when the value is no item's.
    void setCurrentIndex(int index) { current_ = index; }
    int currentIndex() const { return current_; }
    // One colour: pass it twice.
    void setFace(const QString& title, const QColor& from, const QColor& to);
    QString title() const { return text(); }
    QColor swatchFrom() const { return from_; }
    // The list while it is open.
    QMenu* menu() const { return menu_; }

    static constexpr qreal faceHeight = 28.0;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void chosen(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    void openMenu();

    QStringList items_;
    QList<Swatch> swatches_;
    int current_ = -1;
    QColor from_;
    QColor to_;
    QPointer<QMenu> menu_;
};

}  // namespace lumivid

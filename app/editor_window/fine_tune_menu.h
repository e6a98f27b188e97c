#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QMenu>
#include <QPointer>
#include <QStringList>

namespace lumivid {

// The face of the fine-tune box's two menus, and their menu: a swatch (a diagonal gradient, or
// one colour), the current choice's title and an up-down chevron on a raised plate. A click
// opens the list of choices under the face (above it where the screen has no room below);
// choosing one reports its index.
class FineTuneMenu : public QAbstractButton {
    Q_OBJECT

public:
    explicit FineTuneMenu(QWidget* parent = nullptr);

    void setItems(const QStringList& items);
    QStringList items() const { return items_; }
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
    QColor from_;
    QColor to_;
    QPointer<QMenu> menu_;
};

}  // namespace lumivid

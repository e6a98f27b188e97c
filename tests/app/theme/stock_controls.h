#pragma once

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <QToolTip>

#include <memory>

#include "app/theme/destructive_action.h"
#include "app/theme/tip_placement.h"

namespace lumivid::test {

// The menu a reel card opens, with a shortcut, a separator and a destructive item, popped up
// with the pointer on `hovered` (0 for the first item), and caught as a picture.
inline QPixmap pictureOfMenu(QWidget* parent, int hovered) {
    QMenu menu(parent);
    menu.addAction(QStringLiteral("Open"));
    menu.addAction(QStringLiteral("Rename…"))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    menu.addAction(QStringLiteral("Show in Files"))->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
    menu.addSeparator();
    QAction* unavailable = menu.addAction(QStringLiteral("Duplicate"));
    unavailable->setEnabled(false);
    markDestructive(menu.addAction(QStringLiteral("Move to Trash")));
    menu.popup(parent->mapToGlobal(QPoint(0, 0)));
    QApplication::processEvents();
    menu.setActiveAction(menu.actions().at(hovered));
    const QPixmap picture = menu.grab();
    menu.close();
    return picture;
}

inline QPixmap pictureOfTooltip(QWidget* parent, const QString& text) {
    QToolTip::showText(parent->mapToGlobal(QPoint(10, 10)), text, parent);
    QLabel* tip = TipPlacement::shownTip();
    const QPixmap picture = tip != nullptr ? tip->grab() : QPixmap();
    QToolTip::hideText();
    return picture;
}

// A drop-down list's open list, caught as a picture.
inline QPixmap pictureOfComboList(QComboBox* combo) {
    combo->showPopup();
    QApplication::processEvents();
    const QPixmap picture = combo->view()->window()->grab();
    combo->hidePopup();
    return picture;
}

inline QLabel* pictureLabel(const QPixmap& picture) {
    auto* label = new QLabel;
    label->setPixmap(picture);
    label->setAttribute(Qt::WA_TranslucentBackground);
    return label;
}

// Every control Qt draws itself, as the application's style draws it, side by side in `row`
// of a shown window: menus (one with the pointer on an ordinary item, one on the destructive
// one), a tooltip, text fields, tabs, a drop-down list closed and open, a number field, a push
// button, a slider and scroll bars.
// `labelled` captions each.
template <typename Labelled>
void addStockControls(QWidget* window, QHBoxLayout* row, Labelled labelled) {
    row->addWidget(labelled(pictureLabel(pictureOfMenu(window, 1)), "menu, hover"));
    row->addWidget(labelled(pictureLabel(pictureOfMenu(window, 5)), "destructive, hover"));
    auto* column = new QVBoxLayout;
    column->setSpacing(10);
    column->addWidget(
        labelled(pictureLabel(pictureOfTooltip(window, QStringLiteral("Choose what to record"))), "tooltip"));
    auto* field = new QLineEdit(QStringLiteral("Onboarding walkthrough"));
    field->setClearButtonEnabled(true);
    field->setFixedWidth(200);
    column->addWidget(labelled(field, "text field"));
    auto* empty = new QLineEdit;
    empty->setPlaceholderText(QStringLiteral("Search reels"));
    empty->setFixedWidth(200);
    column->addWidget(labelled(empty, "placeholder"));
    auto* tabs = new QTabBar;
    for (const char* title : {"Video", "Sound", "Look"}) tabs->addTab(QString::fromLatin1(title));
    tabs->setCurrentIndex(1);
    column->addWidget(labelled(tabs, "tabs"));
    row->addLayout(column);
    auto* second = new QVBoxLayout;
    second->setSpacing(10);
    auto* combo = new QComboBox;
    combo->addItems({QStringLiteral("MP4 · H.264"), QStringLiteral("GIF"), QStringLiteral("MP4 · HEVC")});
    combo->setFixedWidth(160);
    second->addWidget(labelled(combo, "drop-down list"));
    auto* spin = new QSpinBox;
    spin->setRange(0, 120);
    spin->setValue(48);
    spin->setFixedWidth(90);
    second->addWidget(labelled(spin, "number field"));
    auto* button = new QPushButton(QStringLiteral("Change…"));
    button->setFixedSize(button->sizeHint().width() + 16, 30);
    second->addWidget(labelled(button, "push button"));
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setRange(0, 100);
    slider->setValue(40);
    slider->setFixedWidth(150);
    second->addWidget(labelled(slider, "slider"));
    row->addLayout(second);
    window->show();
    QApplication::processEvents();
    row->addWidget(labelled(pictureLabel(pictureOfComboList(combo)), "its list"));
    auto* vertical = new QScrollBar(Qt::Vertical);
    vertical->setRange(0, 200);
    vertical->setPageStep(100);
    vertical->setValue(60);
    vertical->setFixedHeight(120);
    row->addWidget(labelled(vertical, "scroll bar"));
    row->addStretch();
}

}  // namespace lumivid::test

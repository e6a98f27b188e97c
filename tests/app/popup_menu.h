#pragma once

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace lumivid::test {

// The menu a click has just popped up, if any.
inline QMenu* openMenu() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }

// The entries of the open menu, "" for a divider.
inline QStringList openMenuTexts() {
    QStringList texts;
    if (QMenu* menu = openMenu())
        for (const QAction* action : menu->actions()) texts << action->text();
    return texts;
}

// Clicks `entry` in the open menu as the user does; the menu closes and goes, leaving no menu
// behind to pile up.
inline void chooseInOpenMenu(const QString& entry) {
    const QPointer<QMenu> menu = openMenu();
    ASSERT_NE(menu, nullptr) << "no menu open to choose " << entry.toStdString();
    QAction* chosen = nullptr;
    for (QAction* action : menu->actions())
        if (action->text() == entry) chosen = action;
    ASSERT_NE(chosen, nullptr) << entry.toStdString();
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(openMenu(), nullptr);
    EXPECT_TRUE(menu.isNull()) << "the menu stayed behind";
}

// Closes the open menu as a click elsewhere does; it goes too.
inline void dismissOpenMenu() {
    const QPointer<QMenu> menu = openMenu();
    ASSERT_NE(menu, nullptr);
    menu->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(menu.isNull()) << "the menu stayed behind";
}

}  // namespace lumivid::test

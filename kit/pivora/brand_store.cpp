/*
 * Keeps the brand colours in a function-local static, seeded with the palette's highlight colour
 * twice. keep replaces the list with two or more colours, or doubles a single one.
 */
#include "pivora/brand_store.h"

#include <QGuiApplication>
#include <QPalette>

namespace pivora {

QList<QColor>& BrandStore::colors() {
    static QList<QColor> colors = [] {
        const QColor accent = QGuiApplication::palette().color(QPalette::Highlight);
        return QList<QColor>{accent, accent};
    }();
    return colors;
}

void BrandStore::keep(const QList<QColor>& given) {
    // An empty list leaves the stored colours as they were.
    if (given.size() >= 2) {
        colors() = given;
    } else if (given.size() == 1) {
        colors() = {given.front(), given.front()};
    }
}

}  // namespace pivora

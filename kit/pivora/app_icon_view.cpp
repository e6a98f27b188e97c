#include "pivora/app_icon_view.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QIcon>

namespace pivora {

AppIconView::AppIconView(int size, QWidget* parent) : QLabel(parent) {
    setFixedSize(size, size);
    const QIcon icon = QApplication::windowIcon();
    if (!icon.isNull()) setPixmap(icon.pixmap(QSize(size, size), devicePixelRatioF()));
    setScaledContents(true);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(QColor(0, 0, 0, 38));
    shadow->setBlurRadius(12);  // Qt's radius is the blur's extent, twice a Gaussian radius
    shadow->setOffset(0, 3);
    setGraphicsEffect(shadow);
}

}  // namespace pivora

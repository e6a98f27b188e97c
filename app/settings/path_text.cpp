/*
 * Shows a folder path on one line. PathText keeps the full path as its tooltip and a form with "~"
 * for the home folder for display and assistive technologies. sizeHint asks for that text's width;
 * paintEvent shortens it in the middle to whatever width the layout gives.
 */
#include "app/settings/path_text.h"

#include <QDir>
#include <QFontMetrics>
#include <QPainter>

#include "app/settings/form_section.h"
#include "app/settings/path_display.h"

namespace lumivid {

PathText::PathText(QWidget* parent) : QWidget(parent) { setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred); }

void PathText::setPath(const QString& path) {
    path_ = path;
    shown_ = abbreviatedPath(path, QDir::homePath());
    setToolTip(path_);
    setAccessibleName(shown_);
    updateGeometry();
    update();
}

QSize PathText::sizeHint() const {
    const QFontMetrics metrics(font());
    // The width asked for is capped at 260: a 400-pixel path asks for 260, and painting shortens
    // it.
    return {std::min(metrics.horizontalAdvance(shown_), 260), metrics.height()};
}

QSize PathText::minimumSizeHint() const { return {40, QFontMetrics(font()).height()}; }

void PathText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QFontMetrics metrics(font());
    painter.setPen(FormSection::secondaryColor(palette()));
    // Trailing alignment keeps a short path against the row's control side.
    painter.drawText(rect(), Qt::AlignTrailing | Qt::AlignVCenter,
                     metrics.elidedText(shown_, Qt::ElideMiddle, width()));
}

}  // namespace lumivid

#include "app/render_sheet/folder_button.h"

#include <algorithm>

#include <QPainter>

#include "app/render_sheet/export_folder_check.h"
#include "app/render_sheet/path_text.h"
#include "app/theme/ink.h"
#include "app/theme/radius.h"
#include "app/theme/symbols.h"
#include "app/theme/typo.h"

namespace lumivid {

namespace {

constexpr qreal kSidePadding = 8.0;
constexpr qreal kSpacing = 6.0;
constexpr int kHeight = 28;
const QString kChange = QStringLiteral("Change…");
const QString kSymbol = QStringLiteral("folder");

}  // namespace

FolderButton::FolderButton(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Save to"));
}

void FolderButton::setFolder(const std::filesystem::path& folder) {
    std::filesystem::path named = folder;
    // "…/Exports/" names its folder as "…/Exports" does.
    if (!named.has_filename() && named.has_parent_path()) named = named.parent_path();
    name_ = pathText(named.filename());
    if (name_.isEmpty()) name_ = pathText(folder);
    setToolTip(ExportFolderCheck::shownFolder(folder));
    updateGeometry();
    update();
}

QSize FolderButton::sizeHint() const { return {220, kHeight}; }
QSize FolderButton::minimumSizeHint() const { return {80, kHeight}; }

void FolderButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(isDown() ? Ink::hairlineStrong() : Ink::hairline(), 1.0));
    painter.setBrush(underMouse() ? Ink::raisedHover() : Ink::raised());
    painter.drawRoundedRect(box, Radius::control, Radius::control);

    const QSizeF mark = Symbols::size(kSymbol, 11.0);
    const QRectF markBox(kSidePadding, (height() - mark.height()) / 2, mark.width(), mark.height());
    Symbols::draw(painter, markBox, kSymbol, Ink::accent(), 11.0);

    const QFontMetricsF small(Typo::small());
    const qreal changeWidth = small.horizontalAdvance(kChange);
    const QRectF changeBox(width() - kSidePadding - changeWidth, 0, changeWidth, height());
    painter.setFont(Typo::small());
    painter.setPen(Ink::text3());
    painter.drawText(changeBox, Qt::AlignVCenter | Qt::AlignLeft, kChange);

    // At least 4 points between the name and "Change…".
    const qreal nameLeft = markBox.right() + kSpacing;
    const qreal nameWidth = std::max(0.0, changeBox.left() - 4.0 - nameLeft);
    const QFontMetricsF body(Typo::body());
    painter.setFont(Typo::body());
    painter.setPen(Ink::text());
    painter.drawText(QRectF(nameLeft, 0, nameWidth, height()), Qt::AlignVCenter | Qt::AlignLeft,
                     body.elidedText(name_, Qt::ElideMiddle, nameWidth));
}

}  // namespace lumivid

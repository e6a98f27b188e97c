#include "app/library/permission_sheet.h"

#include <QVBoxLayout>

#include "app/library/permission_view.h"
#include "app/theme/ink.h"

namespace lumivid {

PermissionSheet::PermissionSheet(PermissionView* view, QWidget* parent) : QDialog(parent), view_(view) {
    setWindowTitle(QStringLiteral("Screen Recording"));
    setWindowModality(Qt::WindowModal);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Ink::panel());
    setPalette(palette);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    view_->setParent(this);
    layout->addWidget(view_);
    connect(view_, &PermissionView::dismissRequested, this, &QDialog::reject);
}

}  // namespace lumivid

#include "app/library/permission_sheet.h"

#include <QPointer>
#include <QVBoxLayout>

#include "app/library/library.h"
#include "app/library/permission_view.h"
#include "app/theme/ink.h"

namespace lumivid {

PermissionSheet::PermissionSheet(Library& library, QWidget* parent)
    : PermissionSheet(library, new PermissionView(library), parent) {}

PermissionSheet::PermissionSheet(Library& library, PermissionView* view, QWidget* parent)
    : QDialog(parent), library_(library), view_(view) {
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

void PermissionSheet::done(int result) {
    library_.setShowPermissionSheet(false);
    QDialog::done(result);
}

void PermissionSheet::presentWhenAsked(Library& library, QWidget* parent) {
    QPointer<QWidget> owner(parent);
    QObject::connect(&library, &Library::showPermissionSheetChanged, parent, [&library, owner](bool show) {
        if (!show || !owner || owner->findChild<PermissionSheet*>()) {
            return;
        }
        auto* sheet = new PermissionSheet(library, owner);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->open();
    });
}

}  // namespace lumivid

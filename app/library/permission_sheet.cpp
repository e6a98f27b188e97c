/*
 * Shows a PermissionView as a Sheet and rejects that sheet whenever the view asks to be dismissed.
 */
#include "app/library/permission_sheet.h"

#include "app/library/permission_view.h"

namespace lumivid {

PermissionSheet::PermissionSheet(PermissionView* view, QWidget* window) : Sheet(view, {}, window), view_(view) {
    connect(view_, &PermissionView::dismissRequested, this, &Sheet::reject);
}

}  // namespace lumivid

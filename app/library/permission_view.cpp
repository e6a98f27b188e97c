#include "app/library/permission_view.h"

#include "app/library/library.h"

namespace lumivid {

PermissionView::PermissionView(Library& library, QWidget* parent) : QWidget(parent), library_(library) {}

PermissionView::~PermissionView() = default;

}  // namespace lumivid

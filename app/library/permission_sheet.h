#pragma once

#include "app/theme/sheet.h"

namespace lumivid {

class PermissionView;

// The permission view as a sheet over a window. It closes when the view asks to be dismissed;
// whoever asked for it hears of that through finished().
class PermissionSheet : public Sheet {
    Q_OBJECT

public:
    PermissionSheet(PermissionView* view, QWidget* window);

    PermissionView* view() const { return view_; }

private:
    PermissionView* view_ = nullptr;
};

}  // namespace lumivid

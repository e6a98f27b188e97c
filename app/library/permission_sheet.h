#pragma once

#include <QDialog>

namespace lumivid {

class PermissionView;

// The permission view as a window-modal sheet over a window. It closes when the view asks to be
// dismissed; whoever asked for it hears of that through finished().
class PermissionSheet : public QDialog {
    Q_OBJECT

public:
    PermissionSheet(PermissionView* view, QWidget* parent);

    PermissionView* view() const { return view_; }

private:
    PermissionView* view_ = nullptr;
};

}  // namespace lumivid

#pragma once

#include <QDialog>

namespace lumivid {

class Library;
class PermissionView;

// The permission view as a window-modal sheet over the main window. Closing it in any way
// clears Library::showPermissionSheet.
class PermissionSheet : public QDialog {
    Q_OBJECT

public:
    PermissionSheet(Library& library, PermissionView* view, QWidget* parent);

    PermissionView* view() const { return view_; }

protected:
    void done(int result) override;

private:
    Library& library_;
    PermissionView* view_ = nullptr;
};

}  // namespace lumivid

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
    PermissionSheet(Library& library, QWidget* parent);
    // For tests: the view with its own way to open the settings.
    PermissionSheet(Library& library, PermissionView* view, QWidget* parent);

    PermissionView* view() const { return view_; }

    // Shows a sheet over `parent` whenever the library asks for one; the sheet deletes itself
    // when closed.
    static void presentWhenAsked(Library& library, QWidget* parent);

protected:
    void done(int result) override;

private:
    Library& library_;
    PermissionView* view_ = nullptr;
};

}  // namespace lumivid

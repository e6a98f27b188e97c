#pragma once

#include <functional>

#include <QWidget>

namespace lumivid {

class Library;

// The content of the screen-access sheet: why the permission is needed, what to do on this
// desktop, and "Not Now", "Ask Again" and "Open Settings". Closes itself (dismissRequested)
// once access is allowed on an activation of the application.
class PermissionView : public QWidget {
    Q_OBJECT

public:
    explicit PermissionView(Library& library, QWidget* parent = nullptr);
    ~PermissionView() override;

signals:
    // "Not Now", Esc, or access found allowed on activation: the presenter closes the sheet
    // and clears Library::showPermissionSheet.
    void dismissRequested();

private:
    Library& library_;
};

}  // namespace lumivid

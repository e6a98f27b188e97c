#pragma once

#include "app/recorder/recorder_views.h"

namespace lumivid {

class Toaster;

// The recorder's alerts in the application's own look, shown without an event loop of their
// own, its notes as toasts of `toaster`.
class WidgetRecorderNotices final : public RecorderNotices {
public:
    explicit WidgetRecorderNotices(Toaster& toaster) : toaster_(toaster) {}

    void alert(const QString& title, const QString& text) override;
    void toast(const QString& text) override;
    void showMain() override;
    bool putMainAway() override;
    void bringMainBack() override;
    bool leaveFullScreen() override;
    void returnToFullScreen() override;
    bool hasTray() const override;

private:
    Toaster& toaster_;
};

}  // namespace lumivid

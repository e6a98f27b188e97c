#pragma once

#include "app/recorder/recorder_views.h"

namespace lumivid {

// The recorder's alerts in the application's own look, shown without an event loop of their
// own, its notes as toasts.
class WidgetRecorderNotices final : public RecorderNotices {
public:
    void alert(const QString& title, const QString& text) override;
    void toast(const QString& text) override;
    void showMain() override;
    bool putMainAway() override;
    void bringMainBack() override;
};

}  // namespace lumivid

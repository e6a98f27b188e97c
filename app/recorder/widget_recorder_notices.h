#pragma once

#include "app/recorder/recorder_views.h"

namespace lumivid {

// The recorder's alerts as modal message boxes that leave the event loop running, its notes as
// toasts.
class WidgetRecorderNotices final : public RecorderNotices {
public:
    void alert(const QString& title, const QString& text) override;
    void toast(const QString& text) override;
    void showMain() override;
};

}  // namespace lumivid

#pragma once

#include <optional>

#include "app/theme/switch_button.h"

namespace lumivid {

// A titled switch: the title at the leading side, the switch at the trailing side, and the
// whole row one control, so a click on the title flips it too.
class SwitchRow : public SwitchButton {
    Q_OBJECT

public:
    explicit SwitchRow(const QString& title, std::optional<QString> anchor = std::nullopt, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace lumivid

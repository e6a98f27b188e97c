#pragma once

#include <QPushButton>

namespace lumivid {

// A push button of the Settings window: the desktop's own button, in the window's light or dark
// look, sized as the application's buttons are (their side padding and height), so it is never
// cramped around its text.
class SettingsButton : public QPushButton {
    Q_OBJECT

public:
    explicit SettingsButton(const QString& text, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
};

}  // namespace lumivid

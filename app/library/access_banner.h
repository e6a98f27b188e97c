#pragma once

#include "app/theme/dark_card.h"

namespace lumivid {

class DarkButton;

// Shown while the screen may not be recorded: an unlit tally light, what that means, and
// "Set Up…", which asks for the permission sheet.
class AccessBanner : public DarkCard {
    Q_OBJECT

public:
    explicit AccessBanner(QWidget* parent = nullptr);

    DarkButton* setUpButton() const { return setUp_; }

signals:
    void setUpRequested();

private:
    DarkButton* setUp_ = nullptr;
};

}  // namespace lumivid

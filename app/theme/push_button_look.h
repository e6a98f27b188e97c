#pragma once

class QPainter;
class QStyleOptionButton;

namespace lumivid {

// How the push buttons Qt draws itself look (those of the Settings window): the shared
// controls' secondary button, a raised plate with a hairline edge, turned over on a light window
// as the fields are, lighter under the pointer and ringed in the accent when the keyboard is on it.
struct PushButtonLook {
    PushButtonLook() = delete;

    static void paintPlate(QPainter& painter, const QStyleOptionButton& button);
    static void paintLabel(QPainter& painter, const QStyleOptionButton& button);
};

}  // namespace lumivid

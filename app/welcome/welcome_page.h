#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace lumivid {

// One page of the welcome tour: a caption, a title, a short message and the illustration.
// The illustration is made afresh each time its page comes on screen, so its entrance plays on
// every showing; it is made at the size of the hero area and centres its own drawing.
struct WelcomePage {
    using Hero = std::function<QWidget*(QWidget* parent)>;

    QString label;
    QString title;
    QString message;
    Hero hero;
};

}  // namespace lumivid

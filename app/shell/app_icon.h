#pragma once

#include <QIcon>
#include <QImage>

namespace lumivid {

// The application's icon: the brand mark on a transparent square.
struct AppIcon {
    AppIcon() = delete;

    static QImage image(int side);
    static QIcon icon();
};

}  // namespace lumivid

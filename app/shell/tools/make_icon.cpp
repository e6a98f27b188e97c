// Draws the application icon (the brand mark) into a PNG file for the installed launcher.
#include <QGuiApplication>

#include <cstdio>

#include "app/shell/app_icon.h"

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <file.png> <side>\n", argv[0]);
        return 2;
    }
    const int side = QString::fromLocal8Bit(argv[2]).toInt();
    if (side <= 0 || !lumivid::AppIcon::image(side).save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}

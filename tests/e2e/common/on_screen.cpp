/*
 * Finds the reel's green on a screenshot and types keys through xdotool.
 */
#include "e2e/common/on_screen.h"

#include <QProcess>
#include <QStringList>

namespace lumivid::e2e {

bool isReelGreen(QRgb p) { return qGreen(p) > 150 && qRed(p) < 90 && qBlue(p) < 110; }

QRect greenArea(const QImage& screen, QRect within) {
    const QRect area = within.isEmpty() ? screen.rect() : within.intersected(screen.rect());
    QRect box;
    // Samples every second row and column, and each hit grows the box by a 2 by 2 square that
    // covers the pixel and its skipped neighbours.
    for (int y = area.top(); y <= area.bottom(); y += 2) {
        const auto* line = reinterpret_cast<const QRgb*>(screen.constScanLine(y));
        for (int x = area.left(); x <= area.right(); x += 2) {
            if (isReelGreen(line[x])) box |= QRect(x, y, 2, 2);
        }
    }
    return box;
}

void pressKeys(const QString& keys) {
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys});
    // Waits up to twenty seconds; a failed start or a timeout is not reported.
    xdotool.waitForFinished(20000);
}

}  // namespace lumivid::e2e

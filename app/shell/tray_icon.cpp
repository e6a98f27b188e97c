/*
 * Shows the recorder's state in the desktop tray and opens the main window on a click. The
 * constructor makes the tray icon only where the desktop has a tray, then calls follow on every
 * change of the recorder, so the icon is redrawn whenever the symbol changes.
 */
#include "app/shell/tray_icon.h"

#include <QMenu>
#include <QPainter>
#include <QSystemTrayIcon>

#include "app/shell/window_opener.h"
#include "app/theme/ink.h"
#include "app/theme/symbols.h"

namespace lumivid {

TrayIcon::TrayIcon(RecorderControls& recorder, QMenu& menu, QObject* parent) : QObject(parent), recorder_(recorder) {
    // Without a tray, tray_ stays null and nothing is connected, so follow never runs and isShown
    // reports false.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
    tray_ = std::make_unique<QSystemTrayIcon>();
    tray_->setContextMenu(&menu);
    tray_->setToolTip(QStringLiteral("Lumivid"));
    connect(tray_.get(), &QSystemTrayIcon::activated, this, [](QSystemTrayIcon::ActivationReason reason) {
        // A plain click shows the main window; the menu comes with the context click.
        if (reason == QSystemTrayIcon::Trigger) WindowOpener::showMain();
    });
    // Connected only after tray_ exists, which lets follow use tray_ without a check.
    connect(&recorder_, &RecorderControls::changed, this, &TrayIcon::follow);
    // Sets the first icon now, before any change arrives.
    follow();
    tray_->show();
}

TrayIcon::~TrayIcon() = default;

bool TrayIcon::isShown() const { return tray_ && tray_->isVisible(); }

QString TrayIcon::symbolFor(RecorderControls::Phase phase, bool paused) {
    if (phase != RecorderControls::Phase::recording) return QStringLiteral("record.circle");
    return paused ? QStringLiteral("pause.circle.fill") : QStringLiteral("record.circle.fill");
}

QIcon TrayIcon::iconFor(const QString& symbol) {
    QIcon icon;
    // One pixmap per common tray size, so the desktop can pick the closest one.
    for (const int side : {16, 22, 32, 48}) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // Only the live-recording symbol is drawn in the tally colour; every other symbol is
        // white.
        const QColor colour = symbol == u"record.circle.fill" ? Ink::tally() : QColor(Qt::white);
        // The glyph fills 0.8 of the side, e.g. 25.6 pixels on a 32-pixel icon.
        Symbols::draw(painter, QRectF(0, 0, side, side), symbol, colour, side * 0.8);
        icon.addPixmap(pixmap);
    }
    return icon;
}

void TrayIcon::follow() {
    const QString symbol = symbolFor(recorder_.phase(), recorder_.isPaused());
    // Most recorder changes, such as ticks of elapsed time, leave the symbol unchanged and skip
    // the redraw.
    if (symbol == symbol_) return;
    symbol_ = symbol;
    tray_->setIcon(iconFor(symbol));
}

}  // namespace lumivid

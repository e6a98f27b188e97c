#pragma once

#include <QIcon>
#include <QObject>
#include <QString>

#include <memory>

#include "app/shell/recorder_controls.h"

class QMenu;
class QSystemTrayIcon;

namespace lumivid {

// The tray icon, where the desktop has a tray: the recorder's state as a symbol, the tray menu
// on a click.
class TrayIcon : public QObject {
    Q_OBJECT

public:
    TrayIcon(RecorderControls& recorder, QMenu& menu, QObject* parent = nullptr);
    ~TrayIcon() override;

    // "pause.circle.fill" while paused, "record.circle.fill" while recording, "record.circle"
    // in every other phase.
    static QString symbolFor(RecorderControls::Phase phase, bool paused);
    static QIcon iconFor(const QString& symbol);
    // The desktop has a tray and shows the icon in it.
    bool isShown() const;

private:
    void follow();

    RecorderControls& recorder_;
    std::unique_ptr<QSystemTrayIcon> tray_;
    QString symbol_;
};

}  // namespace lumivid

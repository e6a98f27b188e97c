#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace lumivid {

class SettingsContext;

// Settings, About: the mark, the name and version, and the update check and the welcome tour.
class AboutTab : public QWidget {
    Q_OBJECT

public:
    explicit AboutTab(SettingsContext& context, QWidget* parent = nullptr);

    QPushButton* checkForUpdatesButton() const { return checkForUpdates_; }
    QPushButton* welcomeTourButton() const { return welcomeTour_; }
    // Why the update check is off, in a build that cannot check; none where it can.
    QLabel* updatesNote() const { return updatesNote_; }

    // The application's version, "1.0" when none is known.
    static QString appVersion();

private:
    QPushButton* checkForUpdates_ = nullptr;
    QPushButton* welcomeTour_ = nullptr;
    QLabel* updatesNote_ = nullptr;
};

}  // namespace lumivid

#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace pivora {
class Updater;
}

namespace lumivid {

class SwitchButton;

// Settings, Updates: the kit's updater in the window's own form, so the tab reads like its
// neighbours: the running version, the automatic-download switch with what it does, and where
// the updater stands beside "Check Now". Follows the updater by itself.
class UpdatesTab : public QWidget {
    Q_OBJECT

public:
    explicit UpdatesTab(pivora::Updater& updater, QWidget* parent = nullptr);

    QLabel* version() const { return version_; }
    SwitchButton* automatic() const { return automatic_; }
    QLabel* status() const { return status_; }
    QPushButton* checkNowButton() const { return checkNow_; }

protected:
    // The time of the last check is told relative to now, so it is told anew on each showing.
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    pivora::Updater& updater_;
    QLabel* version_ = nullptr;
    SwitchButton* automatic_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* checkNow_ = nullptr;
};

}  // namespace lumivid

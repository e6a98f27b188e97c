#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;

namespace pivora {

class Updater;

// The kit's settings view of the updater, shown by the application's Settings window as the
// content of its "Updates" tab: the running version, the automatic-download switch, its
// caption, and the status with "Check Now". Follows the updater by itself.
class UpdateSettingsSection : public QWidget {
    Q_OBJECT

public:
    // Observes Pivora::updater().
    explicit UpdateSettingsSection(QWidget* parent = nullptr);
    UpdateSettingsSection(Updater& updater, QWidget* parent);

    // The status line as it stands; recomputed whenever the view is shown or the updater changes.
    QString statusText() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    Updater& updater_;
    QLabel* version_ = nullptr;
    QCheckBox* automatic_ = nullptr;
    QLabel* caption_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* checkNow_ = nullptr;
};

}  // namespace pivora

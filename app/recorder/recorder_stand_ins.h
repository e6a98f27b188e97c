/*
 * Declares widget-based desktop classes that derive from the recorder's view interfaces: a
 * recording bar, a countdown badge, an area picker and the recorder's notices. The bar is tied to
 * a RecordingController through attach. The bar and the badge keep their panels, and the bar keeps
 * its controller, in QPointer fields, so any of these destroyed elsewhere reads as null rather
 * than dangling.
 */
#pragma once

#include <QPointer>
#include <QWidget>

#include "app/recorder/recorder_views.h"

class QComboBox;
class QCheckBox;
class QLabel;
class QPushButton;

namespace lumivid {

class RecordingController;

// Plain stand-ins for the recorder's panels until the real bar, countdown badge and area
// picker are built: enough to choose, record, pause and stop on a desktop.

class StandInRecordingBar final : public RecordingBarView {
public:
    StandInRecordingBar();
    ~StandInRecordingBar() override;
    void attach(RecordingController* controller);
    void show() override;
    void hide() override;

private:
    void refresh();

    // Guarded pointer to a QObject: it becomes null once the controller is destroyed, so the bar
    // may outlive it.
    QPointer<RecordingController> controller_;
    QPointer<QWidget> panel_;
    // Plain pointers, null by default; unlike the QPointer fields, nothing clears them
    // automatically if their widgets are destroyed.
    QComboBox* modes_ = nullptr;
    QComboBox* sources_ = nullptr;
    QCheckBox* mic_ = nullptr;
    QCheckBox* camera_ = nullptr;
    QCheckBox* countdown_ = nullptr;
    QPushButton* record_ = nullptr;
    QPushButton* pause_ = nullptr;
    QPushButton* stop_ = nullptr;
    QLabel* status_ = nullptr;
};

class StandInCountdown final : public CountdownView {
public:
    ~StandInCountdown() override;
    void show(int digit, const std::optional<DisplayInfo>& display) override;
    void hide() override;

private:
    QPointer<QWidget> panel_;
};

class StandInAreaPicker final : public AreaPickerView {
public:
    // The answer goes through `done` rather than a return value, so it may come after pick
    // returns.
    void pick(const DisplayInfo& display, const std::optional<QRectF>& initial,
              Done done) override;
};

class WidgetRecorderNotices final : public RecorderNotices {
public:
    void alert(const QString& title, const QString& text) override;
    void toast(const QString& text) override;
    void showMain() override;
};

}  // namespace lumivid

#pragma once

#include <QString>
#include <QWidget>

#include "app/library_model/recording_desk.h"

namespace lumivid {

class DarkButton;

// The first-run state of the library: a strip of film with three frames, the middle one lit,
// "Your first reel", three numbered steps, and Record and "Import a Video".
class NumberedSteps;

class EmptyLibraryView : public QWidget {
    Q_OBJECT

public:
    explicit EmptyLibraryView(QWidget* parent = nullptr);

    DarkButton* recordButton() const { return record_; }
    // The key bound to stop a recording, named in the steps; empty names the recording bar.
    void setRecorderKey(const QString& key);
    // What a recording does on this desktop, which the last step says.
    void setDesk(const RecordingDesk::Facts& desk);
    // The last step: how to stop, and what becomes of the recording, on `desk` with `key`.
    static QString stopStep(const QString& key, const RecordingDesk::Facts& desk);
    const NumberedSteps* steps() const { return steps_; }
    DarkButton* importButton() const { return import_; }

signals:
    void recordRequested();
    void importRequested();

private:
    QString key_;
    RecordingDesk::Facts desk_;
    NumberedSteps* steps_ = nullptr;
    DarkButton* record_ = nullptr;
    DarkButton* import_ = nullptr;
};

}  // namespace lumivid

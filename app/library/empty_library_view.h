#pragma once

#include <QWidget>

namespace lumivid {

class DarkButton;

// The first-run state of the library: a strip of film with three frames, the middle one lit,
// "Your first reel", three numbered steps, and Record and "Import a Video".
class EmptyLibraryView : public QWidget {
    Q_OBJECT

public:
    explicit EmptyLibraryView(QWidget* parent = nullptr);

    DarkButton* recordButton() const { return record_; }
    DarkButton* importButton() const { return import_; }

signals:
    void recordRequested();
    void importRequested();

private:
    DarkButton* record_ = nullptr;
    DarkButton* import_ = nullptr;
};

}  // namespace lumivid

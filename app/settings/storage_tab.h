/*
 * Declares the Storage tab. It holds the settings context and store by reference, and exposes its
 * two path fields, access status label, three buttons and failure note through getters.
 */
#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace lumivid {

class FailureNote;
class PathText;
class SettingsContext;
class SettingsStore;

// Settings, Storage: where recordings and exports go, and whether screen recording is allowed.
class StorageTab : public QWidget {
    Q_OBJECT

public:
    // Builds the two form sections and connects them to the context and store. Both are held by
    // reference, so they must outlive the tab.
    StorageTab(SettingsContext& context, SettingsStore& store, QWidget* parent = nullptr);

    PathText* recordingsPath() const { return recordings_; }
    PathText* exportsPath() const { return exports_; }
    QLabel* accessStatus() const { return status_; }
    QPushButton* showButton() const { return show_; }
    QPushButton* changeButton() const { return change_; }
    QPushButton* openSettingsButton() const { return openSettings_; }
    FailureNote* failureNote() const { return failure_; }

    // Reads the folders and the access flag again.
    void refresh();

protected:
    // Re-reads everything on each showing, since the library folder can change between showings.
    void showEvent(QShowEvent* event) override;
    // Re-renders the access status on a palette change, so its colour suits a light or dark
    // window.
    void changeEvent(QEvent* event) override;

private:
    // Asks the context for a folder. An empty choice, or a tab gone before the answer arrives,
    // stores nothing.
    void chooseExportFolder();

    SettingsContext& context_;
    SettingsStore& store_;
    PathText* recordings_ = nullptr;
    PathText* exports_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* show_ = nullptr;
    QPushButton* change_ = nullptr;
    QPushButton* openSettings_ = nullptr;
    FailureNote* failure_ = nullptr;
};

}  // namespace lumivid

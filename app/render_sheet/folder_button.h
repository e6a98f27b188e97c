#pragma once

#include <QAbstractButton>
#include <QPointer>

#include <filesystem>

#include "app/render_model/export_folder_check.h"

namespace lumivid {

class FileChooser;
class FileChooserSession;
class SettingsStore;
class Toaster;

// The set-up face's "Save to" control: the export folder's own name beside a folder symbol and
// "Change…", in a field-like box; its tooltip is the folder's whole path with "~" for home.
class FolderButton : public QAbstractButton {
    Q_OBJECT

public:
    // The export folder is read from and kept in `settings`; a refused folder is told through
    // `toaster`.
    FolderButton(SettingsStore& settings, Toaster& toaster, QWidget* parent = nullptr);

    void setFolder(const std::filesystem::path& folder);
    // The folder's last name as shown.
    QString folderName() const { return name_; }

    // "Change…": asks for the folder renders go into with the desktop's chooser (`desktop`; its
    // portal's when null), or ours where it has none, opened in the export folder. A folder
    // renders can be written into becomes the export folder; one they cannot is refused with
    // the words that say why, and the export folder stays; the folder is tried off the
    // interface's thread and answers a moment later. While the chooser is up or its pick is
    // being tried, asking again does nothing: the desktop's chooser does not hold the sheet, so
    // a second click comes through.
    void chooseFolder(FileChooser* desktop, const ExportFolderCheck::FreeBytes& freeBytes);
    // A chooser this button opened is up, or on its way, or the folder picked is being tried.
    bool isChoosing() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    void take(const QString& folder, const ExportFolderCheck::FreeBytes& freeBytes);
    void checked(const QString& folder, const Status& usable);

    SettingsStore& settings_;
    Toaster& toaster_;
    QString name_;
    QPointer<FileChooserSession> chooser_;
    bool checking_ = false;
};

}  // namespace lumivid

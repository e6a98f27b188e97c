#include "app/theme/file_chooser.h"

#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>

namespace lumivid {

QString videosFolder() {
    const QString videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    return QDir(videos).exists() ? videos : QDir::homePath();
}

QFileDialog* chooseFile(const FileChoice& choice, QWidget* parent, std::function<void(const QString&)> chosen) {
    // Not forced to Qt's own dialog, and opened with open() rather than a static call: only then
    // does Qt hand the request to the desktop's chooser where there is one.
    auto* dialog = new QFileDialog(parent != nullptr ? parent->window() : nullptr, choice.title);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    const bool folder = choice.kind == FileChoice::Kind::folder;
    dialog->setFileMode(folder ? QFileDialog::Directory : QFileDialog::ExistingFile);
    if (folder) dialog->setOption(QFileDialog::ShowDirsOnly);
    if (!choice.nameFilters.isEmpty()) dialog->setNameFilters(choice.nameFilters);
    dialog->setDirectory(!choice.folder.isEmpty() && QDir(choice.folder).exists() ? choice.folder : videosFolder());
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [chosen = std::move(chosen)](const QString& path) {
        if (!path.isEmpty() && chosen) chosen(path);
    });
    dialog->open();
    return dialog;
}

}  // namespace lumivid

#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QFileDialog;
class QWidget;

namespace lumivid {

// What to ask the user for, and where to start looking.
struct FileChoice {
    enum class Kind { file, folder };

    Kind kind = Kind::file;
    QString title;
    // Where the chooser opens; a folder that does not exist opens the Videos folder instead.
    QString folder;
    // For files: "Movies (*.mov *.mp4)" and the like, the first one chosen.
    QStringList nameFilters;
};

// Opens the desktop's own file chooser where its platform theme offers one (the file-chooser
// portal or the desktop's toolkit), Qt's own elsewhere, as a window-modal chooser over `parent`'s
// window that leaves the event loop running. `chosen` gets the file or folder picked; a cancel
// calls nothing. The chooser is gone once it closes.
QFileDialog* chooseFile(const FileChoice& choice, QWidget* parent, std::function<void(const QString&)> chosen);

// The user's Videos folder, where recordings are usually kept.
QString videosFolder();

}  // namespace lumivid

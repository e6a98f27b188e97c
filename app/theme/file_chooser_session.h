#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "platform/desktop/file_chooser.h"

class QFileDialog;
class QWidget;

namespace lumivid {

// One file chooser on screen for the widget that asked: the desktop's own through its portal
// where there is one, else Qt's, dressed in the interface's dark look and window-modal over the
// asker's window. Neither holds the caller in an event loop of its own. The session is the
// asker's child, so the asker going takes the chooser off the screen; once the chooser closes,
// the session tells and goes. What it asks is the desktop's request, its window filled in from
// the asker, and a start folder that does not exist opens the Videos folder instead.
class FileChooserSession : public QObject {
    Q_OBJECT

public:
    using Chosen = std::function<void(const QString&)>;

    FileChooserSession(FileChooserRequest request, QWidget* asker, Chosen chosen, FileChooser& desktop);
    ~FileChooserSession() override;
    FileChooserSession(const FileChooserSession&) = delete;
    FileChooserSession& operator=(const FileChooserSession&) = delete;
    FileChooserSession(FileChooserSession&&) = delete;
    FileChooserSession& operator=(FileChooserSession&&) = delete;

    // Qt's chooser, while it stands in for a desktop that has none of its own; null otherwise.
    QFileDialog* dialog() const;
    // The chooser is up, or on its way.
    bool isOpen() const { return open_; }

    void start();

signals:
    // The chooser closed, with a pick (told first) or without.
    void closed();

private:
    void answered(const FileChooserAnswer& answer);
    void showOwnChooser();
    void pick(const QString& path);
    void finish();

    FileChooserRequest request_;
    QPointer<QWidget> asker_;
    Chosen chosen_;
    FileChooser& desktop_;
    std::unique_ptr<FileChooser::Shown> shown_;
    QPointer<QFileDialog> dialog_;
    bool open_ = false;
};

// Opens a chooser for `parent` (see FileChooserSession) and returns at once. `chosen` gets the
// file or folder picked; a cancel calls nothing. The desktop's chooser is the portal's unless
// another is given.
FileChooserSession* chooseFile(const FileChooserRequest& request, QWidget* parent, FileChooserSession::Chosen chosen,
                               FileChooser* desktop = nullptr);

// The desktop's own chooser, through its portal: one for the application, made on first use.
FileChooser& desktopFileChooser();

// The user's Videos folder, where recordings are usually kept.
QString videosFolder();

}  // namespace lumivid

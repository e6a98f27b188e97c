#include "app/theme/file_chooser_session.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QStandardPaths>

#include "app/log/app_log.h"
#include "app/theme/app_look.h"
#include "platform/desktop/portal_file_chooser.h"

namespace lumivid {

namespace {

QString startFolder(const FileChooserRequest& request) {
    return !request.startFolder.isEmpty() && QDir(request.startFolder).exists() ? request.startFolder : videosFolder();
}

// The asker's window as the portal names windows, so the desktop keeps its chooser over it. Only
// an X11 window has a name the portal can take without a handshake of its own (Wayland's needs
// one); elsewhere the chooser floats on its own.
QString portalParent(const QWidget* asker) {
    if (asker == nullptr || QGuiApplication::platformName() != QLatin1String("xcb")) return {};
    // Never made here only to be named: a window not yet on screen has no native window.
    const WId window = asker->window()->internalWinId();
    return window == 0 ? QString() : QStringLiteral("x11:") + QString::number(window, 16);
}

}  // namespace

QString videosFolder() {
    const QString videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    return QDir(videos).exists() ? videos : QDir::homePath();
}

FileChooser& desktopFileChooser() {
    static PortalFileChooser chooser;
    return chooser;
}

FileChooserSession::FileChooserSession(FileChooserRequest request, QWidget* asker, Chosen chosen,
                                       FileChooser& desktop)
    : QObject(asker), request_(std::move(request)), asker_(asker), chosen_(std::move(chosen)), desktop_(desktop) {}

FileChooserSession::~FileChooserSession() {
    // Whichever chooser is up goes with its asker, and nothing it says afterwards is heard.
    shown_.reset();
    if (dialog_) {
        dialog_->disconnect(this);
        dialog_->close();
    }
}

QFileDialog* FileChooserSession::dialog() const { return dialog_.data(); }

void FileChooserSession::start() {
    open_ = true;
    FileChooserRequest request = request_;
    request.startFolder = startFolder(request_);
    request.parentWindow = portalParent(asker_);
    // The answer is dropped with shown_, so it never outlives this session.
    shown_ = desktop_.open(request, [this](const FileChooserAnswer& answer) { answered(answer); });
}

void FileChooserSession::answered(const FileChooserAnswer& answer) {
    switch (answer.outcome) {
        case FileChooserAnswer::Outcome::chosen:
            pick(QFile::decodeName(QByteArray::fromStdString(answer.path.native())));
            return;
        case FileChooserAnswer::Outcome::cancelled: finish(); return;
        case FileChooserAnswer::Outcome::unavailable:
            qCInfo(lcApp).noquote() << "Showing Lumivid's own file chooser:" << QString::fromStdString(answer.cause);
            showOwnChooser();
            return;
    }
}

void FileChooserSession::showOwnChooser() {
    // Not forced to Qt's own dialog, and opened with open() rather than a static call: a
    // platform theme with a chooser of the desktop's own (GTK's) still gets the request.
    QWidget* window = asker_ ? asker_->window() : nullptr;
    auto* dialog = new QFileDialog(window, request_.title);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // A window takes the application's palette, which follows a light desktop; our own chooser
    // wears the interface's, as the window it sits over does.
    dialog->setPalette(AppLook::darkPalette(dialog->palette()));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    const bool folder = request_.kind == FileChooserRequest::Kind::folder;
    dialog->setFileMode(folder ? QFileDialog::Directory : QFileDialog::ExistingFile);
    if (folder) dialog->setOption(QFileDialog::ShowDirsOnly);
    if (!request_.acceptLabel.isEmpty()) dialog->setLabelText(QFileDialog::Accept, request_.acceptLabel);
    if (!request_.nameFilters.isEmpty()) dialog->setNameFilters(request_.nameFilters);
    dialog->setDirectory(startFolder(request_));
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& path) {
        if (!path.isEmpty()) pick(path);
    });
    connect(dialog, &QFileDialog::finished, this, &FileChooserSession::finish);
    dialog_ = dialog;
    dialog->open();
}

void FileChooserSession::pick(const QString& path) {
    if (!open_) return;
    const QPointer<FileChooserSession> self(this);
    if (chosen_) chosen_(path);
    // The pick may have taken the asker, and this session with it.
    if (self) finish();
}

void FileChooserSession::finish() {
    if (!open_) return;
    open_ = false;
    emit closed();
    deleteLater();
}

FileChooserSession* chooseFile(const FileChooserRequest& request, QWidget* parent, FileChooserSession::Chosen chosen,
                               FileChooser* desktop) {
    FileChooser& shownBy = desktop != nullptr ? *desktop : desktopFileChooser();
    auto* session = new FileChooserSession(request, parent, std::move(chosen), shownBy);
    session->start();
    return session;
}

}  // namespace lumivid

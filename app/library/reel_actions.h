#pragma once

#include <cstdint>
#include <filesystem>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "core/common/error.h"
#include "core/model/project.h"

class QWidget;

namespace lumivid {

class ImportJob;
class Library;
class ProgressCard;
class SettingsStore;
class Toaster;

// What the user asks of a single reel from the library's screens (rename, save, the Trash and
// its Undo, importing a movie), run through the library's operations, and what the user is then
// told: the toasts, the import's progress card with its Cancel, and the failures in the same
// words as ever. Recoveries of damaged reels are told here too. The library itself never speaks
// to the user. Damaged reels being rebuilt show their progress on a card while it lasts.
class ReelActions : public QObject {
    Q_OBJECT

public:
    // Movies from this size on show their import's progress; smaller ones are quicker to copy
    // than to read about.
    static constexpr std::uintmax_t defaultProgressFromBytes = 64ull * 1024 * 1024;

    // What the user is told goes to `toaster`; the import chooser's folder is kept in `settings`.
    ReelActions(Library& library, Toaster& toaster, SettingsStore& settings, QObject* parent = nullptr);
    ~ReelActions() override;

    Library& library() { return library_; }

    // Where the import cards show: over `host`, `bottom` above its lower edge (clear of the
    // toast). Until set, imports show no card.
    void setPanelHost(QWidget* host, int bottom);
    void setProgressFromBytes(std::uintmax_t bytes) { progressFromBytes_ = bytes; }
    // Recoveries of this many damaged reels on show their progress on a card; a few are
    // rebuilt before the card could be read.
    static constexpr int defaultRecoveryProgressFrom = 10;

    // Renames the reel (a blank or unchanged name does nothing) and says so once its file is
    // written, or that it could not be.
    void rename(const Project& project, const QString& name);
    // Moves the reel to the Trash with an Undo toast.
    void trash(const Project& project);
    // Imports the movie; the new reel is opened (openRequested) once it is in the library.
    ImportJob* importFile(const std::filesystem::path& file);
    // Asks for a movie with the desktop's file chooser over `parent`'s window, starting where the
    // last one was found (else in Videos), then imports it.
    void chooseAndImport(QWidget* parent);

    // The words of an import's failure shown on its card; empty for a failure told by a toast
    // (a movie Lumivid cannot open) and for a cancellation.
    static QString importFailureText(const Error& error, const std::filesystem::path& file);
    // The toast of an import refused (a file no reel can be made of, and why); empty for any
    // other end.
    static QString importRefusalText(const Error& error, const std::filesystem::path& file);
    // What the user hears once, as the reel of a movie whose sound runs `seconds` past its
    // picture opens.
    static QString soundPastPictureText(const std::filesystem::path& file, double seconds);
    // The chooser's filters: the movies Lumivid opens (movieFileEndings, in both cases, as a
    // desktop's chooser may match names case by case), then every file.
    static QStringList importNameFilters();

signals:
    void openRequested(const lumivid::Project& project);

private:
    void importFinished(ImportJob& job, QPointer<QObject> card);
    // Shows, moves on or takes away the card of the recovery under way.
    void followRecovery();

    Library& library_;
    // Answers of the library's threads may come after the screen that asked has gone.
    QPointer<Toaster> toaster_;
    SettingsStore& settings_;
    QPointer<QWidget> panelHost_;
    int panelBottom_ = 0;
    std::uintmax_t progressFromBytes_ = defaultProgressFromBytes;
    int recoveryProgressFrom_ = defaultRecoveryProgressFrom;
    QPointer<ProgressCard> recoveryCard_;
};

}  // namespace lumivid

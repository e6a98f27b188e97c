/*
 * Carries out the library's user actions on reels (rename, trash with undo, import) and reports
 * their outcomes through toasts and floating progress cards. Each action hands its work to a part
 * of Library along with a callback. The rename and trash callbacks capture the toaster pointer and
 * copied names rather than this, and the undo action checks a guarded library pointer before
 * restoring. Import and recovery cards appear only once setPanelHost has given a host and the work
 * is large enough. Without a host, a failed import is reported in a toast instead.
 */
#include "app/library/reel_actions.h"

#include <memory>

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include "app/library/curly_quoted.h"
#include "app/library/import_progress_view.h"
#include "app/library/progress_card.h"
#include "app/library_model/import_job.h"
#include "app/library_model/library.h"
#include "app/library_model/library_error.h"
#include "app/polish/toaster.h"
#include "app/settings/settings_store.h"
#include "app/theme/file_chooser_session.h"
#include "app/theme/ink.h"
#include "core/media/movie_kinds.h"

namespace lumivid {

namespace {

QString nameOf(const Project& project) { return QString::fromStdString(project.info().name); }

// With a null toaster, every warning does nothing.
void warn(Toaster* toaster, const QString& text) {
    if (toaster) toaster->show(text, QStringLiteral("exclamationmark.triangle.fill"), Ink::warn());
}

}  // namespace

ReelActions::ReelActions(Library& library, Toaster& toaster, SettingsStore& settings, QObject* parent)
    : QObject(parent), library_(library), toaster_(&toaster), settings_(settings) {
    // The wording depends on count and kind. One interrupted recording gives the singular
    // sentence, three give "Recovered 3 recordings…". The damaged-file wording adds an "s" unless
    // exactly one reel was rebuilt.
    connect(&library_.recovery(), &ReelRecovery::reelsRecovered, this, [this](int rebuilt, ReelRecovery::Kind kind) {
        const bool one = rebuilt == 1;
        const QString text = kind == ReelRecovery::Kind::interruptedRecording
                                 ? (one ? QStringLiteral("Recovered a recording that was interrupted")
                                        : QStringLiteral("Recovered %1 recordings that were interrupted").arg(rebuilt))
                                 : QStringLiteral("Recovered %1 reel%2 with a damaged project file")
                                       .arg(rebuilt)
                                       .arg(one ? QString() : QStringLiteral("s"));
        if (toaster_) toaster_->show(text, QStringLiteral("bandage.fill"), Ink::warn());
    });
    connect(&library_.recovery(), &ReelRecovery::progressed, this, &ReelActions::followRecovery);
}

void ReelActions::followRecovery() {
    const auto progress = library_.recovery().progress();
    // Empty progress means recovery is over, so the card is deleted if there is one. Deleting a
    // null pointer does nothing.
    if (!progress) {
        delete recoveryCard_.data();
        return;
    }
    // At most one card exists at a time, and it is made only once the total reaches
    // recoveryProgressFrom_, so small recoveries show no card.
    if (!recoveryCard_ && panelHost_ && progress->total >= recoveryProgressFrom_) {
        recoveryCard_ = new ProgressCard(QStringLiteral("Recovering recordings…"), panelHost_, panelBottom_);
        recoveryCard_->setObjectName(QStringLiteral("recoveryProgress"));
        recoveryCard_->show();
        recoveryCard_->raise();
    }
    if (recoveryCard_) {
        recoveryCard_->setDetail(QStringLiteral("%1 of %2").arg(progress->done).arg(progress->total));
        // A zero total gives 0 rather than a division by zero. For example, 3 of 12 gives 0.25.
        recoveryCard_->setFraction(progress->total > 0 ? double(progress->done) / progress->total : 0.0);
    }
}

ReelActions::~ReelActions() = default;

// Only cards made after this call use these values. Cards already showing keep the host they were
// made with.
void ReelActions::setPanelHost(QWidget* host, int bottom) {
    panelHost_ = host;
    panelBottom_ = bottom;
}

void ReelActions::rename(const Project& project, const QString& name) {
    // The reply captures only the toaster pointer and the trimmed name, so it never reads this
    // object when it runs. A success holding an empty optional shows no toast.
    library_.saves().rename(project, name,
                    [toaster = toaster_, shown = name.trimmed()](Result<std::optional<Project>> renamed) {
                        if (!renamed) {
                            warn(toaster, QStringLiteral("Couldn’t save ") + curlyQuoted(shown));
                            return;
                        }
                        if (*renamed && toaster) {
                            toaster->show(QStringLiteral("Renamed to ") + curlyQuoted(nameOf(**renamed)),
                                          QStringLiteral("pencil"), Ink::accent());
                        }
                    });
}

void ReelActions::trash(const Project& project) {
    const QString name = nameOf(project);
    // The guarded pointer lets the Undo action, which may run long after this call, find that the
    // library is gone and do nothing.
    QPointer<Library> library(&library_);
    library_.trash().moveToTrash(project, [library, toaster = toaster_, name](Result<ReelTrash::Trashed> trashed) {
        if (!trashed) {
            warn(toaster, QStringLiteral("Couldn’t move ") + curlyQuoted(name) + QStringLiteral(" to the Trash"));
            return;
        }
        if (!toaster) return;
        toaster->show(
            QStringLiteral("Moved ") + curlyQuoted(name) + QStringLiteral(" to the Trash"), QStringLiteral("trash"),
            Ink::text2(), QStringLiteral("Undo"), [library, toaster, trashed = std::move(*trashed), name] {
                if (!library) {
                    return;
                }
                library->trash().restore(trashed, [toaster, name](Status restored) {
                    if (!restored) {
                        warn(toaster, QStringLiteral("Couldn’t bring ") + curlyQuoted(name) +
                                          QStringLiteral(" back from the Trash"));
                    }
                });
            });
    });
}

// Only copy errors and pointer-log errors have a failure text. Any other error gives an empty
// string, which importFinished treats as a cancel.
QString ReelActions::importFailureText(const Error& error, const std::filesystem::path& file) {
    if (error.is(LibraryErrorCode::copyFailed)) {
        return QStringLiteral("The file %1 couldn’t be copied into the library: %2")
            .arg(curlyQuoted(QString::fromStdString(file.filename().string())), QString::fromStdString(error.message));
    }
    if (error.is(LibraryErrorCode::pointerLogFailed)) {
        return QStringLiteral("The pointer log of the new reel couldn’t be written.");
    }
    return {};
}

// An empty result means the error is not a refusal, and importFinished goes on to check the
// failure texts.
QString ReelActions::importRefusalText(const Error& error, const std::filesystem::path& file) {
    const QString name = curlyQuoted(QString::fromStdString(file.filename().string()));
    if (error.is(LibraryErrorCode::movieRefused)) {
        return name + QStringLiteral(" isn’t a video Lumivid can open: ") + QString::fromStdString(error.message);
    }
    if (error.is(LibraryErrorCode::notAMovie)) {
        // The movie passed the import's own look; what failed is making its reel.
        return QStringLiteral("Lumivid couldn’t make a reel of ") + name + QStringLiteral(": ") +
               QString::fromStdString(error.message);
    }
    return {};
}

QString ReelActions::soundPastPictureText(const std::filesystem::path& file, double seconds) {
    // Seconds are shown with one decimal, so 2.34 reads as 2.3.
    return QStringLiteral("The sound of %1 runs %2 s past its picture. The reel ends with the picture, without "
                          "that sound.")
        .arg(curlyQuoted(QString::fromStdString(file.filename().string())), QString::number(seconds, 'f', 1));
}

QStringList ReelActions::importNameFilters() {
    QStringList patterns;
    // Each ending is listed as given, and again upper-cased in the second loop, with all the first
    // forms ahead of the upper-case ones.
    for (const std::string_view ending : movieFileEndings()) {
        const QString lower = QString::fromLatin1(ending.data(), qsizetype(ending.size()));
        patterns << QStringLiteral("*.") + lower;
    }
    for (const std::string_view ending : movieFileEndings()) {
        patterns << QStringLiteral("*.") + QString::fromLatin1(ending.data(), qsizetype(ending.size())).toUpper();
    }
    return {QStringLiteral("Movies (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')'),
            QStringLiteral("All files (*)")};
}

ImportJob* ReelActions::importFile(const std::filesystem::path& file) {
    ImportJob* job = library_.imports().importVideo(file);
    // The movie's size is read on the library's threads: the card shows once it is known.
    auto card = std::make_shared<QPointer<QObject>>();
    connect(job, &ImportJob::begun, this, [this, job, card] {
        // Files below progressFromBytes_ never get a card at begun.
        if (panelHost_ && job->totalBytes() >= progressFromBytes_) {
            *card = new ImportProgressView(*job, panelHost_, panelBottom_);
        }
    });
    connect(job, &ImportJob::finished, this, [this, job, card] { importFinished(*job, *card); });
    return job;
}

void ReelActions::importFinished(ImportJob& job, QPointer<QObject> card) {
    // The result is read when finished fires.
    const Result<Project>& result = *job.result();
    if (result) {
        delete card.data();
        emit openRequested(*result);
        // Said once, here: the reel itself is simply as long as its picture.
        if (job.soundPastPicture() && toaster_) {
            toaster_->show(soundPastPictureText(job.file(), *job.soundPastPicture()), QStringLiteral("info.circle"),
                           Ink::accent());
        }
        return;
    }
    const Error& error = result.error();
    // Refusals are checked before failures. Every path deletes the card except the failure path,
    // which reuses the card to show the failure.
    if (const QString refusal = importRefusalText(error, job.file()); !refusal.isEmpty()) {
        delete card.data();
        warn(toaster_, refusal);
        return;
    }
    const QString text = importFailureText(error, job.file());
    if (text.isEmpty()) {
        // Cancelled: the user knows.
        delete card.data();
        return;
    }
    // A card made at begun is reused. Otherwise one is made now if there is a host, so even a
    // small import that failed gets a card. Without a host the failure goes to a toast.
    auto* view = qobject_cast<ImportProgressView*>(card.data());
    if (!view && panelHost_) {
        view = new ImportProgressView(job, panelHost_, panelBottom_);
    }
    if (view) {
        view->showFailure(text);
    } else {
        warn(toaster_, QStringLiteral("Import failed: ") + text);
    }
}

void ReelActions::chooseAndImport(QWidget* parent) {
    FileChooserRequest choice;
    choice.kind = FileChooserRequest::Kind::file;
    choice.title = QStringLiteral("Choose a screen recording to develop in Lumivid");
    // The chooser opens in the folder of the last import, read from settings.
    choice.startFolder = settings_.value(SettingsStore::importFolder);
    choice.nameFilters = importNameFilters();
    const QPointer<SettingsStore> settings(&settings_);
    // Both this object and the settings are guarded, because the chooser answers later and either
    // may be gone by then.
    chooseFile(choice, parent, [self = QPointer<ReelActions>(this), settings](const QString& file) {
        // The next import starts where this one was found.
        if (settings) settings->setValue(SettingsStore::importFolder, QFileInfo(file).absolutePath());
        // QFile::encodeName converts the chosen name into the local file-system encoding before it
        // becomes a std::filesystem path.
        if (self) self->importFile(std::filesystem::path(QFile::encodeName(file).toStdString()));
    });
}

}  // namespace lumivid

#include "app/shell/recovery_offer.h"

#include <QStandardPaths>
#include <QString>
#include <QThreadPool>

#include <utility>

#include "app/library_model/library.h"
#include "app/log/app_log.h"
#include "app/theme/alert_view.h"
#include "app/theme/sheet.h"
#include "core/common/thread_handover.h"

namespace lumivid {

RecoveryOffer::RecoveryOffer(RecoveryCopies copies, Write write, Saved saved, Work work)
    : copies_(std::move(copies)),
      write_(std::move(write)),
      saved_(std::move(saved)),
      work_(work ? std::move(work) : pool()) {
    // Once for the process: the application's copies share their list, so a later window finds
    // it made. Until it is, every reel opened has its copy looked for off the main thread.
    if (!copies_.listed()) {
        work_([copies = copies_] {
            copies.list();
            return Delivery{};
        });
    }
}

RecoveryOffer::~RecoveryOffer() { withdraw(); }

QString RecoveryOffer::question(RecoveryCopies::Cause cause, const QString& reel) {
    if (cause == RecoveryCopies::Cause::outsideChange) {
        return QStringLiteral("Another program changed “%1” while you had edits that weren’t saved, and the reel "
                              "closed before you chose which to keep. Lumivid kept your edits as a copy; the reel "
                              "has the other program’s change.")
            .arg(reel);
    }
    return QStringLiteral("Lumivid couldn’t save your last edits to “%1”. It kept a copy.").arg(reel);
}

bool RecoveryOffer::mayHaveCopy(const Project& project) const {
    return copies_.known(project).value_or(true);
}

bool RecoveryOffer::ask(const Project& project, QWidget* window, Open open) {
    withdraw();
    if (!mayHaveCopy(project)) return false;
    asked_ = project;
    window_ = window;
    open_ = std::move(open);
    // The job uses nothing of this object; its delivery reaches it only while it is here and
    // still asking this question.
    work_([copies = copies_, project, asking = std::weak_ptr(asking_), generation = asking_->generation,
           self = this]() -> Delivery {
        auto edits = copies.edits(project);
        return [asking, generation, self, edits = std::move(edits)] {
            const std::shared_ptr<Asking> alive = asking.lock();
            if (alive && alive->generation == generation) self->copyRead(edits);
        };
    });
    return true;
}

void RecoveryOffer::copyRead(std::optional<RecoveryCopies::Edits> edits) {
    if (!edits) {
        // Gone since the list was made, or garbled: nothing to recover, the reel opens as saved.
        const Project project = *std::exchange(asked_, std::nullopt);
        const Open open = std::exchange(open_, nullptr);
        window_ = nullptr;
        open(project);
        return;
    }
    edits_ = std::move(edits);
    alert_ = AlertView::ask(
        QStringLiteral("Recover unsaved edits?"), question(edits_->cause, QString::fromStdString(asked_->info().name)),
        QStringLiteral("Recover"), QStringLiteral("Discard"), std::exchange(window_, nullptr).data());
    answered_ = QObject::connect(alert_, &AlertView::answered, alert_, [this](AlertView::Answer answer) {
        this->answer(answer == AlertView::Answer::primary);
    });
    // Gone without an answer (its window went): nothing opens, the copy stays.
    gone_ = QObject::connect(alert_, &QObject::destroyed, [this] {
        releaseAlert();
        asked_.reset();
        edits_.reset();
        open_ = nullptr;
    });
}

AlertView* RecoveryOffer::releaseAlert() {
    QObject::disconnect(answered_);
    QObject::disconnect(gone_);
    return std::exchange(alert_, nullptr).data();
}

void RecoveryOffer::withdraw() {
    // A copy being read for the question is dropped when it arrives.
    ++asking_->generation;
    window_ = nullptr;
    asked_.reset();
    edits_.reset();
    open_ = nullptr;
    AlertView* alert = releaseAlert();
    if (alert == nullptr) return;
    // The alert sits in a sheet, or in a dialog of its own with no window to sit on; either
    // deletes itself once it is closed.
    if (auto* sheet = qobject_cast<Sheet*>(alert->parentWidget())) {
        sheet->reject();
    } else if (QWidget* holder = alert->parentWidget()) {
        holder->close();
    }
}

AlertView* RecoveryOffer::alert() const { return alert_.data(); }

std::optional<std::filesystem::path> RecoveryOffer::askingAbout() const {
    return asked_ ? std::optional(asked_->folder()) : std::nullopt;
}

void RecoveryOffer::answer(bool recover) {
    if (!asked_) return;
    Project project = *asked_;
    const RecoveryCopies::Edits edits = *std::exchange(edits_, std::nullopt);
    releaseAlert();
    if (recover) project.info().settings = edits.settings;
    // Still asking about the reel until its files are done: a saved change of it waits, another
    // reel withdraws the opening (not the answer).
    work_([copies = copies_, write = write_, project, recover, asking = std::weak_ptr(asking_),
           generation = asking_->generation, self = this]() -> Delivery {
        Status saved = success();
        if (recover) {
            saved = write ? write(project) : Status(Error{ErrorDomain::lumivid, "Nothing saves reels."});
            // The copy goes only once its edits are safe in the reel's own file.
            if (saved) copies.discard(project);
        } else {
            copies.discard(project);
        }
        return [asking, generation, self, project, recover, saved] {
            const std::shared_ptr<Asking> alive = asking.lock();
            if (!alive) return;
            if (alive->generation == generation) {
                self->answerDone(project, recover, saved);
            } else if (recover && saved && self->saved_) {
                // The user went elsewhere meanwhile: the reel stays closed, but its file changed.
                self->saved_(project);
            }
        };
    });
}

void RecoveryOffer::answerDone(const Project& project, bool recover, const Status& saved) {
    asked_.reset();
    const Open open = std::exchange(open_, nullptr);
    // Opened first: the save tells the library, which tells the navigation, which must find the
    // reel already shown with these settings.
    open(project);
    if (!recover) return;
    if (!saved) {
        // The editor holds the edits now and saves them at every change and at the close; the
        // copy stays until one of those saves works, or the one at close fails and replaces it.
        qCWarning(shellLog).noquote() << "The recovered edits of" << QString::fromStdString(project.folder().string())
                                      << "are not saved yet:" << QString::fromStdString(saved.error().describe());
        return;
    }
    if (saved_) saved_(project);
}

RecoveryOffer::Work RecoveryOffer::pool() {
    return [](Job job) {
        // Ahead of pictures on the shared pool: the user waits for the reel to open.
        constexpr int kUserWaits = 2;
        startOnPool(
            *QThreadPool::globalInstance(),
            [job = std::move(job)] {
                Delivery delivery = job();
                if (delivery) callOnMainThread(std::move(delivery));
            },
            kUserWaits);
    };
}

RecoveryCopies RecoveryOffer::applicationCopies(const Library& library) {
    if (library.services().recoveryCopies) return *library.services().recoveryCopies;
    return RecoveryCopies::forUser(
        std::filesystem::path(QStandardPaths::writableLocation(QStandardPaths::CacheLocation).toStdString()) /
        "recovery");
}

}  // namespace lumivid

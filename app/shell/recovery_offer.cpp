#include "app/shell/recovery_offer.h"

#include <QStandardPaths>
#include <QString>

#include <utility>

#include "app/log/app_log.h"
#include "app/theme/alert_view.h"
#include "app/theme/sheet.h"

namespace lumivid {

RecoveryOffer::RecoveryOffer(RecoveryCopies copies, Save save) : copies_(std::move(copies)), save_(std::move(save)) {}

RecoveryOffer::~RecoveryOffer() { withdraw(); }

bool RecoveryOffer::hasCopy(const Project& project) const { return copies_.edits(project.folder()).has_value(); }

bool RecoveryOffer::ask(const Project& project, QWidget* window, Open open) {
    withdraw();
    auto edits = copies_.edits(project.folder());
    if (!edits) return false;
    asked_ = project;
    edits_ = std::move(edits);
    open_ = std::move(open);
    alert_ = AlertView::ask(
        QStringLiteral("Recover unsaved edits?"),
        QStringLiteral("Lumivid couldn’t save your last edits to “%1”. It kept a copy.")
            .arg(QString::fromStdString(project.info().name)),
        QStringLiteral("Recover"), QStringLiteral("Discard"), window);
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
    return true;
}

AlertView* RecoveryOffer::releaseAlert() {
    QObject::disconnect(answered_);
    QObject::disconnect(gone_);
    return std::exchange(alert_, nullptr).data();
}

void RecoveryOffer::withdraw() {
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
    Project project = *std::exchange(asked_, std::nullopt);
    const RecoveryCopies::Edits edits = *std::exchange(edits_, std::nullopt);
    const Open open = std::exchange(open_, nullptr);
    releaseAlert();
    if (!recover) {
        copies_.discard(project.folder());
        open(project);
        return;
    }
    project.info().settings = edits.settings;
    // Opened first: the save tells the library, which tells the navigation, which must find the
    // reel already shown with these settings.
    open(project);
    const Status saved = save_ ? save_(project) : Status(Error{ErrorDomain::lumivid, "Nothing saves reels."});
    if (!saved) {
        // The editor holds the edits now and saves them at every change and at the close; the
        // copy stays until one of those saves works, or the one at close fails and replaces it.
        qCWarning(shellLog).noquote() << "The recovered edits of" << QString::fromStdString(project.folder().string())
                                      << "are not saved yet:" << QString::fromStdString(saved.error().describe());
        return;
    }
    copies_.discard(project.folder());
}

RecoveryCopies RecoveryOffer::applicationCopies() {
    return RecoveryCopies(
        std::filesystem::path(QStandardPaths::writableLocation(QStandardPaths::CacheLocation).toStdString()) /
        "recovery");
}

}  // namespace lumivid

/*
 * A ProgressCard that follows one ImportJob. Its title comes from the file name, and a Cancel
 * button sits in the card's row. follow runs on each progress or stage signal and sets the bar,
 * the percentage and whether Cancel is enabled. showFailure turns the card into an error card: the
 * bar is hidden and the button becomes OK. From then on follow does nothing and the button closes
 * the card. job_ is a QPointer, so once the job is destroyed the button also just closes the card.
 */
#include "app/library/import_progress_view.h"

#include <algorithm>
#include <cmath>

#include <QHBoxLayout>
#include <QLabel>

#include "app/library/curly_quoted.h"
#include "app/library_model/import_job.h"
#include "app/theme/dark_button.h"
#include "app/theme/ink.h"
#include "app/theme/typo.h"

namespace lumivid {

ImportProgressView::ImportProgressView(ImportJob& job, QWidget* host, int bottom)
    : ProgressCard(QStringLiteral("Importing ") + curlyQuoted(QString::fromStdString(job.file().filename().string())),
                   host, bottom),
      job_(&job) {
    setObjectName(QStringLiteral("importProgress"));
    button_ = new DarkButton(QStringLiteral("Cancel"),
                             DarkButtonStyle{DarkButtonStyle::Kind::quiet, DarkButtonStyle::Size::small}, this);
    row()->addWidget(button_, 0, Qt::AlignVCenter);
    connect(button_, &DarkButton::clicked, this, [this] {
        // The button has two roles: it closes the card once the import has failed or the job has
        // gone, and it cancels the copy otherwise.
        if (failed_ || !job_) {
            // Gone from sight now; the object goes once this click is over.
            hide();
            deleteLater();
            return;
        }
        job_->cancel();
    });
    connect(&job, &ImportJob::progressed, this, &ImportProgressView::follow);
    connect(&job, &ImportJob::stageChanged, this, &ImportProgressView::follow);
    // Fills the bar and the figure before the card is first shown.
    follow();
    show();
    raise();
}

ImportProgressView::~ImportProgressView() = default;

void ImportProgressView::follow() {
    if (failed_ || !job_) {
        return;
    }
    const auto total = job_->totalBytes();
    // A total of zero shows 0 rather than dividing by zero. For example, 750 of 1000 bytes gives
    // 0.75.
    const double fraction = total == 0 ? 0.0 : std::clamp(double(job_->copiedBytes()) / double(total), 0.0, 1.0);
    setFraction(fraction);
    // Past the copy there is nothing left to stop.
    button_->setEnabled(job_->stage() == ImportJob::Stage::copying);
    // Rounding down keeps 0.999 at "99 %", so 100 appears only at the very end.
    setDetail(QString::number(int(std::floor(fraction * 100))) + QStringLiteral(" %"));
}

void ImportProgressView::showFailure(const QString& text) {
    failed_ = true;
    hideBar();
    setTitle(QStringLiteral("Import failed"));
    QLabel* detail = detailLabel();
    detail->setFont(Typo::small());
    QPalette palette = detail->palette();
    palette.setColor(QPalette::WindowText, Ink::text2());
    detail->setPalette(palette);
    button_->setText(QStringLiteral("OK"));
    // follow may have disabled the button once the copy stage ended, but OK must stay clickable.
    button_->setEnabled(true);
    setDetail(text);
}

}  // namespace lumivid

/*
 * Builds the Updates tab's single form section and keeps it in step with the updater. The switch
 * and the Check Now button write to the updater. Its phase, automatic-download and last-checked
 * signals, along with each showing, call refresh, which re-reads every row at once.
 */
#include "app/settings/updates_tab.h"

#include <QDateTime>
#include <QLabel>
#include <QVBoxLayout>

#include "app/settings/form_section.h"
#include "app/settings/settings_button.h"
#include "app/theme/switch_button.h"
#include "pivora/update_status.h"
#include "pivora/updater.h"

namespace lumivid {

// The updater is held by reference and must outlive the tab.
UpdatesTab::UpdatesTab(pivora::Updater& updater, QWidget* parent) : QWidget(parent), updater_(updater) {
    setObjectName(QStringLiteral("updates"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 18);
    layout->setSpacing(18);

    auto* section = new FormSection(tr("Updates"), {}, this);
    version_ = FormSection::secondaryLabel(QString());
    // Kept to one line, so a long version string widens the row instead of wrapping.
    version_->setWordWrap(false);
    section->addRow(tr("Version"), version_);
    automatic_ = new SwitchButton;
    section->addRow(tr("Download and install updates automatically"), automatic_,
                    pivora::automaticDownloadCaption(updater_));
    status_ = FormSection::secondaryLabel(QString());
    checkNow_ = new SettingsButton(tr("Check Now"));
    // The status label stands where the other rows have a title, with the button beside it.
    section->addRow(status_, checkNow_);
    layout->addWidget(section);
    layout->addStretch(1);

    // The switch writes straight to the updater; the state it then shows comes back through
    // refresh when automaticallyDownloadsChanged fires.
    connect(automatic_, &SwitchButton::clicked, this, [this](bool on) { updater_.setAutomaticallyDownloads(on); });
    // A check the user asked for: the update window opens and follows it.
    connect(checkNow_, &QPushButton::clicked, this, [this] { updater_.check(true); });
    // Each of these three signals re-runs the whole refresh, rather than updating only the row it
    // concerns.
    connect(&updater_, &pivora::Updater::phaseChanged, this, &UpdatesTab::refresh);
    connect(&updater_, &pivora::Updater::automaticallyDownloadsChanged, this, &UpdatesTab::refresh);
    connect(&updater_, &pivora::Updater::lastCheckedChanged, this, &UpdatesTab::refresh);
    refresh();
}

void UpdatesTab::showEvent(QShowEvent* event) {
    refresh();
    QWidget::showEvent(event);
}

void UpdatesTab::refresh() {
    version_->setText(updater_.currentVersion());
    // A build that cannot check for updates shows them off and its switch unavailable.
    automatic_->setChecked(pivora::showsAutomaticDownloads(updater_));
    automatic_->setEnabled(pivora::canCheckForUpdates(updater_));
    // Nothing to check against: the caption above says this build can't check.
    checkNow_->setEnabled(pivora::canCheckForUpdates(updater_));
    // The status text is computed against the current time, so it is only as fresh as the last
    // refresh.
    status_->setText(pivora::updateStatusText(updater_, QDateTime::currentDateTime()));
}

}  // namespace lumivid

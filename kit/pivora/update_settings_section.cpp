/*
 * Builds the settings panel for updates: the running version, the automatic-download box with its
 * caption, the status line and a Check Now button. Every view reads its state from the Updater
 * through the helper functions, and refresh rewrites all of them at once. The updater's phase,
 * setting and last-check signals, plus each showing of the widget, trigger refresh; user actions
 * flow back through the updater's own calls.
 */
#include "pivora/update_settings_section.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "pivora/kit_button.h"
#include "pivora/pivora.h"
#include "pivora/update_status.h"
#include "pivora/updater.h"
#include "pivora/view_style.h"

namespace pivora {

// Uses the updater the kit itself holds.
UpdateSettingsSection::UpdateSettingsSection(QWidget* parent) : UpdateSettingsSection(Pivora::updater(), parent) {}

UpdateSettingsSection::UpdateSettingsSection(Updater& updater, QWidget* parent) : QWidget(parent), updater_(updater) {
    setObjectName(QStringLiteral("updateSettingsSection"));
    setMinimumSize(420, 260);
    auto* outer = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Updates"));
    outer->addWidget(group);
    outer->addStretch();
    auto* rows = new QVBoxLayout(group);
    rows->setSpacing(10);

    auto* versionRow = new QHBoxLayout;
    versionRow->addWidget(new QLabel(QStringLiteral("Version")));
    versionRow->addStretch();
    version_ = new QLabel;
    version_->setObjectName(QStringLiteral("version"));
    versionRow->addWidget(version_);
    rows->addLayout(versionRow);

    automatic_ = new QCheckBox(QStringLiteral("Download and install updates automatically"));
    automatic_->setObjectName(QStringLiteral("automatic"));
    rows->addWidget(automatic_);
    // setChecked in refresh also emits toggled, so this handler runs for programmatic changes too.
    connect(automatic_, &QCheckBox::toggled, this, [this](bool on) {
        // A build that cannot check shows the box clear without changing what is stored.
        if (!canCheckForUpdates(updater_)) return;
        // Writing only on a real difference keeps the value refresh just set from being stored
        // again and looping through the change signal.
        if (on != updater_.automaticallyDownloads()) updater_.setAutomaticallyDownloads(on);
    });

    caption_ = new QLabel;
    caption_->setWordWrap(true);
    ViewStyle::caption(caption_);
    ViewStyle::secondary(caption_);
    rows->addWidget(caption_);

    auto* statusRow = new QHBoxLayout;
    status_ = new QLabel;
    status_->setObjectName(QStringLiteral("status"));
    status_->setWordWrap(true);
    ViewStyle::callout(status_);
    ViewStyle::secondary(status_);
    statusRow->addWidget(status_, 1);
    checkNow_ = new KitButton(QStringLiteral("Check Now"));
    checkNow_->setObjectName(QStringLiteral("checkNow"));
    statusRow->addWidget(checkNow_, 0, Qt::AlignRight);
    rows->addLayout(statusRow);
    // Asks the updater to check at once.
    connect(checkNow_, &QPushButton::clicked, this, [this] { updater_.check(true); });

    // Any of these three changes can alter every row, so each one simply calls refresh.
    connect(&updater_, &Updater::phaseChanged, this, &UpdateSettingsSection::refresh);
    connect(&updater_, &Updater::automaticallyDownloadsChanged, this, &UpdateSettingsSection::refresh);
    connect(&updater_, &Updater::lastCheckedChanged, this, &UpdateSettingsSection::refresh);
    refresh();
}

// The current time is passed in so the text is computed for the moment it is shown.
QString UpdateSettingsSection::statusText() const { return updateStatusText(updater_, QDateTime::currentDateTime()); }

void UpdateSettingsSection::refresh() {
    version_->setText(updater_.currentVersion());
    automatic_->setChecked(showsAutomaticDownloads(updater_));
    automatic_->setEnabled(canCheckForUpdates(updater_));
    // The button follows the same rule as the box, so a build that can't check offers neither.
    checkNow_->setEnabled(canCheckForUpdates(updater_));
    caption_->setText(automaticDownloadCaption(updater_));
    status_->setText(statusText());
}

// Refreshes on showing because the status text depends on the current time, and no signal fires
// while time merely passes.
void UpdateSettingsSection::showEvent(QShowEvent* event) {
    refresh();
    QWidget::showEvent(event);
}

}  // namespace pivora

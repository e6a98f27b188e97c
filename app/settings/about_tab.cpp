/*
 * Builds the About tab as one column centred both ways: the reel mark, the app name, the version,
 * a tagline and a row with two buttons. Update checking is offered only when the context has an
 * updater that pivora reports as able to check. Otherwise the button is disabled and a wrapping
 * caption under it says why. Both buttons only forward their clicks to the SettingsContext.
 */
#include "app/settings/about_tab.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/settings/form_section.h"
#include "app/settings/settings_button.h"
#include "app/settings/scrolling_body.h"
#include "app/settings/settings_context.h"
#include "app/theme/fonts.h"
#include "app/theme/reel_mark.h"
#include "pivora/update_status.h"
#include "pivora/updater.h"

namespace lumivid {

namespace {

QLabel* centred(const QString& text, const QFont& font, bool secondary, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->setAlignment(Qt::AlignHCenter);
    // Secondary labels take the form section's secondary colour role instead of the normal text
    // colour.
    if (secondary) label->setForegroundRole(FormSection::secondaryRole);
    return label;
}

}  // namespace

QString AboutTab::appVersion() {
    const QString version = QCoreApplication::applicationVersion();
    // Falls back to "1.0" when the application has no version set.
    return version.isEmpty() ? QStringLiteral("1.0") : version;
}

AboutTab::AboutTab(SettingsContext& context, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(scrollingBody(this));
    layout->setSpacing(10);
    // The stretches above and below the content keep it vertically centred in the scrolling body.
    layout->addStretch(1);
    auto* mark = new ReelMark(72, this);
    layout->addWidget(mark, 0, Qt::AlignHCenter);
    layout->addSpacing(6);
    layout->addWidget(
        centred(QStringLiteral("Lumivid"), Fonts::font(FontDesign::text, 26, QFont::DemiBold), false, this));
    QFont version = Fonts::font(FontDesign::mono, 10.5, QFont::DemiBold);
    version.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    layout->addWidget(centred(QStringLiteral("VERSION ") + appVersion(), version, true, this));
    layout->addWidget(centred(tr("A darkroom for screen recordings."), Fonts::font(FontDesign::text, 13), true, this));

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    checkForUpdates_ = new SettingsButton(tr("Check for Updates…"), this);
    welcomeTour_ = new SettingsButton(tr("Welcome Tour"), this);
    buttons->addWidget(checkForUpdates_);
    buttons->addWidget(welcomeTour_);
    buttons->addStretch(1);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    // A build without an update feed cannot check: the button is off and says why beneath it,
    // rather than opening the update window on a failure.
    pivora::Updater* updater = context.updater();
    // Checking needs both an updater and pivora's word that it can check.
    const bool canCheck = updater != nullptr && pivora::canCheckForUpdates(*updater);
    checkForUpdates_->setEnabled(canCheck);
    if (!canCheck) {
        // With an updater the caption comes from pivora; without one a fixed sentence is shown.
        updatesNote_ = centred(updater != nullptr ? pivora::automaticDownloadCaption(*updater)
                                                  : tr("Updates are not available in this build."),
                               Fonts::font(FontDesign::text, 11.5), true, this);
        updatesNote_->setWordWrap(true);
        layout->addWidget(updatesNote_);
    }
    layout->addStretch(1);

    // The buttons do no work of their own; the context's slots do it.
    connect(checkForUpdates_, &QPushButton::clicked, &context, &SettingsContext::checkForUpdates);
    connect(welcomeTour_, &QPushButton::clicked, &context, &SettingsContext::openWelcomeTour);
}

}  // namespace lumivid

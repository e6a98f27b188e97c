/*
 * Builds the banner's words and its row. The title and the detail each choose among three
 * messages: no display at all, or else a Wayland session, or else any other session. The
 * constructor lays out an unlit tally light, those two texts and the Set Up button. A click on the
 * button is passed on as setUpRequested. hasDisplay reads the environment so that the constructor
 * can use it as a default.
 */
#include "app/library/access_banner.h"

#include <QHBoxLayout>
#include <QtGlobal>
#include <QVBoxLayout>

#include "app/theme/dark_button.h"
#include "app/theme/ink.h"
#include "app/theme/plain_label.h"
#include "app/theme/tally_light.h"
#include "app/theme/typo.h"

namespace lumivid {

bool AccessBanner::hasDisplay() {
    // Either variable counts only when set and non-empty, because qEnvironmentVariableIsEmpty
    // treats an empty value as unset.
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

QString AccessBanner::title(SessionKind session, bool display) {
    // Having no display is checked first, so a Wayland session without a display still gets this
    // title.
    if (!display) return QStringLiteral("There is no screen here for Lumivid to record");
    return session == SessionKind::wayland ? QStringLiteral("Your desktop isn’t sharing its screen with Lumivid")
                                           : QStringLiteral("Screen Recording is off for Lumivid");
}

QString AccessBanner::detail(SessionKind session, bool display) {
    if (!display) {
        return QStringLiteral("You can still edit and render. To record, start Lumivid from your desktop session.");
    }
    // The same three-way choice as the title, so title and detail always describe the same case.
    return session == SessionKind::wayland
               ? QStringLiteral("You can still edit and render. To record, your desktop needs its screen-sharing "
                                "portal.")
               : QStringLiteral("You can still edit and render. New recordings need your permission first.");
}

AccessBanner::AccessBanner(SessionKind session, bool display, QWidget* parent)
    : DarkCard(Selection::plain, Radius::card, parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(14);
    auto* light = new TallyLight(10, this);
    // Left unlit, and nothing in this file turns it on.
    light->setOn(false);
    row->addWidget(light, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(plainLabel(title(session, display), Typo::headline(), Ink::text(), this));
    auto* detailLabel = plainLabel(detail(session, display), Typo::small(), Ink::text2(), this);
    // Only the detail wraps, so the long sentence grows the banner's height instead of pushing the
    // button off the row.
    detailLabel->setWordWrap(true);
    texts->addWidget(detailLabel);
    // The stretch of 1 gives all spare width to the texts, so the light and the button keep their
    // natural sizes at the row's ends.
    row->addLayout(texts, 1);

    setUp_ = new DarkButton(QStringLiteral("Set Up…"),
                            DarkButtonStyle{DarkButtonStyle::Kind::secondary, DarkButtonStyle::Size::small}, this);
    setUp_->setToolTip(session == SessionKind::wayland ? QStringLiteral("Explains what your desktop needs to share its screen")
                                                       : QStringLiteral("Explains how to allow screen recording"));
    // Signal to signal: the banner opens nothing itself, and whoever listens to setUpRequested
    // shows the sheet.
    connect(setUp_, &DarkButton::clicked, this, &AccessBanner::setUpRequested);
    row->addWidget(setUp_, 0, Qt::AlignVCenter);
}

}  // namespace lumivid

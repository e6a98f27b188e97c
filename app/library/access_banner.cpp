#include "app/library/access_banner.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/theme/dark_button.h"
#include "app/theme/ink.h"
#include "app/theme/plain_label.h"
#include "app/theme/tally_light.h"
#include "app/theme/typo.h"

namespace lumivid {

AccessBanner::AccessBanner(QWidget* parent) : DarkCard(Selection::plain, Radius::card, parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(14);
    auto* light = new TallyLight(10, this);
    light->setOn(false);
    row->addWidget(light, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(
        plainLabel(QStringLiteral("Screen Recording is off for Lumivid"), Typo::headline(), Ink::text(), this));
    texts->addWidget(
        plainLabel(QStringLiteral("You can still edit and render. New recordings need your permission first."),
                   Typo::small(), Ink::text2(), this));
    row->addLayout(texts, 1);

    setUp_ = new DarkButton(QStringLiteral("Set Up…"),
                            DarkButtonStyle{DarkButtonStyle::Kind::secondary, DarkButtonStyle::Size::small}, this);
    setUp_->setToolTip(QStringLiteral("Explains how to allow screen recording"));
    connect(setUp_, &DarkButton::clicked, this, &AccessBanner::setUpRequested);
    row->addWidget(setUp_, 0, Qt::AlignVCenter);
}

}  // namespace lumivid

#include "app/library/permission_view.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "app/library/numbered_steps.h"
#include "app/library/permission_hero.h"
#include "app/library/screen_access_model.h"
#include "app/theme/dark_button.h"
#include "app/theme/failure_note.h"
#include "app/theme/fonts.h"
#include "app/theme/ink.h"
#include "app/theme/plain_label.h"
#include "app/theme/tracked_label.h"
#include "app/theme/typo.h"

namespace lumivid {

PermissionView::PermissionView(ScreenAccessModel& access, std::function<Status()> openSettings, QWidget* parent)
    : QWidget(parent), access_(access), openSettingsAction_(std::move(openSettings)) {
    setFixedWidth(sheetWidth);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Ink::panel());
    setPalette(palette);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    hero_ = new PermissionHero(access_.hasScreenAccess(), this);
    hero_->setFixedHeight(170);
    column->addWidget(hero_);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(24, 24, 24, 24);
    body->setSpacing(14);
    body->addWidget(new TrackedLabel(QStringLiteral("One permission"), Ink::accent(), this));
    body->addWidget(plainLabel(QStringLiteral("Let Lumivid see your screen"),
                               Fonts::font(FontDesign::text, 22, QFont::DemiBold), Ink::text(), this));
    auto* why =
        plainLabel(QStringLiteral("Your desktop asks you to approve screen recording once. Lumivid only records "
                                  "while the red tally light is on, and every recording stays on this computer."),
                   Typo::body(), Ink::text2(), this);
    why->setWordWrap(true);
    why->setFixedSize(sheetWidth - 48, why->heightForWidth(sheetWidth - 48));
    body->addWidget(why);
    // X11 lets any program see the screen; a Wayland session gives X11 programs no view of it.
    auto* steps = new NumberedSteps(
        {QStringLiteral("On an **X11** session there is nothing to switch on: click **Ask Again** to check once more."),
         QStringLiteral("On **Wayland**, sign out and choose the **Xorg** session on the login screen."),
         QStringLiteral("If recording is still off, quit and reopen Lumivid.")},
        Ink::text(), 9, this);
    steps->setStepsWidth(sheetWidth - 48);
    steps->setContentsMargins(0, 2, 0, 0);
    body->addWidget(steps);
    failure_ = new FailureNote(this);
    failure_->setFixedWidth(sheetWidth - 48);
    body->addWidget(failure_);
    column->addLayout(body);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(24, 0, 24, 22);
    buttons->setSpacing(8);
    notNow_ = new DarkButton(QStringLiteral("Not Now"), DarkButtonStyle{DarkButtonStyle::Kind::quiet}, this);
    askAgain_ = new DarkButton(QStringLiteral("Ask Again"), DarkButtonStyle{DarkButtonStyle::Kind::secondary}, this);
    askAgain_->setToolTip(QStringLiteral("Checks again whether Lumivid may record the screen"));
    openSettings_ =
        new DarkButton(QStringLiteral("Open Settings"), DarkButtonStyle{DarkButtonStyle::Kind::primary}, this);
    openSettings_->setSymbol(QStringLiteral("gearshape"));
    openSettings_->setVisible(static_cast<bool>(openSettingsAction_));
    buttons->addWidget(notNow_);
    buttons->addStretch(1);
    buttons->addWidget(askAgain_);
    buttons->addWidget(openSettings_);
    column->addLayout(buttons);

    connect(notNow_, &DarkButton::clicked, this, &PermissionView::dismissRequested);
    connect(askAgain_, &DarkButton::clicked, this, &PermissionView::askAgain);
    connect(openSettings_, &DarkButton::clicked, this, &PermissionView::openSettings);
    connect(&access_, &ScreenAccessModel::hasScreenAccessChanged, hero_, &PermissionHero::setAllowed);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive && isVisible()) {
            applicationActivated();
        }
    });
}

PermissionView::~PermissionView() = default;

void PermissionView::askAgain() {
    access_.requestScreenAccess();
    access_.refreshScreenAccess();
}

void PermissionView::openSettings() {
    if (!openSettingsAction_) {
        return;
    }
    failure_->report(openSettingsAction_());
}

void PermissionView::applicationActivated() {
    access_.refreshScreenAccess();
    if (access_.hasScreenAccess()) {
        emit dismissRequested();
    }
}

void PermissionView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Escape: emit dismissRequested(); return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (openSettings_->isVisible()) {
                openSettings_->click();
            }
            return;
        default: QWidget::keyPressEvent(event);
    }
}

}  // namespace lumivid

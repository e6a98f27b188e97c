/*
 * Builds the content of the screen-access sheet from a ScreenAccessModel and a DesktopAccess
 * snapshot, and keeps it current. The constructor lays out the hero, the texts, a slot for the
 * steps and the buttons. It then wires the model's hasScreenAccessChanged both to the hero and to
 * showSteps, which rewrites the headings and rebuilds the steps only when their list changes. Ask
 * Again requests and then refreshes access on the model. Each return to the application while the
 * view is visible refreshes too, and emits dismissRequested once access is there, unless the input
 * group's command is showing.
 */
#include "app/library/permission_view.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

#include <algorithm>

#include "app/library/command_box.h"
#include "app/library/numbered_steps.h"
#include "app/library/permission_hero.h"
#include "app/library_model/screen_access_model.h"
#include "app/theme/dark_button.h"
#include "app/theme/failure_note.h"
#include "app/theme/fonts.h"
#include "app/theme/ink.h"
#include "app/theme/plain_label.h"
#include "app/theme/tracked_label.h"
#include "app/theme/typo.h"

namespace lumivid {

// Delegates with a snapshot of this process's desktop, taken once at construction. Later changes
// to the environment are not picked up.
PermissionView::PermissionView(ScreenAccessModel& access, std::function<Status()> openSettings, QWidget* parent)
    : PermissionView(access, std::move(openSettings), DesktopAccess::current(), parent) {}

PermissionView::PermissionView(ScreenAccessModel& access, std::function<Status()> openSettings,
                               DesktopAccess desktop, QWidget* parent)
    : QWidget(parent), access_(access), openSettingsAction_(std::move(openSettings)), desktop_(std::move(desktop)) {
    // The width is fixed so the word-wrapped texts can be sized from sheetWidth less the 24-pixel
    // margins on each side, the 48 used below.
    setFixedWidth(sheetWidth);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Ink::panel());
    setPalette(palette);
    setAutoFillBackground(true);
    // It hears Return and Esc but is no stop of Tab's: only its buttons are, which show the
    // keyboard with their ring.
    setFocusPolicy(Qt::ClickFocus);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The hero starts in the model's current state. After that, the hasScreenAccessChanged
    // connection keeps it in step.
    hero_ = new PermissionHero(access_.hasScreenAccess(), this);
    hero_->setFixedHeight(170);
    column->addWidget(hero_);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(24, 24, 24, 24);
    body->setSpacing(14);
    eyebrow_ = new TrackedLabel(PermissionSteps::eyebrow(desktop_, access_.hasScreenAccess()), Ink::accent(), this);
    body->addWidget(eyebrow_);
    headline_ = plainLabel(PermissionSteps::headline(desktop_, access_.hasScreenAccess()),
                           Fonts::font(FontDesign::text, 22, QFont::DemiBold), Ink::text(), this);
    headline_->setWordWrap(true);
    body->addWidget(headline_);
    why_ = plainLabel(PermissionSteps::why(desktop_, access_.hasScreenAccess()), Typo::body(), Ink::text2(), this);
    why_->setWordWrap(true);
    // Gives the label the height its wrapped text needs at 452 pixels wide (500 minus 48).
    // showSteps repeats this whenever the text changes.
    why_->setFixedSize(sheetWidth - 48, why_->heightForWidth(sheetWidth - 48));
    body->addWidget(why_);
    stepsSlot_ = new QVBoxLayout;
    stepsSlot_->setContentsMargins(0, 2, 0, 0);
    stepsSlot_->setSpacing(0);
    body->addLayout(stepsSlot_);
    // askAgain_ is still null here. This first call therefore sets the headings and builds the
    // steps, and leaves the button's text to the constructor below.
    showSteps();
    failure_ = new FailureNote(this);
    failure_->setFixedWidth(sheetWidth - 48);
    body->addWidget(failure_);
    column->addLayout(body);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(24, 0, 24, 22);
    buttons->setSpacing(8);
    notNow_ = new DarkButton(QStringLiteral("Not Now"), DarkButtonStyle{DarkButtonStyle::Kind::quiet}, this);
    askAgain_ = new DarkButton(PermissionSteps::askAgain(desktop_, access_.hasScreenAccess()),
                               DarkButtonStyle{DarkButtonStyle::Kind::secondary}, this);
    askAgain_->setToolTip(PermissionSteps::askAgainHelp(desktop_, access_.hasScreenAccess()));
    openSettings_ =
        new DarkButton(QStringLiteral("Open Settings"), DarkButtonStyle{DarkButtonStyle::Kind::primary}, this);
    openSettings_->setSymbol(QStringLiteral("gearshape"));
    // Hidden when no action was given. The Return key checks this visibility, and openSettings()
    // checks the action itself.
    openSettings_->setVisible(static_cast<bool>(openSettingsAction_));
    buttons->addWidget(notNow_);
    buttons->addStretch(1);
    buttons->addWidget(askAgain_);
    buttons->addWidget(openSettings_);
    column->addLayout(buttons);

    connect(notNow_, &DarkButton::clicked, this, &PermissionView::dismissRequested);
    connect(askAgain_, &DarkButton::clicked, this, &PermissionView::askAgain);
    connect(openSettings_, &DarkButton::clicked, this, &PermissionView::openSettings);
    // The hero takes the new value as its argument, while showSteps reads it again from the model.
    connect(&access_, &ScreenAccessModel::hasScreenAccessChanged, hero_, &PermissionHero::setAllowed);
    connect(&access_, &ScreenAccessModel::hasScreenAccessChanged, this, &PermissionView::showSteps);
    // An activation only counts while the view is visible, so a hidden sheet neither refreshes
    // access nor asks to be dismissed.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive && isVisible()) {
            applicationActivated();
        }
    });
}

PermissionView::~PermissionView() = default;

// The null checks let this run from the constructor before the button exists.
void PermissionView::showSteps() {
    // The headings follow the portal too: once it answers there is a permission to give.
    const bool access = access_.hasScreenAccess();
    if (eyebrow_ != nullptr) {
        eyebrow_->setText(PermissionSteps::eyebrow(desktop_, access));
        headline_->setText(PermissionSteps::headline(desktop_, access));
        why_->setText(PermissionSteps::why(desktop_, access));
        why_->setFixedSize(sheetWidth - 48, why_->heightForWidth(sheetWidth - 48));
    }
    if (askAgain_ != nullptr) {
        askAgain_->setText(PermissionSteps::askAgain(desktop_, access));
        askAgain_->setToolTip(PermissionSteps::askAgainHelp(desktop_, access));
    }
    PermissionSteps chosen = PermissionSteps::choose(desktop_, access);
    // Only the step list is compared. If a repeated signal leaves the list equal, the steps widget
    // and command_ stay exactly as they are.
    if (steps_ != nullptr && chosen.steps == shownSteps_.steps) return;
    shownSteps_ = std::move(chosen);
    delete steps_;
    // command_ is reset here and set again only if the new list holds inputGroup.
    // applicationActivated reads it to decide whether to stay open.
    command_ = nullptr;
    steps_ = new NumberedSteps(shownSteps_.texts(), Ink::text(), 9, this);
    // Example: Wayland without a portal and with unreadable input gives installPortal, reopen,
    // inputGroup. The index is then 2, and the command box and, after it, the note go under the
    // third step.
    const auto group = std::find(shownSteps_.steps.begin(), shownSteps_.steps.end(), PermissionSteps::Step::inputGroup);
    if (group != shownSteps_.steps.end()) {
        const int index = static_cast<int>(group - shownSteps_.steps.begin());
        command_ = new CommandBox(shownSteps_.command);
        steps_->addBelow(index, command_);
        auto* note = plainLabel(PermissionSteps::inputGroupNote(), Typo::small(), Ink::text2());
        note->setWordWrap(true);
        steps_->addBelow(index, note);
    }
    steps_->setStepsWidth(sheetWidth - 48);
    stepsSlot_->addWidget(steps_);
}

// Asks the desktop first, then reads the answer again. Any change reaches this view through
// hasScreenAccessChanged rather than through a return value.
void PermissionView::askAgain() {
    access_.requestScreenAccess();
    access_.refreshScreenAccess();
}

void PermissionView::openSettings() {
    if (!openSettingsAction_) {
        return;
    }
    // The action's Status goes to the failure note, which reports it.
    failure_->report(openSettingsAction_());
}

// Refreshes before reading hasScreenAccess, so the decision uses the answer as it stands after the
// user came back.
void PermissionView::applicationActivated() {
    access_.refreshScreenAccess();
    // A sheet that still shows the input group's command stays: the user went to a terminal to
    // type it and comes back to the sheet, not to have it gone.
    if (access_.hasScreenAccess() && command_ == nullptr) {
        emit dismissRequested();
    }
}

void PermissionView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        // Esc dismisses. Return and Enter press Open Settings only when it is shown; otherwise
        // they are consumed, not passed on to the base class.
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

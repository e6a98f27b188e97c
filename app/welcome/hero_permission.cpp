/*
 * Builds the permission page: the access picture in a rounded frame, a row of buttons, a failure
 * note, an optional note for sessions that cannot be helped here, and a success line that fades
 * in. What is visible follows ScreenAccessModel: the constructor sets the first state and follow
 * applies each later change of hasScreenAccess. The buttons show only with a display, a session
 * not marked unavailable and no access yet. Pressing the ask button, and the application becoming
 * active again, both refresh the model, so a grant made elsewhere reaches this page.
 */
#include "app/welcome/hero_permission.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainterPath>
#include <QVBoxLayout>

#include "app/library/numbered_steps.h"
#include "app/library/permission_hero.h"
#include "app/library_model/screen_access_model.h"
#include "app/polish/motion.h"
#include "app/polish/reduced_motion.h"
#include "app/theme/dark_button.h"
#include "app/theme/failure_note.h"
#include "app/theme/fonts.h"
#include "app/theme/ink.h"
#include "app/theme/plain_label.h"
#include "app/theme/symbols.h"
#include "app/theme/typo.h"

namespace lumivid {

namespace {

// The picture clipped to a rounded rectangle of radius 10.
class RoundedFrame : public QWidget {
public:
    // The fixed size is also the size given to the picture inside.
    explicit RoundedFrame(QWidget* parent) : QWidget(parent) { setFixedSize(400, 150); }

protected:
    void resizeEvent(QResizeEvent*) override {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 10, 10);
        // The mask is redone on every resize so the rounded clip matches the current rect.
        setMask(QRegion(path.toFillPolygon().toPolygon()));
    }
};

}  // namespace

HeroPermission::HeroPermission(ScreenAccessModel& access, Actions actions, const DesktopAccess& desktop,
                               QWidget* parent)
    : QWidget(parent), access_(access), actions_(std::move(actions)), hasScreen_(desktop.display) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addStretch(1);
    auto* frame = new RoundedFrame(this);
    picture_ = new PermissionHero(access_.hasScreenAccess(), frame);
    // The picture is a child placed by hand rather than in a layout, so the frame's mask clips its
    // corners.
    picture_->setGeometry(frame->rect());
    layout->addWidget(frame, 0, Qt::AlignHCenter);

    buttons_ = new QWidget(this);
    auto* row = new QHBoxLayout(buttons_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // On X11 nothing asks and no settings page grants anything: the one button looks again.
    const bool x11 = desktop.session == SessionKind::x11;
    // Outside X11 this button asks the desktop and Open Settings is shown; on X11 it only checks
    // again and stands alone.
    ask_ = new DarkButton(x11 ? tr("Check Again") : tr("Ask your desktop"),
                          {DarkButtonStyle::Kind::secondary, DarkButtonStyle::Size::small}, buttons_);
    ask_->setToolTip(x11 ? tr("Looks once more whether Lumivid can see the screen")
                         : tr("Shows your desktop's screen recording prompt"));
    openSettings_ =
        new DarkButton(tr("Open Settings"), {DarkButtonStyle::Kind::primary, DarkButtonStyle::Size::small}, buttons_);
    openSettings_->setSymbol(QStringLiteral("gearshape"));
    openSettings_->setVisible(!x11);
    row->addWidget(ask_);
    row->addWidget(openSettings_);
    layout->addWidget(buttons_, 0, Qt::AlignHCenter);
    failure_ = new FailureNote(this);
    failure_->setFixedWidth(400);
    failure_->setAlignment(Qt::AlignHCenter);
    layout->addWidget(failure_, 0, Qt::AlignHCenter);
    // Nothing here can give this session a screen, or a way to record it on Wayland without the
    // screen-sharing portal: no button, the permission sheet's own words of what would.
    unavailable_ = PermissionSteps::unavailable(desktop, access_.hasScreenAccess());
    // With no display, the note gives the no-display step; with a display but an unavailable
    // session, the portal note. Either way no button will be shown.
    if (!hasScreen_ || unavailable_) {
        noScreen_ = plainLabel(QString(), Typo::small(), Ink::text2(), this);
        noScreen_->setTextFormat(Qt::RichText);
        noScreen_->setText(NumberedSteps::boldMarked(
            hasScreen_ ? portalNote() : PermissionSteps::text(PermissionSteps::Step::noDisplay)));
        noScreen_->setWordWrap(true);
        noScreen_->setAlignment(Qt::AlignHCenter);
        noScreen_->setFixedWidth(400);
        layout->addWidget(noScreen_, 0, Qt::AlignHCenter);
    }

    const char32_t check = Symbols::codePoint(u"checkmark.circle.fill");
    note_ = new QLabel(this);
    note_->setTextFormat(Qt::RichText);
    note_->setText(QStringLiteral("<span style=\"font-family:'%1'; font-size:15px\">%2</span>&nbsp;%3")
                       .arg(Symbols::font(12.5).family(), QString::fromUcs4(&check, 1),
                            tr("Screen Recording is allowed").toHtmlEscaped()));
    note_->setAccessibleName(tr("Screen Recording is allowed"));
    note_->setFont(Fonts::font(FontDesign::text, 12.5, QFont::DemiBold));
    QPalette palette = note_->palette();
    palette.setColor(QPalette::WindowText, Ink::ok());
    note_->setPalette(palette);
    auto* fade = new QGraphicsOpacityEffect(note_);
    note_->setGraphicsEffect(fade);
    // The opacity is kept within 0 to 1 whatever value the animator reports.
    noteFade_.setOnFrame([this, fade] { fade->setOpacity(std::clamp(noteFade_.value(), 0.0, 1.0)); });
    layout->addWidget(note_, 0, Qt::AlignHCenter);
    layout->addStretch(1);

    connect(ask_, &DarkButton::clicked, this, [this] {
        if (actions_.request) actions_.request();
        access_.refreshScreenAccess();
    });
    connect(openSettings_, &DarkButton::clicked, this, [this] {
        // Without an openSettings action the button does nothing; otherwise the action's result
        // goes straight to the failure note.
        if (!actions_.openSettings) return;
        failure_->report(actions_.openSettings());
    });
    connect(&access_, &ScreenAccessModel::hasScreenAccessChanged, this, [this](bool allowed) { follow(allowed); });
    // Becoming active again rechecks access, so a permission given in another window shows without
    // a click.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) access_.refreshScreenAccess();
    });
    buttons_->setVisible(hasScreen_ && !unavailable_ && !access_.hasScreenAccess());
    note_->setVisible(access_.hasScreenAccess());
    // Starts fully opaque, so a note visible from the start needs no fade to appear.
    fade->setOpacity(1.0);
}

QString HeroPermission::portalNote() {
    // The permission sheet's step, in the two lines under the picture.
    return tr("Install **xdg-desktop-portal** with the part for your desktop (**-gnome**, **-kde** or **-wlr**), "
              "then sign out and in again.");
}

void HeroPermission::follow(bool allowed) {
    picture_->setAllowed(allowed);
    buttons_->setVisible(hasScreen_ && !unavailable_ && !allowed);
    note_->setVisible(allowed);
    if (allowed) {
        // A granted access clears any failure reported before it.
        failure_->say({});
        // Jumping to 0 first makes the note fade in from nothing on each grant; with reduced
        // motion the plain fade replaces the spring.
        noteFade_.jumpTo(0.0);
        noteFade_.animateTo(1.0, reducedMotion() ? Motion::fade() : Motion::spring());
    }
}

}  // namespace lumivid

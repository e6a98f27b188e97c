#include "app/welcome/reel_welcome_view.h"

#include <QVBoxLayout>

#include "app/settings/settings_store.h"
#include "app/welcome/hero_frame.h"
#include "app/welcome/hero_keys.h"
#include "app/welcome/hero_looks.h"
#include "app/welcome/hero_storyboard.h"
#include "app/welcome/welcome_flow.h"

namespace lumivid {

std::vector<WelcomePage> ReelWelcomeView::pages(ScreenAccessModel& access,
                                                const HeroPermission::Actions& permissionActions,
                                                const DesktopAccess& desktop) {
    // Without a display there is nothing to allow: the page says what the permission sheet says.
    const QString permission =
        desktop.display ? tr("Your desktop asks once to allow screen recording. Lumivid only records while the red "
                             "tally light is on, and everything stays on this computer. Editing and rendering work "
                             "without it.")
                        : PermissionSteps::why(desktop);
    return {
        {tr("Lumivid"), tr("Screen recordings that look edited"),
         tr("Record a screen, a window or an area. Lumivid develops it into a polished demo — zooms, a calm pointer "
            "and a backdrop, without an editing session."),
         [](QWidget* parent) { return new HeroFrame(parent); }},
        {tr("The storyboard"), tr("Every click becomes a shot"),
         tr("Lumivid cuts your recording into shots where you clicked and zooms in on each one. Pick a card to change "
            "its zoom, speed it up or cut it."),
         [](QWidget* parent) { return new HeroStoryboard(parent); }},
        {tr("Looks"), tr("Pick a Look, see it live"),
         tr("Studio, Dusk, Paper, Midnight… each Look is shown on your own frame. Fine-tune padding, corners, shadow "
            "and colour whenever you like."),
         [](QWidget* parent) { return new HeroLooks(parent); }},
        {tr("Keys"), tr("Keep your hands on the keyboard"),
         tr("Start and stop from any app with Ctrl+Alt+R. In the editor, single keys zoom, speed up, split and cut the "
            "shot under the playhead."),
         [](QWidget* parent) { return new HeroKeys(parent); }},
        {tr("One permission"), tr("Let Lumivid see your screen"), permission,
         [&access, permissionActions, desktop](QWidget* parent) {
             return new HeroPermission(access, permissionActions, desktop, parent);
         }},
    };
}

ReelWelcomeView::ReelWelcomeView(int step, ScreenAccessModel& access, SettingsStore& store,
                                 HeroPermission::Actions permissionActions, const DesktopAccess& desktop,
                                 QWidget* parent)
    : QWidget(parent), store_(store) {
    setObjectName(QStringLiteral("welcome"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // "Start Recording" only where there is a screen to record.
    flow_ = new WelcomeFlow(pages(access, permissionActions, desktop),
                            desktop.display ? tr("Start Recording") : tr("Done"), step, true, this);
    layout->addWidget(flow_);
    setFixedSize(flow_->size());
    setFocusProxy(flow_);
    connect(flow_, &WelcomeFlow::indexWritten, this, &ReelWelcomeView::stepWritten);
    connect(flow_, &WelcomeFlow::finishRequested, this, &ReelWelcomeView::finish);
}

void ReelWelcomeView::showStep(int step) { flow_->setIndex(step); }

void ReelWelcomeView::finish() {
    store_.setValue(SettingsStore::welcomeDone, true);
    store_.setValue(SettingsStore::sawOnboarding, true);
    emit finished();
}

}  // namespace lumivid

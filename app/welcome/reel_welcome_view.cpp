/*
 * Builds the five pages of the welcome tour and the view that hosts them in a WelcomeFlow. The
 * static helpers choose each text from the same DesktopAccess and screen-access answer, so the
 * page words and the finish button agree. Each page carries a factory lambda that makes its
 * illustration when the flow shows that page. The view relays the flow's signals: indexWritten
 * becomes stepWritten, and finishRequested reaches finish(), which stores two settings before it
 * emits finished and, when wanted, recordRequested.
 */
#include "app/welcome/reel_welcome_view.h"

#include <QVBoxLayout>

#include <utility>

#include "app/library_model/screen_access_model.h"
#include "app/settings/settings_store.h"
#include "app/welcome/hero_frame.h"
#include "app/welcome/hero_keys.h"
#include "app/welcome/hero_looks.h"
#include "app/welcome/hero_storyboard.h"
#include "app/welcome/welcome_flow.h"

namespace lumivid {

bool ReelWelcomeView::canRecord(const DesktopAccess& desktop, bool screenAccess) {
    return desktop.display && !PermissionSteps::unavailable(desktop, screenAccess);
}

QString ReelWelcomeView::keysMessage(const RecorderKeyText& key) {
    const QString editor =
        tr("In the editor, single keys zoom, speed up, split and cut the shot under the playhead.");
    // The checks run in order: a named key, then a key bound without a name, then no key. With the
    // default key, the message reads "Start and stop from any app with Ctrl+Alt+R. " followed by
    // the editor sentence.
    if (!key.text.isEmpty()) return tr("Start and stop from any app with %1. ").arg(key.text) + editor;
    if (key.bound) return tr("Start and stop from any app with the key set in your desktop’s settings. ") + editor;
    // No key works yet: the words say what does, as Settings does.
    return tr("Start and stop from the recording bar, or bind “lumivid --toggle-recording” to a key in your "
              "keyboard settings. ") +
           editor;
}

QString ReelWelcomeView::permissionMessage(const DesktopAccess& desktop, bool screenAccess) {
    // Without a display, or on Wayland without the portal, the page says what the permission
    // sheet says.
    if (!desktop.display || PermissionSteps::unavailable(desktop, screenAccess))
        return PermissionSteps::why(desktop, screenAccess);
    // On X11, the permission sheet's own words, and what works without recording.
    if (desktop.session == SessionKind::x11) {
        return PermissionSteps::why(desktop) + tr(" Editing and rendering work without it.");
    }
    return tr("Your desktop asks once to allow screen recording. Lumivid only records while the red tally light is "
              "on, and everything stays on this computer. Editing and rendering work without it.");
}

std::vector<WelcomePage> ReelWelcomeView::pages(ScreenAccessModel& access,
                                                const HeroPermission::Actions& permissionActions,
                                                const DesktopAccess& desktop, const RecorderKeyText& key) {
    // The page texts are fixed by the answer at this moment. Only the permission illustration,
    // which is handed `access` itself, can follow later changes.
    const bool allowed = access.hasScreenAccess();
    const bool unavailable = PermissionSteps::unavailable(desktop, allowed);
    // The key text is copied into a local, so the lambda holds its own QString rather than
    // depending on `key` outliving the page list.
    const QString recorderKey = key.text;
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
        {tr("Keys"), tr("Keep your hands on the keyboard"), keysMessage(key),
         [recorderKey](QWidget* parent) { return new HeroKeys(recorderKey, parent); }},
        {unavailable ? PermissionSteps::eyebrow(desktop, allowed) : tr("One permission"),
         unavailable ? PermissionSteps::headline(desktop, allowed) : tr("Let Lumivid see your screen"),
         permissionMessage(desktop, allowed),
         [&access, permissionActions, desktop](QWidget* parent) {
             // `access` is captured by reference, so the model must outlive every illustration
             // made from this list. The actions and the desktop are copied in.
             return new HeroPermission(access, permissionActions, desktop, parent);
         }},
    };
}

ReelWelcomeView::ReelWelcomeView(int step, ScreenAccessModel& access, SettingsStore& store,
                                 HeroPermission::Actions permissionActions, const DesktopAccess& desktop,
                                 const RecorderKeyText& key, QWidget* parent)
    : QWidget(parent), store_(store), canRecord_(canRecord(desktop, access.hasScreenAccess())) {
    setObjectName(QStringLiteral("welcome"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // "Start Recording" only where a recording can start; it then asks for the recording bar.
    flow_ = new WelcomeFlow(pages(access, permissionActions, desktop, key),
                            canRecord_ ? tr("Start Recording") : tr("Done"), step, true, this);
    layout->addWidget(flow_);
    // The view takes the flow's fixed panel size.
    setFixedSize(flow_->size());
    setFocusProxy(flow_);
    connect(flow_, &WelcomeFlow::indexWritten, this, &ReelWelcomeView::stepWritten);
    // The flow emits completed only from the last page's button, just before finishRequested. Skip
    // and Escape send only finishRequested, so they leave recordAfterFinish_ false, and so does
    // "Done" where canRecord_ is false.
    connect(flow_, &WelcomeFlow::completed, this, [this] { recordAfterFinish_ = canRecord_; });
    connect(flow_, &WelcomeFlow::finishRequested, this, &ReelWelcomeView::finish);
}

// setIndex clamps the step and does not emit indexWritten, so a step written back by the owner is
// not echoed.
void ReelWelcomeView::showStep(int step) { flow_->setIndex(step); }

void ReelWelcomeView::finish() {
    store_.setValue(SettingsStore::welcomeDone, true);
    store_.setValue(SettingsStore::sawOnboarding, true);
    // The flag is cleared before any signal goes out, so a second finish does not ask to record
    // again. finished comes first, so the tour is closed before the recording bar is asked for.
    const bool record = std::exchange(recordAfterFinish_, false);
    emit finished();
    if (record) emit recordRequested();
}

}  // namespace lumivid

#pragma once

#include <QString>
#include <QWidget>

#include <vector>

#include "app/welcome/hero_permission.h"
#include "app/welcome/welcome_page.h"

namespace lumivid {

class ScreenAccessModel;

// The recorder's key from any program, as the desktop bound it: what the tour's keys page names.
struct WelcomeRecorderKey {
    // As the desktop names it ("Ctrl+Alt+R"); empty when none is bound or it did not say.
    QString text = QStringLiteral("Ctrl+Alt+R");
    // A key is bound, whether or not the desktop said which.
    bool bound = true;
};
class SettingsStore;
class WelcomeFlow;

// The five-page welcome tour: the pager filled with the tour's pages, opened at `step`. It tells
// every page change it makes (stepWritten) and shows whatever step its owner writes (showStep),
// so the step can live where the application keeps its place. Skip or the last page's button
// stores "welcomeDone" and "sawOnboarding" and asks to close the tour (finished).
//
// Every page says what is so on this desktop (`desktop`, as the permission sheet has it, and the
// recorder's key as the desktop bound it): the keys page names the key that works, or how to get
// one; the last page says whether there is anything to allow and ends with "Start Recording",
// which then asks for the recording bar (recordRequested), only where a recording can start. A
// session without a display, or a Wayland one without the screen-sharing portal, says why not
// and ends with "Done".
class ReelWelcomeView : public QWidget {
    Q_OBJECT

public:
    using RecorderKeyText = WelcomeRecorderKey;

    ReelWelcomeView(int step, ScreenAccessModel& access, SettingsStore& store, HeroPermission::Actions permissionActions,
                    const DesktopAccess& desktop, const RecorderKeyText& key = {}, QWidget* parent = nullptr);

    static std::vector<WelcomePage> pages(ScreenAccessModel& access, const HeroPermission::Actions& permissionActions,
                                          const DesktopAccess& desktop, const RecorderKeyText& key = {});
    // Page 4's message for the recorder's key.
    static QString keysMessage(const RecorderKeyText& key);
    // Page 5's message for the session, where the screen-access check answers `screenAccess`.
    static QString permissionMessage(const DesktopAccess& desktop, bool screenAccess);
    // Whether a recording can start in the session at all: "Start Recording" ends the tour there.
    static bool canRecord(const DesktopAccess& desktop, bool screenAccess);

    WelcomeFlow* flow() const { return flow_; }
    void showStep(int step);
    void finish();

signals:
    void stepWritten(int step);
    void finished();
    // "Start Recording" was pressed: after finished(), the recording bar is wanted.
    void recordRequested();

private:
    SettingsStore& store_;
    bool canRecord_ = true;
    // The tour was ended by "Start Recording", not by Skip.
    bool recordAfterFinish_ = false;
    WelcomeFlow* flow_ = nullptr;
};

}  // namespace lumivid

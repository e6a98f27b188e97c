#pragma once

#include <QPointer>
#include <QWidget>

#include <filesystem>
#include <memory>
#include <optional>

#include "app/polish/animator.h"
#include "app/polish/toaster.h"
#include "app/render_model/render_state.h"
#include "app/render_sheet/render_preset.h"
#include "app/render_sheet/render_source.h"
#include "app/theme/sheet.h"
#include "core/export/export_options.h"
#include "platform/desktop/desktop_handlers.h"

class QGraphicsOpacityEffect;
class QLabel;
class QVBoxLayout;

namespace lumivid {

class DoneFace;
class FailedFace;
class NumericText;
class RenderJob;
class RunningFace;
class SettingsStore;
class SetupFace;
class ToastHost;

// The Render sheet's panel: the title and the summary of what will be rendered, and below them
// the face of the sheet's render as it stands (set-up, running, done or failed). It owns one
// render job for as long as it is shown; a render under way goes on when the sheet goes.
class RenderSheetView : public QWidget {
    Q_OBJECT

public:
    RenderSheetView(RenderSource source, RenderSheetServices services, QWidget* parent = nullptr);
    ~RenderSheetView() override;

    // --- For the automation hooks only; empty in normal use, and never cleared by the sheet ---
    // A state to show a render in without rendering: the face of `state`, `progress` done.
    struct DebugState {
        RenderState state;
        double progress = 0.0;
    };
    // A sheet made while this holds a preset first stores it as the chosen one (it stays so
    // after the sheet closes), so its set-up face and file name are that preset's.
    static std::optional<RenderPreset>& debugPreset();
    // A sheet made while this holds a state puts its job in it, with the figures a render that
    // far along would show (started 6 s ago, frames counted at 60 a second) and, once drawn off
    // the main thread, the reel's still at that share of its length.
    static std::optional<DebugState>& debugState();
    // The job of the sheet made most recently, for as long as that job lives.
    static std::weak_ptr<RenderJob>& demoJob();

    RenderJob& job() const { return *job_; }

    // The title of the face shown or coming in.
    QString title() const;
    // The title as drawn now: it changes as the new face begins to move, and fades in with it.
    QString shownTitle() const;
    QString summary() const;
    // The chosen preset's options with the stored choices.
    ExportOptions options() const;
    // The canvas those options give for this reel.
    QSize outputSize() const;
    // The file the next render writes.
    std::filesystem::path destination() const;
    QString fileName() const { return fileName_; }
    // What the sheet tells the user over itself (a file that cannot be shown or opened): the
    // window's own toasts lie under the dimmed layer.
    Toaster& toaster() { return toaster_; }

    // The face shown now, and each face while it is the one shown (else null).
    QWidget* face() const { return face_; }
    SetupFace* setupFace() const;
    RunningFace* runningFace() const;
    DoneFace* doneFace() const;
    FailedFace* failedFace() const;
    // A face is still fading in, or the one before it fading out.
    bool isSettling() const { return fade_.isRunning(); }
    // The picture of the face that left, while it fades out where it stood (else null).
    QWidget* leavingFace() const;

    // The keyboard's default action (Return) and cancel action (Esc) on the face shown.
    void pressReturn();
    void pressEscape();

    static constexpr int sheetWidth = 640;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void dismissRequested();

private:
    void showFace();
    void letFaceGo();
    void followSetting(const QString& key);
    void showSummary();
    void startRender();
    void showDebugState(const DebugState& forced);
    void chooseFolder();
    // The done face's "Show in Files" and "Open" where the desktop has a program for them.
    void offerOpeners(DoneFace& done, const std::filesystem::path& file);
    static DesktopHandlers::Kind movieKind(const std::filesystem::path& file);
    // Tells the desktop's handlers of an open that found no program, for the buttons after it.
    void learnNone(DesktopHandlers::Kind kind, const Status& failed);
    void showInFiles();
    void copyFile();
    void openFile();
    void tell(const QString& text, const Error& error);
    bool fileIsThere(const std::filesystem::path& file);

    RenderSource source_;
    RenderSheetServices services_;
    SettingsStore& store_;
    std::shared_ptr<RenderJob> job_;
    QString fileName_;
    RenderPreset shownPreset_ = RenderPreset::master;
    bool copied_ = false;
    Toaster toaster_;
    QLabel* title_ = nullptr;
    QString faceTitle_;
    // Fades the title in with its face; off while no title comes in.
    QGraphicsOpacityEffect* titleFade_ = nullptr;
    NumericText* summary_ = nullptr;
    QVBoxLayout* faceArea_ = nullptr;
    QPointer<QWidget> face_;
    QPointer<QLabel> leaving_;
    Animator fade_{1.0};
};

// The Render sheet over a window. Return and Esc do what the face shown offers: Render and
// Cancel before a render, Stop while one runs, Done and close after it. The sheet's toasts
// show near the window's bottom edge, over the dimmed window.
class RenderSheet : public Sheet {
    Q_OBJECT

public:
    RenderSheet(RenderSource source, RenderSheetServices services, QWidget* window);
    ~RenderSheet() override;

    RenderSheetView* view() const { return view_; }
    ToastHost* toastHost() const { return toastHost_; }

    // Makes the sheet over `window` and opens it.
    static RenderSheet* present(RenderSource source, RenderSheetServices services, QWidget* window);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    RenderSheetView* view_ = nullptr;
    ToastHost* toastHost_ = nullptr;
};

}  // namespace lumivid

#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstddef>

#include "app/editor_window/panel_section.h"

class QLabel;

namespace lumivid {

class DarkButton;
class EditorKeys;
class EditorModel;
class HoverButton;
class RenderRuns;
class Library;
class RenderSheet;
class SettingsStore;
class Stage;
class Toaster;
class TransportBar;

// The main window's content while a reel is open: a bar with the way back to the library, the
// reel's name and figures, and Render; under it the side panel on the left and, on the right,
// the stage, the transport bar and the storyboard. It holds the editor's keyboard and opens
// the Render sheet. Everything it shows lives in the model.
class EditorView : public QWidget {
    Q_OBJECT

public:
    // The stage shows `toaster`'s toasts; the Render sheet it opens keeps its choices in
    // `settings`, tells through `toaster` and renders on `runs`, which outlive the view.
    // `library` shows a rendered movie in Files; without one the sheet offers no way there.
    EditorView(EditorModel& model, Toaster& toaster, SettingsStore& settings, RenderRuns& runs,
               Library* library = nullptr,
               QWidget* parent = nullptr);
    ~EditorView() override;

    static constexpr int barHeight = 52;
    static constexpr int sidePanelWidth = 304;
    static constexpr int storyboardHeight = 236;

    // The reel's figures under its name: finished length, recorded size and number of shots.
    static QString subtitle(double finishedSeconds, double sourceWidth, double sourceHeight, std::size_t shots);

    // The side panel and the storyboard take the places kept for them, at their sizes; until
    // then a plain placeholder holds each place. A later call replaces (and deletes) the widget
    // there.
    void setSidePanel(QWidget* panel);
    void setStoryboard(QWidget* storyboard);
    // What fills each place now, the placeholder included.
    QWidget* sidePanel() const;
    QWidget* storyboard() const;

    Stage* stage() const { return stage_; }
    TransportBar* transportBar() const { return transport_; }
    HoverButton* libraryButton() const { return library_; }
    DarkButton* renderButton() const { return render_; }
    QString title() const;
    QString subtitleText() const;

    // Render: the sheet for the edit as it stands, unless one is open already. The sheet shows
    // while the model's showExport() is on, whoever turns it on or off.
    void openRenderSheet();
    // Back to the library: the reel is written first, then libraryAsked() tells the shell. When
    // its edits can be kept nowhere the model stays open, for the shell to ask about them.
    void goToLibrary();

signals:
    // Ctrl+1 to Ctrl+4: the side panel brings that section forward.
    void sectionAsked(lumivid::PanelSection section);
    // The user asked for the library: the model is closed, or open still when its edits could be
    // kept nowhere (the shell asks the user then).
    void libraryAsked();

private:
    class Slot;

    QWidget* buildBar();
    void followProject();
    void followFigures();
    void followShowExport();

    EditorModel& model_;
    Toaster& toaster_;
    SettingsStore& settings_;
    RenderRuns& runs_;
    Library* reelLibrary_ = nullptr;
    Stage* stage_ = nullptr;
    TransportBar* transport_ = nullptr;
    HoverButton* library_ = nullptr;
    DarkButton* render_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QPointer<RenderSheet> renderSheet_;
    Slot* sideSlot_ = nullptr;
    Slot* storyboardSlot_ = nullptr;
    EditorKeys* keys_ = nullptr;
};

}  // namespace lumivid

#pragma once

#include <QPointer>
#include <QWidget>

#include <array>
#include <optional>

#include "app/editor_window/panel_section.h"
#include "app/polish/animator.h"

class QScrollArea;

namespace lumivid {

class EditorModel;
class PanelGroup;
class SettingsStore;
class ShotSection;
class SpeedPanel;

// The editor window's left column: one scrolling column with the shot inspector on top and the
// four numbered, collapsible sections below it (Look, Pointer, Camera, Speed). Whether each
// section is open is kept in the settings, so the arrangement outlives the window. Each
// section's header shows a one-line summary of its state, read from the model.
//
// The panel builds the inspector and the Speed section itself; the Look, Pointer and Camera
// sections' controls come in through setSectionContent().
class SidePanel : public QWidget {
    Q_OBJECT

public:
    // The column's width in the editor window.
    static constexpr int preferredWidth = 304;

    SidePanel(EditorModel& model, SettingsStore& settings, QWidget* parent = nullptr);
    ~SidePanel() override;

    // Puts `content` in the section (the panel takes it), in place of what was there.
    void setSectionContent(PanelSection section, QWidget* content);

    // Brings a section forward (Ctrl+1 to Ctrl+4): opens it, and scrolls it to the top of the
    // column. Both move as the interface moves.
    void reveal(PanelSection section);

    PanelGroup* group(PanelSection section) const;
    ShotSection* shotSection() const { return shot_; }
    SpeedPanel* speedPanel() const { return speed_; }
    QScrollArea* scrollArea() const { return scroll_; }
    bool isScrolling() const { return scrolling_.isRunning(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The section the user's place is in: the one under the pointer, else (scrolled down) the
    // first one in view; none at the top of the column with the pointer elsewhere, where the
    // inspector coming or going is there to be seen.
    PanelGroup* placeAnchor() const;
    // Where the user's place stands in view, before the inspector changes; and put back after.
    void rememberPlace();
    void keepPlace();
    void refreshSummaries();
    void followSetting(const QString& key);
    void toggle(PanelSection section);
    void scrollFrame();

    EditorModel& model_;
    SettingsStore& settings_;
    QScrollArea* scroll_ = nullptr;
    ShotSection* shot_ = nullptr;
    SpeedPanel* speed_ = nullptr;
    std::array<PanelGroup*, 4> groups_{};

    // A reveal's scroll: from where the column stood towards the section's top, which moves
    // on as the section above it opens or the section itself grows.
    Animator scrolling_{0.0};
    int scrollFrom_ = 0;
    std::optional<PanelSection> scrollTarget_;
    struct Place {
        QPointer<PanelGroup> anchor;
        int inView;
        int inspectorHeight;
    };
    std::optional<Place> place_;
};

}  // namespace lumivid

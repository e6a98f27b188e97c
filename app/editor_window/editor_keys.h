#pragma once

#include <QKeySequence>
#include <QObject>

#include <functional>
#include <optional>
#include <vector>

#include "app/editor_window/panel_section.h"
#include "core/shots/shot.h"

class QWidget;

namespace lumivid {

class EditorModel;

// The editor's keyboard: playback, moving between shots, the shot commands, undo and redo,
// the side panel's sections, the way back to the library and Render. The keys work whenever
// the window holding `host` is active and `host` shows; a text field with the focus keeps the
// letters it types, and an open sheet keeps every key.
class EditorKeys : public QObject {
    Q_OBJECT

public:
    // What the keys ask of the window around the model.
    struct Actions {
        std::function<void(PanelSection)> section;
        std::function<void()> library;
        std::function<void()> render;
    };

    EditorKeys(EditorModel& model, Actions actions, QWidget* host);

    // The arrows step one frame of a 30 frames/s movie; with Shift, one second.
    static constexpr double frameStep = 1.0 / 30.0;
    static constexpr double longStep = 1.0;

    // The shot that Up and Down go to from the current shot (the selected one, found in
    // `shots` by its key, else the one under the playhead): the one before or after it, held
    // to the list's ends; the first shot when there is no current shot. None for an empty list.
    static std::optional<Shot> previousShot(const std::vector<Shot>& shots, const std::optional<Shot>& selected,
                                            double playhead);
    static std::optional<Shot> nextShot(const std::vector<Shot>& shots, const std::optional<Shot>& selected,
                                        double playhead);

private:
    enum class Repeat { no, yes };

    void bind(const QKeySequence& keys, Repeat repeat, std::function<void()> action);
    void seekBy(double seconds);
    void cutSelected();

    EditorModel& model_;
    Actions actions_;
    QWidget* host_ = nullptr;
};

}  // namespace lumivid

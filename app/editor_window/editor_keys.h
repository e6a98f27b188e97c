#pragma once

#include <QKeySequence>
#include <QObject>

#include <functional>

#include "app/editor_window/panel_section.h"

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

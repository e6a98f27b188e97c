#pragma once

#include <QWidget>

#include "app/editor/editor_model.h"
#include "app/editor_window/slider_binding.h"

namespace lumivid {

class MonoValue;
class NoticeRow;
class PanelSliderRow;
class SwitchRow;

// The Pointer section's content: whether the recorded pointer is drawn, its size, how much its
// path is smoothed and whether clicks ripple, with the number of clicks recorded. A reel
// without pointer samples says so above the same rows, which it disables, and says why where
// its pointer log could not be used.
class PointerPanel : public QWidget {
    Q_OBJECT

public:
    explicit PointerPanel(EditorModel& model, QWidget* parent = nullptr);

    static QString smoothingText(double smoothing);
    // Why the reel has no pointer to redraw.
    static QString noPointerText(bool pointerInPicture);
    // The same for a reel whose pointer log could not be used, `why` saying what is wrong with
    // it (EditorModel::eventsNotUsed).
    static QString notUsedText(const QString& why);

    // The parts, for the window's tests and the demo recorder.
    NoticeRow* notice() const { return notice_; }
    QWidget* rows() const { return rows_; }
    SwitchRow* showPointer() const { return showPointer_; }
    PanelSliderRow* sizeSlider() const { return size_; }
    PanelSliderRow* smoothingSlider() const { return smoothing_; }
    SwitchRow* ripple() const { return ripple_; }
    MonoValue* clicks() const { return clicks_; }

private:
    void sync();
    void followEvents();

    EditorModel& model_;
    NoticeRow* notice_ = nullptr;
    QWidget* rows_ = nullptr;
    SwitchRow* showPointer_ = nullptr;
    PanelSliderRow* size_ = nullptr;
    PanelSliderRow* smoothing_ = nullptr;
    SwitchRow* ripple_ = nullptr;
    MonoValue* clicks_ = nullptr;
};

}  // namespace lumivid

#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QSlider;

namespace lumivid {

class KeyCap;
class NumericText;
class SwitchButton;
class SettingsContext;
class SettingsStore;

// Settings, General: the recording preferences and the defaults for new reels. A control
// writes its key only when the user changes it; until then the key stays absent. The hot key
// row shows what the desktop bound, as it changes.
class GeneralTab : public QWidget {
    Q_OBJECT

public:
    GeneralTab(SettingsContext& context, SettingsStore& store, QWidget* parent = nullptr);

    QComboBox* frameRate() const { return frameRate_; }
    SwitchButton* hevc() const { return hevc_; }
    SwitchButton* countdown() const { return countdown_; }
    QComboBox* canvas() const { return canvas_; }
    QSlider* zoom() const { return zoom_; }
    NumericText* zoomValue() const { return zoomValue_; }
    // The hot key row: the key the desktop bound in a key cap, or a note where none is bound.
    KeyCap* hotKeyCap() const { return hotKeyCap_; }
    QLabel* hotKeyNote() const { return hotKeyNote_; }

    // The zoom level as the row shows it ("2.0×").
    static QString zoomText(double zoom);
    static constexpr int zoomSteps = 100;  // slider positions per zoom unit

private:
    // Shows the stored value of `key` in its control, if this tab has one.
    void follow(const QString& key);
    void showHotKey();

    SettingsContext& context_;
    SettingsStore& store_;
    QComboBox* frameRate_ = nullptr;
    SwitchButton* hevc_ = nullptr;
    SwitchButton* countdown_ = nullptr;
    QComboBox* canvas_ = nullptr;
    QSlider* zoom_ = nullptr;
    NumericText* zoomValue_ = nullptr;
    KeyCap* hotKeyCap_ = nullptr;
    QLabel* hotKeyNote_ = nullptr;
    int shownZoom_ = -1;  // the slider position the value beside it shows
};

}  // namespace lumivid

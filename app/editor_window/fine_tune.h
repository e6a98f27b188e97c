#pragma once

#include <QWidget>

#include <array>
#include <optional>

#include "app/editor/editor_model.h"
#include "app/editor_window/slider_binding.h"
#include "app/theme/chip_row_of.h"
#include "core/model/choices.h"

class QLabel;

namespace lumivid {

class FineTuneMenu;
class PanelColourWell;
class PanelSliderRow;

// The fine-tune box under the Look tiles: the backdrop's kind (a gradient preset, a colour or
// the desktop picture, blurred) and its one choice, then the padding, corner radius and shadow
// of the frame, each changed on its own where a Look sets them all at once.
class FineTune : public QWidget {
    Q_OBJECT

public:
    explicit FineTune(EditorModel& model, QWidget* parent = nullptr);

    // The colours the colour menu offers, in its order; a choice stores the text as written.
    struct NamedColour {
        const char* name;
        const char* hex;
    };
    static const std::array<NamedColour, 9>& colours();
    // The colour menu's title for a colour text: the name of the colour it is (case aside),
    // else the text in capitals.
    static QString colourTitle(const std::string& hex);

    static QString paddingText(double padding);
    // What the desktop backdrop shows: the desktop picture, or, when none could be found, the
    // gradient named `standIn` in its place.
    static QString desktopNoteText(const std::optional<QString>& standIn);

    // The parts, for the window's tests.
    ChipRowOf<BackgroundKind>* kinds() const { return kinds_; }
    FineTuneMenu* gradientMenu() const { return gradientMenu_; }
    QWidget* colourFace() const { return colourFace_; }
    FineTuneMenu* colourMenu() const { return colourMenu_; }
    PanelColourWell* colourWell() const { return colourWell_; }
    QWidget* desktopFace() const { return desktopFace_; }
    QLabel* desktopNote() const { return desktopNote_; }
    PanelSliderRow* blurSlider() const { return blur_; }
    PanelSliderRow* paddingSlider() const { return padding_; }
    PanelSliderRow* cornerSlider() const { return corner_; }
    PanelSliderRow* shadowSlider() const { return shadow_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void sync();

    EditorModel& model_;
    ChipRowOf<BackgroundKind>* kinds_ = nullptr;
    FineTuneMenu* gradientMenu_ = nullptr;
    QWidget* colourFace_ = nullptr;
    FineTuneMenu* colourMenu_ = nullptr;
    PanelColourWell* colourWell_ = nullptr;
    QWidget* desktopFace_ = nullptr;
    QLabel* desktopNote_ = nullptr;
    PanelSliderRow* blur_ = nullptr;
    PanelSliderRow* padding_ = nullptr;
    PanelSliderRow* corner_ = nullptr;
    PanelSliderRow* shadow_ = nullptr;
};

}  // namespace lumivid

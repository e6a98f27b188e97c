#pragma once

#include <QWidget>

#include "app/editor/editor_model.h"
#include "app/editor_window/slider_binding.h"
#include "app/theme/chip_row_of.h"
#include "core/model/choices.h"

namespace lumivid {

class CameraCornerPicker;
class MonoValue;
class NoticeRow;
class PanelSliderRow;
class SwitchRow;

// The Camera section's content: for a reel recorded with the camera, whether the bubble shows,
// its shape, its size and its corner; otherwise a notice saying why there is no bubble: the
// camera was off, it was on but no camera was found, or its movie is missing.
class CameraPanel : public QWidget {
    Q_OBJECT

public:
    enum class Face { noCamera, cameraNotFound, cameraMissing, controls };

    explicit CameraPanel(EditorModel& model, QWidget* parent = nullptr);

    Face face() const { return face_; }
    static QString shapeLabel(CamShape shape);

    // The parts, for the window's tests.
    NoticeRow* noCameraNotice() const { return noCamera_; }
    NoticeRow* notFoundNotice() const { return notFound_; }
    NoticeRow* missingNotice() const { return missing_; }
    QWidget* controls() const { return controls_; }
    SwitchRow* showCamera() const { return showCamera_; }
    ChipRowOf<CamShape>* shapes() const { return shapes_; }
    PanelSliderRow* sizeSlider() const { return size_; }
    MonoValue* cornerName() const { return cornerName_; }
    CameraCornerPicker* corners() const { return corners_; }

private:
    void sync();
    void showFace(Face face);

    EditorModel& model_;
    Face face_ = Face::controls;
    NoticeRow* noCamera_ = nullptr;
    NoticeRow* notFound_ = nullptr;
    NoticeRow* missing_ = nullptr;
    QWidget* controls_ = nullptr;
    SwitchRow* showCamera_ = nullptr;
    ChipRowOf<CamShape>* shapes_ = nullptr;
    PanelSliderRow* size_ = nullptr;
    MonoValue* cornerName_ = nullptr;
    CameraCornerPicker* corners_ = nullptr;
};

}  // namespace lumivid

/*
 * Builds the Camera section as one column of four faces, three notices and a controls widget, of
 * which showFace keeps exactly one visible. The switch, the shape chips and the corner picker
 * write their changes into the model through model_.edit, and the size slider is tied to camSize
 * by bindSlider. The reel's written, the saver's projectChanged and the preview's eventsChanged
 * signals all call sync, which picks the face and reads every control back from the project and
 * settings. A change therefore reaches the other controls only by that round trip through the
 * model.
 */
#include "app/editor_window/camera_panel.h"

#include <QBoxLayout>

#include "app/editor_window/camera_corner_picker.h"
#include "app/editor_window/model_text.h"
#include "app/editor_window/notice_row.h"
#include "app/editor_window/panel_layouts.h"
#include "app/editor_window/slider_texts.h"
#include "app/theme/ink.h"
#include "app/theme/mono_value.h"
#include "app/theme/panel_slider_row.h"
#include "app/theme/switch_row.h"
#include "app/theme/tracked_label.h"

namespace lumivid {

namespace {

// Used both for the column of faces and for the rows inside the controls.
constexpr int kCameraRowSpacing = 14;
// The gap between a caption such as Shape or Corner and the control under it.
constexpr int kCaptionSpacing = 7;

}  // namespace

CameraPanel::CameraPanel(EditorModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    QVBoxLayout* faces = flatColumn(this, kCameraRowSpacing);
    noCamera_ = new NoticeRow(QStringLiteral("video.slash"),
                              tr("No camera in this recording. Turn the camera on in the recording bar to add a "
                                 "bubble of yourself next time."),
                              this);
    // The switch was on: asking the user to turn it on would be wrong.
    notFound_ = new NoticeRow(QStringLiteral("video.slash"),
                              tr("The camera was on, but no camera was found when this was recorded, so there’s no "
                                 "bubble. Connect a camera to add a bubble of yourself next time."),
                              this);
    missing_ = new NoticeRow(QStringLiteral("exclamationmark.triangle"),
                             tr("This reel’s camera file (camera.mov) is missing, so the bubble can’t be shown. "
                                "Everything else still renders."),
                             this);
    // Holds every editing row, so that showFace can hide or show them all with this one widget.
    controls_ = new QWidget(this);
    faces->addWidget(noCamera_);
    faces->addWidget(notFound_);
    faces->addWidget(missing_);
    faces->addWidget(controls_);

    QVBoxLayout* rows = flatColumn(controls_, kCameraRowSpacing);
    showCamera_ = new SwitchRow(tr("Show camera"), std::nullopt, controls_);
    rows->addWidget(showCamera_);

    // Made with no parent widget; the column is nested into rows by addLayout below.
    QVBoxLayout* shape = flatColumn(nullptr, kCaptionSpacing);
    shape->addWidget(new TrackedLabel(tr("Shape"), Ink::text3(), controls_), 0, Qt::AlignLeft);
    shapes_ = new ChipRowOf<CamShape>(controls_);
    const auto shapes = allCases<CamShape>();
    shapes_->setOptions({shapes.begin(), shapes.end()}, &CameraPanel::shapeLabel);
    shapes_->setTint(Ink::accent());
    shape->addWidget(shapes_);
    rows->addLayout(shape);

    size_ = new PanelSliderRow(tr("Size"), 0.12, 0.4, controls_);
    size_->setFormat(&truncatedPercent);
    rows->addWidget(size_);

    QVBoxLayout* corner = flatColumn(nullptr, kCaptionSpacing);
    auto* caption = new QHBoxLayout;
    caption->setContentsMargins(0, 0, 0, 0);
    caption->addWidget(new TrackedLabel(tr("Corner"), Ink::text3(), controls_), 0, Qt::AlignVCenter);
    caption->addStretch(1);
    // Starts empty; sync fills in the corner's short label.
    cornerName_ = new MonoValue(QString(), 11.5, Ink::text2(), controls_);
    cornerName_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    caption->addWidget(cornerName_, 0, Qt::AlignVCenter);
    corner->addLayout(caption);
    corners_ = new CameraCornerPicker(controls_);
    corner->addWidget(corners_);
    rows->addLayout(corner);

    // Only the model is changed here; the switch is set again from the settings when sync runs.
    connect(showCamera_, &SwitchRow::clicked, this, [this](bool on) {
        model_.edit([on](ProjectSettings& settings) { settings.showCamera = on; });
    });
    shapes_->onPick([this](const CamShape& picked) {
        model_.edit([picked](ProjectSettings& settings) { settings.camShape = picked; });
    });
    bindSlider(*size_, model_, &ProjectSettings::camSize, QStringLiteral("Camera Size"));
    // An edit animates with the spring, or the fade under less motion, so the dots' fills
    // change with it.
    connect(corners_, &CameraCornerPicker::picked, this, [this](CamCorner picked) {
        model_.edit([picked](ProjectSettings& settings) { settings.camCorner = picked; });
    });

    connect(&model_.reel(), &ReelEdit::written, this, &CameraPanel::sync);
    connect(&model_.saver(), &ReelSaver::projectChanged, this, &CameraPanel::sync);
    // The camera movie is looked for once, as the reel opens.
    connect(&model_.preview(), &PreviewSession::eventsChanged, this, &CameraPanel::sync);
    sync();
}

// Chips read the shape's model text in capitals.
QString CameraPanel::shapeLabel(CamShape shape) { return modelText(valueText(shape)).toUpper(); }

// face_ remembers the shown face for face().
void CameraPanel::showFace(Face face) {
    face_ = face;
    noCamera_->setVisible(face == Face::noCamera);
    notFound_->setVisible(face == Face::cameraNotFound);
    missing_->setVisible(face == Face::cameraMissing);
    controls_->setVisible(face == Face::controls);
}

void CameraPanel::sync() {
    const Project& project = model_.project();
    // The project's flag decides before the file does.
    if (!project.info().hasCamera) {
        // With hasCamera false, a true cameraNotFound picks the not-found notice and a false one
        // the no-camera notice.
        showFace(project.info().cameraNotFound ? Face::cameraNotFound : Face::noCamera);
    } else if (!model_.cameraAvailable()) {
        showFace(Face::cameraMissing);
    } else {
        showFace(Face::controls);
    }
    const ProjectSettings& settings = model_.settings();
    // The controls are filled in even while a notice shows, so they are already current when their
    // face comes back.
    showCamera_->setChecked(settings.showCamera);
    shapes_->setSelected(settings.camShape);
    size_->showValue(settings.camSize);
    cornerName_->setText(modelText(shortLabel(settings.camCorner)));
    // sync runs on several signals, so without this check every unrelated change would call
    // setCurrent again for the same corner.
    if (corners_->current() != settings.camCorner) corners_->setCurrent(settings.camCorner);
}

}  // namespace lumivid

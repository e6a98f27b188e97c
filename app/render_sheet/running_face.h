#pragma once

#include <QTimer>
#include <QWidget>

#include <memory>

#include "app/polish/animator.h"
#include "core/export/export_options.h"

namespace lumivid {

class DarkButton;
class FilmProgress;
class NumericText;
class RenderJob;

// The face of the Render sheet while a render runs: the frames as they are written, the frame
// counter and the red light over them, the film strip, the share done, the settings, the time
// left and Stop. It only shows what the job holds; Stop (and Esc) asks the render to stop.
class RunningFace : public QWidget {
    Q_OBJECT

public:
    RunningFace(std::shared_ptr<RenderJob> job, const ExportOptions& options, QWidget* parent = nullptr);

    DarkButton* stopButton() const { return stop_; }
    QString frameCounterText() const;

    static constexpr int previewHeight = 250;

private:
    class Preview;

    void showFigures();
    void showTimeLeft();

    std::shared_ptr<RenderJob> job_;
    Preview* preview_ = nullptr;
    FilmProgress* film_ = nullptr;
    NumericText* percent_ = nullptr;
    NumericText* timeLeft_ = nullptr;
    DarkButton* stop_ = nullptr;
    QTimer tick_;
};

}  // namespace lumivid

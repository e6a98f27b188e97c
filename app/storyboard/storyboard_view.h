#pragma once

#include <QWidget>

namespace lumivid {

class EditorModel;
class PlaybackClock;
class Scrubber;
class ShotStrip;
class StoryboardHeader;
class Toaster;

// The storyboard panel along the bottom of the editor: the title row, the scrubber and the
// strip of shot cards, on the panel colour with a hairline along its top edge. It keeps no
// state of its own; everything comes from the model and its clock.
class StoryboardView : public QWidget {
    Q_OBJECT

public:
    static constexpr int scrubberHeight = 34;

    // `toaster` is the one the Auto shots button speaks through.
    StoryboardView(EditorModel& model, PlaybackClock& clock, Toaster& toaster, QWidget* parent = nullptr);

    Scrubber* scrubber() const { return scrubber_; }

    StoryboardHeader* header() const { return header_; }
    ShotStrip* strip() const { return strip_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    StoryboardHeader* header_ = nullptr;
    Scrubber* scrubber_ = nullptr;
    ShotStrip* strip_ = nullptr;
};

}  // namespace lumivid

#pragma once

#include <QPointer>
#include <QScrollArea>

#include <cstdint>
#include <optional>
#include <vector>

#include "app/polish/animator.h"

namespace lumivid {

class EditorModel;
class PlaybackClock;
class ShotCard;
class StripRow;
class TailSlate;

// The storyboard's film band of shot cards, one per shot in order, closed by the tail slate.
// It scrolls sideways only (the wheel turns it too) and shows no scroll bar. While the reel
// plays it keeps the card under the playhead centred; when the selection moves to a shot it
// brings that card into view with the least movement. It holds no state of its own: the cards'
// selection and playhead follow the model and its clock.
//
// Cards are kept by shot identity (the start in milliseconds), so an edit that leaves a shot's
// start in place keeps its card.
class ShotStrip : public QScrollArea {
    Q_OBJECT

public:
    static constexpr int spacing = 10;
    // Height of the band along the top and the bottom in which the sprocket holes sit.
    static constexpr int edge = 14;
    static constexpr int sidePadding = 16;

    ShotStrip(EditorModel& model, PlaybackClock& clock, QWidget* parent = nullptr);
    ~ShotStrip() override;

    const std::vector<ShotCard*>& cards() const { return cards_; }
    ShotCard* card(std::uint64_t shotId) const;
    TailSlate* tailSlate() const;
    // The card's rectangle in the scrolled content.
    QRect cardFrame(const ShotCard* card) const;
    // Where the strip is scrolling to; none when it stands still.
    std::optional<int> scrollTarget() const;
    int scrollPosition() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void rebuild();
    void layoutCards();
    void updateSlate();
    void followSelection();
    void followPlayhead();
    void scrollTo(int position, double seconds);
    std::optional<std::uint64_t> playheadShotId() const;
    std::optional<std::uint64_t> selectedShotId() const;
    int maxScroll() const;
    // The picture's height at the card's full width, and the height the strip gives it.
    double fullPictureHeight() const;
    double pictureHeight() const;

    EditorModel& model_;
    PlaybackClock& clock_;
    StripRow* row_ = nullptr;
    TailSlate* slate_ = nullptr;
    std::vector<ShotCard*> cards_;
    ShotCard* playheadCard_ = nullptr;
    std::optional<std::uint64_t> lastPlayheadId_;
    std::optional<std::uint64_t> lastSelectedId_;
    bool built_ = false;
    Animator scroll_{0.0};
};

}  // namespace lumivid

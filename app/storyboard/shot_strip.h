#pragma once

#include <QPointer>
#include <QScrollArea>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "app/polish/animator.h"
#include "core/shots/shot.h"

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
// Cards are kept by the shot's key (Shot::key), so an edit keeps the card of every shot it does
// not remove, however it moves or renumbers it. Every shot has its place on the strip, but a reel
// may have tens of thousands: cards are made only for the shots in and near view, and let go
// again once the strip has scrolled far from them.
class ShotStrip : public QScrollArea {
    Q_OBJECT

public:
    static constexpr int spacing = 10;
    // Height of the band along the top and the bottom in which the sprocket holes sit.
    static constexpr int edge = 14;
    static constexpr int sidePadding = 16;

    ShotStrip(EditorModel& model, PlaybackClock& clock, QWidget* parent = nullptr);
    ~ShotStrip() override;

    // The cards made (of the shots in and near view), in shot order.
    const std::vector<ShotCard*>& cards() const { return cards_; }
    // The card of the shot with this key; none while it has none made.
    ShotCard* card(std::uint64_t shotKey) const;
    // The resting rectangle of the card of the shot at `index` of the model's shots, made or not.
    QRect frameAt(std::size_t index) const;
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
    // Makes the cards of the shots that came near view and lets go of those far from it.
    void followScroll();
    // The shots (positions in the model's list) within `cards` cards of the view.
    std::pair<std::size_t, std::size_t> shotsAround(int cards) const;
    ShotCard* makeCard(const Shot& shot);
    void dropCard(ShotCard* card);
    // The selection and playhead marks of a card, for the shots with these keys.
    void markCard(ShotCard* card, std::optional<std::uint64_t> selected, std::optional<std::uint64_t> playing);
    void layoutCards();
    // The row's width for every shot, the band's height and the slate's place.
    void sizeRow();
    // The made cards' picture heights and resting places.
    void placeCards();
    int cardTop() const;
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
    std::unordered_map<std::uint64_t, ShotCard*> byKey_;
    // Where cards_ starts in the model's shots.
    std::size_t firstCard_ = 0;
    // The keys of the shot list the cards were last made for: a key not among them is a shot
    // new to the reel, whose card grows in, rather than one the strip scrolled to.
    std::unordered_set<std::uint64_t> knownKeys_;
    ShotCard* playheadCard_ = nullptr;
    std::optional<std::uint64_t> lastPlayheadId_;
    std::optional<std::uint64_t> lastSelectedId_;
    bool built_ = false;
    // Set while the cards are made again for a new shot list: a scroll the row's new width
    // causes meanwhile is followed once they are.
    bool rebuilding_ = false;
    Animator scroll_{0.0};
};

}  // namespace lumivid

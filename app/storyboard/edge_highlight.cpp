/*
 * Tracks two handles at once: one rising to full light, one falling back to rest, each driven by
 * its own animator. On every animator frame it reports both indices to `onChange`, so the owner
 * repaints just those handles.
 */
#include "app/storyboard/edge_highlight.h"

#include <utility>

namespace lumivid {

namespace {

// One 0.12 s ease-out, made on first use and shared.
const Animation& kChange() {
    static const Animation curve = Animation::easeOut(0.12);
    return curve;
}

}  // namespace

EdgeHighlight::EdgeHighlight(std::function<void(int)> onChange) : onChange_(std::move(onChange)) {
    litAmount_.setOnFrame([this] { frame(); });
    dimmingAmount_.setOnFrame([this] { frame(); });
}

// Any index other than the two tracked reads as fully at rest.
double EdgeHighlight::amount(int index) const {
    if (lit_ == index) return litAmount_.value();
    if (dimming_ == index) return dimmingAmount_.value();
    return 0;
}

void EdgeHighlight::light(std::optional<int> index) {
    if (index == lit_) return;
    const std::optional<int> before = std::exchange(lit_, index);
    const double was = litAmount_.value();
    const std::optional<int> dimmed = dimming_;
    const double dimmedWas = dimmingAmount_.value();
    // A handle lit again while it still dims starts from the light it has left.
    litAmount_.jumpTo(index && index == dimmed ? dimmedWas : 0.0);
    // The handle that was lit takes over the dimming animator from the light it had reached.
    dimming_ = before;
    dimmingAmount_.jumpTo(was);
    if (lit_) litAmount_.animateTo(1, kChange());
    if (dimming_) dimmingAmount_.animateTo(0, kChange());
    // A third handle still dimming loses its animator here; telling it once lets it repaint at
    // rest.
    if (dimmed && dimmed != lit_ && dimmed != dimming_) onChange_(*dimmed);
    frame();
}

void EdgeHighlight::renumber(int index) {
    if (!lit_ || *lit_ == index) return;
    const int before = std::exchange(*lit_, index);
    // Otherwise one index would hold both lights.
    if (dimming_ == index) dimming_.reset();
    onChange_(before);
    onChange_(index);
}

void EdgeHighlight::frame() {
    if (lit_) onChange_(*lit_);
    if (dimming_) onChange_(*dimming_);
}

}  // namespace lumivid

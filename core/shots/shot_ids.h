#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/shots/shot.h"

namespace lumivid {

// Lasting keys for the shots of a reel. The shot list is worked out again after every edit, and
// every step of an edge drag moves a start, so a shot's start is no identity a card or a
// selection can hold on to. This hands each shot a key and carries it from one list to the next:
// the shot that goes on where an old one was keeps that one's key.
//
// Which new shot goes on from which old one:
//   1. The same start (within the storyboard's tolerance), as an edit finds its shot again
//      (Storyboard::indexStartingAt): the shot before a moved edge, the first half of a split, a
//      joined shot, a shot with a new look, every shot a trim leaves whole.
//   2. Else the greatest overlap of source ranges among the shots still unpaired, each old shot
//      at most once, a tie going to the earlier shot: the shot after a moved edge, the first
//      shot after a moved start trim; after an undo or new automatic zooms, whatever is left.
// The start goes first because one edge drag can make a list that overlap alone would misread:
// from shots 0–1 and 1–10, dragging the edge to 9.5 gives 0–9.5 and 9.5–10, and the first of
// these overlaps the old second shot most, yet both shots are still themselves.
// A shot paired with none gets a key never given before; the key of an old shot left unpaired is
// gone for good. A list with exactly the ranges of the list before therefore keeps every key,
// and paired shots keep their order.
//
// Both lists must be in time order, as the shot list is. Pairing walks them side by side; only
// step 2 sorts, and only the overlaps of the shots step 1 left, fewer than those shots together:
// on a drag step that is one overlap, elsewhere O(n log n) at worst.
class ShotIds {
public:
    // For each shot of `after`, the position in `before` of the shot it goes on from, or none.
    // A pure function of the two lists' ranges.
    static std::vector<std::optional<std::size_t>> pair(const std::vector<Shot>& before,
                                                        const std::vector<Shot>& after);

    // Keys for `after`, carried from the keys of `before` with fresh ones for the rest. `before`
    // holds keys this object handed out (unique in it); a shot of `before` without a key (0)
    // passes none on.
    std::vector<std::uint64_t> carry(const std::vector<Shot>& before, const std::vector<Shot>& after);

    // `list` with its keys set, carried from the list this was last given; remembers the result
    // as the list before the next one. Give it every list the storyboard shows, once.
    std::vector<Shot> keyed(std::vector<Shot> list);

    // The list last keyed, with its keys.
    const std::vector<Shot>& current() const { return current_; }

    // Another reel: nothing goes on from the last list. Keys still never repeat.
    void forget() { current_.clear(); }

private:
    std::uint64_t next_ = 1;  // 0 is "no key"
    std::vector<Shot> current_;
};

}  // namespace lumivid

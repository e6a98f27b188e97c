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
// Which new shot goes on from which old one, in this order:
//   1. The same start (within the storyboard's tolerance): an edge moved after the shot, a split
//      (the first half), a join (the joined shot), a new look over the same edges, a later trim.
//   2. Else the same end: the shot after a moved edge, the first shot after a start trim.
//   3. Else the greatest overlap of source ranges among the shots still unpaired, each old shot
//      at most once, a tie going to the earlier shot: an undo to a different list, new zooms.
// A shot paired with none gets a key never given before; the key of an old shot left unpaired is
// gone for good. A list with exactly the ranges of the list before therefore keeps every key.
//
// Both lists must be in time order, as the shot list is. Pairing walks them side by side; only
// step 3 sorts, and what it sorts is the overlaps of the leftover shots, fewer than the two lists
// hold together: O(n log n) at worst, and linear on a drag step, where steps 1 and 2 pair all.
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

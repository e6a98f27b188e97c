/*
 * Keeps the reels' pictures in a list ordered by use, most recent at the front, with a map from
 * (folder, kind) to list positions, so lookups and moves to the front need no search. bytes_ is
 * the sum of the held sets, and each insertion evicts from the list's tail until the total fits
 * the budget.
 */
#include "app/library_model/picture_cache.h"

namespace lumivid {

PictureCache::PictureCache(std::size_t budgetBytes) : budget_(budgetBytes) {}

std::size_t PictureCache::bytesOf(const std::vector<QImage>& pictures) {
    std::size_t total = 0;
    for (const QImage& picture : pictures) {
        total += static_cast<std::size_t>(picture.sizeInBytes());
    }
    return total;
}

// The only place entries leave the cache, so bytes_, index_ and entries_ always change together.
void PictureCache::erase(std::list<Entry>::iterator entry) {
    bytes_ -= entry->bytes;
    index_.erase(entry->key);
    entries_.erase(entry);
}

void PictureCache::put(const Folder& folder, Kind kind, std::vector<QImage> pictures) {
    const Key key{folder, kind};
    // The old set is dropped first so its bytes are not counted twice; a new set that is then
    // refused leaves neither set held.
    if (const auto held = index_.find(key); held != index_.end()) {
        erase(held->second);
    }
    const std::size_t size = bytesOf(pictures);
    if (size > budget_) {
        return;
    }
    entries_.push_front(Entry{key, std::move(pictures), size});
    index_[key] = entries_.begin();
    bytes_ += size;
    // Tail entries go first. For example, with a budget of 100, a held A (30, recent) and B (60),
    // putting C (50) reaches 140, and dropping B brings it to 80. Because size is at most the
    // budget, this stops before reaching the new front entry.
    while (bytes_ > budget_) {
        erase(std::prev(entries_.end()));
    }
}

std::optional<std::vector<QImage>> PictureCache::use(const Folder& folder, Kind kind) {
    const auto held = index_.find(Key{folder, kind});
    if (held == index_.end()) {
        return std::nullopt;
    }
    // splice moves the node in place, so the iterator stored in index_ stays valid.
    entries_.splice(entries_.begin(), entries_, held->second);
    return held->second->pictures;
}

bool PictureCache::contains(const Folder& folder, Kind kind) const { return index_.contains(Key{folder, kind}); }

void PictureCache::remove(const Folder& folder) {
    for (const Kind kind : {Kind::thumbnail, Kind::scrubFrames}) {
        if (const auto held = index_.find(Key{folder, kind}); held != index_.end()) {
            erase(held->second);
        }
    }
}

void PictureCache::removeAll(Kind kind) {
    // The next position is taken before erase, because erasing invalidates `entry`.
    for (auto entry = entries_.begin(); entry != entries_.end();) {
        const auto next = std::next(entry);
        if (entry->key.second == kind) {
            erase(entry);
        }
        entry = next;
    }
}

}  // namespace lumivid

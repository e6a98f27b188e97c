#include "core/render/layer_cache.h"

#include <cstring>
#include <utility>

namespace lumivid {

struct LayerCache::Entry {
    std::once_flag drawn;
    std::shared_ptr<const void> value;
    std::size_t bytes = 0;
    std::list<std::string>::iterator place;
    bool listed = false;  // in `order_` and counted in `held_`
};

LayerCache::Key::Key(LayerKind kind) : kind_(kind) { bytes_.push_back(static_cast<char>(kind)); }

LayerCache::Key& LayerCache::Key::add(double value) {
    // -0 and 0 draw alike; one key for both.
    if (value == 0) value = 0;
    char raw[sizeof value];
    std::memcpy(raw, &value, sizeof value);
    bytes_.append(raw, sizeof raw);
    return *this;
}

LayerCache::Key& LayerCache::Key::add(std::int64_t value) {
    char raw[sizeof value];
    std::memcpy(raw, &value, sizeof value);
    bytes_.append(raw, sizeof raw);
    return *this;
}

LayerCache::Key& LayerCache::Key::add(std::string_view text) {
    // Length first, so two texts in a row cannot run into each other.
    add(static_cast<std::int64_t>(text.size()));
    bytes_.append(text);
    return *this;
}

// The idle pictures kept for reuse: the scratch shadow of a stage and a dropped layer or two.
LayerCache::LayerCache(std::size_t budgetBytes)
    : budget_(budgetBytes), pictures_(PicturePool::create(std::size_t{48} << 20)) {}

std::shared_ptr<const void> LayerCache::find(const Key& key, const std::function<Made()>& make, bool* built) {
    std::shared_ptr<Entry> entry;
    {
        std::lock_guard guard(lock_);
        auto found = entries_.find(key.bytes());
        if (found != entries_.end()) {
            entry = found->second;
            if (entry->listed) order_.splice(order_.begin(), order_, entry->place);
        } else {
            entry = std::make_shared<Entry>();
            entries_.emplace(key.bytes(), entry);
        }
    }
    // Drawn outside the cache's lock: other layers are found meanwhile, and callers of this one
    // wait here for the single drawing.
    bool drew = false;
    std::call_once(entry->drawn, [&] {
        Made made = make();
        entry->value = std::move(made.value);
        entry->bytes = made.bytes;
        drew = true;
    });
    if (built) *built = drew;

    std::lock_guard guard(lock_);
    Counts& counts = counts_[static_cast<std::size_t>(key.kind())];
    ++(drew ? counts.builds : counts.hits);
    if (drew) {
        auto found = entries_.find(key.bytes());
        // Still the cache's own entry (not trimmed while it was drawn): account for it.
        if (found != entries_.end() && found->second == entry) {
            order_.push_front(key.bytes());
            entry->place = order_.begin();
            entry->listed = true;
            held_ += entry->bytes;
            trimLocked();
        }
    }
    return entry->value;
}

void LayerCache::trimLocked() {
    // The newest layer stays even when it alone is over the budget: it is about to be used.
    while (held_ > budget_ && order_.size() > 1) {
        const std::string& oldest = order_.back();
        auto found = entries_.find(oldest);
        held_ -= found->second->bytes;
        entries_.erase(found);
        order_.pop_back();
    }
}

LayerCache::Counts LayerCache::counts(LayerKind kind) const {
    std::lock_guard guard(lock_);
    return counts_[static_cast<std::size_t>(kind)];
}

std::size_t LayerCache::bytesHeld() const {
    std::lock_guard guard(lock_);
    return held_;
}

}  // namespace lumivid

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/render/picture_pool.h"

namespace lumivid {

// The drawn parts of a frame that never move, each kept apart so that a change of the settings
// redraws only the parts that depend on what changed.
enum class LayerKind {
    backdrop,      // the gradient, colour or blurred desktop picture, canvas sized
    stageBase,     // the backdrop with the frame's shadow on it
    cornerMasks,   // coverage of the frame's rounded corners
    bubble,        // the camera bubble's shadow, ring and outline
    pointerTrack,  // a smoothed pointer path (CursorTrack)
};
inline constexpr std::size_t kLayerKindCount = 5;

// A cache of drawn layers, shared by any number of renderers on any number of threads: the
// editor's preview, the Look previews and an export of one reel all reuse what another already
// drew. Each layer is found by a key made of just the settings it depends on. Bounded in bytes;
// the layers used longest ago go first (a renderer that still holds one keeps it alive).
// A layer missing from the cache is drawn once: callers that want it at the same time wait for
// that one drawing, callers that want other layers do not.
class LayerCache {
public:
    // A canvas layer is 8 MB at 1080p, 33 MB at 4K: enough for the layers of a few looks at
    // 1080p. Little more, as every layer kept is memory that no new layer can reuse.
    static constexpr std::size_t kDefaultBudgetBytes = std::size_t{96} << 20;

    explicit LayerCache(std::size_t budgetBytes = kDefaultBudgetBytes);
    LayerCache(const LayerCache&) = delete;
    LayerCache& operator=(const LayerCache&) = delete;

    // Builds a layer's key from the values it depends on, byte for byte, so equal values give
    // equal keys and nothing else does.
    class Key {
    public:
        explicit Key(LayerKind kind);
        Key& add(double value);
        Key& add(std::int64_t value);
        Key& add(std::string_view text);
        LayerKind kind() const { return kind_; }
        const std::string& bytes() const { return bytes_; }

    private:
        LayerKind kind_;
        std::string bytes_;
    };

    struct Counts {
        int builds = 0;  // layers drawn because the cache did not hold them
        int hits = 0;    // layers found drawn
        bool operator==(const Counts&) const = default;
    };

    // The layer for `key`, drawn with `build` when the cache does not hold it. `bytes` tells a
    // built layer's size for the budget. `built`, when given, is set to whether this call drew it.
    template <typename T>
    std::shared_ptr<const T> get(const Key& key, const std::function<T()>& build,
                                 const std::function<std::size_t(const T&)>& bytes, bool* built = nullptr) {
        auto value = find(
            key,
            [&]() -> Made {
                auto made = std::make_shared<const T>(build());
                const std::size_t size = bytes(*made);
                return {std::move(made), size};
            },
            built);
        return std::static_pointer_cast<const T>(value);
    }

    // Where layers and their scratch pictures get their memory, reusing that of dropped ones.
    PicturePool& pictures() { return *pictures_; }

    Counts counts(LayerKind kind) const;
    std::size_t bytesHeld() const;
    std::size_t budgetBytes() const { return budget_; }

private:
    struct Made {
        std::shared_ptr<const void> value;
        std::size_t bytes = 0;
    };
    struct Entry;

    std::shared_ptr<const void> find(const Key& key, const std::function<Made()>& make, bool* built);
    void trimLocked();

    const std::size_t budget_;
    std::shared_ptr<PicturePool> pictures_;
    mutable std::mutex lock_;
    // Most recently used at the front.
    std::list<std::string> order_;
    std::unordered_map<std::string, std::shared_ptr<Entry>> entries_;
    std::size_t held_ = 0;
    std::array<Counts, kLayerKindCount> counts_{};
};

}  // namespace lumivid

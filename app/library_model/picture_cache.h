#pragma once

#include <cstddef>
#include <filesystem>
#include <list>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include <QImage>

namespace lumivid {

// The reels' pictures held in memory (a thumbnail, a reel's scrub frames), within a budget of
// bytes: storing past it drops the pictures used least recently. What is dropped is read
// again from the disk cache or made anew when a card needs it. Main thread only.
class PictureCache {
public:
    enum class Kind { thumbnail, scrubFrames };
    using Folder = std::filesystem::path;

    explicit PictureCache(std::size_t budgetBytes);

    // Keeps `pictures` as the reel's pictures of `kind` (in place of any held), as the most
    // recently used; a set larger than the whole budget is not kept.
    void put(const Folder& folder, Kind kind, std::vector<QImage> pictures);
    // The pictures, which count as just used; none when not held.
    std::optional<std::vector<QImage>> use(const Folder& folder, Kind kind);
    bool contains(const Folder& folder, Kind kind) const;
    // Drops every picture of the reel.
    void remove(const Folder& folder);
    // Drops every picture of `kind`.
    void removeAll(Kind kind);

    std::size_t bytes() const { return bytes_; }
    std::size_t budget() const { return budget_; }
    std::size_t count() const { return entries_.size(); }
    static std::size_t bytesOf(const std::vector<QImage>& pictures);

private:
    using Key = std::pair<Folder, Kind>;
    struct Entry {
        Key key;
        std::vector<QImage> pictures;
        std::size_t bytes = 0;
    };

    void erase(std::list<Entry>::iterator entry);

    std::size_t budget_;
    std::size_t bytes_ = 0;
    // Most recently used first.
    std::list<Entry> entries_;
    std::map<Key, std::list<Entry>::iterator> index_;
};

}  // namespace lumivid

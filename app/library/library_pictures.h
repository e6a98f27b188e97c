#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <vector>

#include <QImage>
#include <QThreadPool>
#include <QTimer>

#include "app/library/library.h"

namespace lumivid {

// The library's pictures of its reels, by folder.
struct Library::Pictures {
    std::map<Folder, QImage> thumbnails;
    // Each thumbnail request takes the next number; a result older than the one shown is
    // dropped, so a slow early render never covers a newer look.
    std::map<Folder, std::uint64_t> requested;
    std::map<Folder, std::uint64_t> shown;
    // Requests still running, so a rescan does not ask twice; a failed one may be asked again.
    std::map<Folder, int> rendering;
    // Thumbnails stored but not yet announced, oldest first: the window hears of a few each
    // pass of the event loop, so a burst of arrivals (a warm disk cache) never lands in one frame.
    std::deque<Folder> unannounced;
    std::set<Folder> announcing;
    QTimer announcer;
    std::map<Folder, std::vector<QImage>> scrubFrames;
    std::set<Folder> scrubLoading;
    // Every piece of the library's background work: thumbnails, scrub frames, registrations.
    QThreadPool pool;
};

}  // namespace lumivid

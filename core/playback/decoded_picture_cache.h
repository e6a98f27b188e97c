#pragma once

#include <cstddef>
#include <list>
#include <optional>

#include "core/composition/composition_frame_source.h"
#include "core/composition/shown_frame.h"

namespace lumivid {

// Decoded pictures of a composition's movies kept by the movie times they show (the second of
// the recording and of the camera), not by output time: a new timeline over the same movies,
// which moves every output time, finds them as well as a seek does. Asking again for a movie
// time decoded lately then costs nothing, where a seek would decode again from the key frame
// before it: the place a timeline edit keeps, a seek or a step back to a frame just shown,
// the place an undo returns to.
//
// Bounded by the bytes of the pictures it holds; the least lately used go first. Pictures are
// the decoder's own buffers, shared, so what is kept also stays out of the decoder's reuse
// until it is dropped. Not thread-safe: one thread (the decoding thread) uses it.
class DecodedPictureCache {
public:
    explicit DecodedPictureCache(std::size_t byteLimit) : byteLimit_(byteLimit) {}

    // The pictures kept for the movie times `shown` names, with its source time; none when they
    // are not kept. A hit counts as the newest use.
    std::optional<CompositionPictures> find(const ShownFrame& shown);
    // Keeps `pictures` as what `shown`'s movie times show, dropping the least lately used
    // pictures past the bounds. Pictures larger than the whole byte bound are not kept.
    void add(const ShownFrame& shown, const CompositionPictures& pictures);
    // A bound on the number of pictures as well (none by default); the least lately used past
    // it are dropped at once.
    void setPictureLimit(std::optional<std::size_t> pictures);

    std::size_t size() const { return entries_.size(); }
    std::size_t bytes() const { return bytes_; }
    std::size_t byteLimit() const { return byteLimit_; }

    // What keeping `pictures` counts against the bound: every plane's rows, whether or not the
    // same buffer is kept under another time as well, so the bound holds however they share.
    static std::size_t bytesOf(const CompositionPictures& pictures);

private:
    struct Entry {
        std::optional<double> screenSeconds;
        std::optional<double> cameraSeconds;
        CompositionPictures pictures;
        std::size_t bytes = 0;
    };

    void dropPast(std::size_t bytesToCome, std::size_t picturesToCome);

    const std::size_t byteLimit_;
    std::optional<std::size_t> pictureLimit_;
    std::list<Entry> entries_;  // the newest use first
    std::size_t bytes_ = 0;
};

}  // namespace lumivid

/*
 * Keeps decoded pictures in a list ordered by newest use, matched by screen and camera movie times
 * within a nanosecond. find() moves a hit to the front, and add() replaces any entry with the same
 * times before dropping from the back until the byte and picture bounds fit. `bytes_` is the
 * running sum of the entries' bytes, kept in step by every insert and erase.
 */
#include "core/playback/decoded_picture_cache.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace lumivid {

namespace {

// Two requests for the same movie time, worked out through different timelines, differ by
// rounding at most.
constexpr double kSameMovieTimeSeconds = 1e-9;

bool sameMovieTime(const std::optional<double>& a, const std::optional<double>& b) {
    // Two absent times match; one absent and one present never do, so a picture without a camera
    // never stands in for one with it.
    if (!a || !b) return !a && !b;
    return std::abs(*a - *b) <= kSameMovieTimeSeconds;
}

std::size_t bytesOfPicture(const DecodedPicture& picture) {
    // Without YUV planes the image's byte count is used, with a negative count taken as zero.
    if (picture.yuv.isNull()) return static_cast<std::size_t>(std::max<qsizetype>(picture.image.sizeInBytes(), 0));
    const YuvPicture& yuv = picture.yuv;
    const auto rows = static_cast<std::size_t>(yuv.size.height());
    // The chroma planes count half the rows, rounded up: 1081 rows give 541.
    const std::size_t chromaRows = (rows + 1) / 2;
    // Strides are taken as absolute values, so a negative stride still counts its bytes.
    return static_cast<std::size_t>(std::abs(yuv.planes.yStride)) * rows +
           static_cast<std::size_t>(std::abs(yuv.planes.uStride) + std::abs(yuv.planes.vStride)) * chromaRows;
}

}  // namespace

std::size_t DecodedPictureCache::bytesOf(const CompositionPictures& pictures) {
    return bytesOfPicture(pictures.screen) + (pictures.camera ? bytesOfPicture(*pictures.camera) : 0);
}

std::optional<CompositionPictures> DecodedPictureCache::find(const ShownFrame& shown) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (!sameMovieTime(it->screenSeconds, shown.screenSeconds) ||
            !sameMovieTime(it->cameraSeconds, shown.cameraSeconds)) {
            continue;
        }
        // The hit becomes the newest; splice moves the node, so the entry is not copied.
        entries_.splice(entries_.begin(), entries_, it);
        CompositionPictures pictures = entries_.front().pictures;
        pictures.sourceSeconds = shown.sourceSeconds;
        return pictures;
    }
    return std::nullopt;
}

void DecodedPictureCache::add(const ShownFrame& shown, const CompositionPictures& pictures) {
    const std::size_t bytes = bytesOf(pictures);
    // Too large to keep: returns before the search below, so an older entry for the same times
    // stays.
    if (bytes > byteLimit_) return;
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (sameMovieTime(it->screenSeconds, shown.screenSeconds) &&
            sameMovieTime(it->cameraSeconds, shown.cameraSeconds)) {
            bytes_ -= it->bytes;
            entries_.erase(it);
            break;
        }
    }
    // A picture limit of zero keeps nothing, but the old entry for these times is already gone.
    if (pictureLimit_ == std::size_t{0}) return;
    // Makes room for this one picture and its bytes before it goes to the front.
    dropPast(bytes, 1);
    entries_.push_front(Entry{shown.screenSeconds, shown.cameraSeconds, pictures, bytes});
    bytes_ += bytes;
}

void DecodedPictureCache::setPictureLimit(std::optional<std::size_t> pictures) {
    pictureLimit_ = pictures;
    dropPast(0, 0);
}

void DecodedPictureCache::dropPast(std::size_t bytesToCome, std::size_t picturesToCome) {
    while (!entries_.empty() && (bytes_ + bytesToCome > byteLimit_ ||
                                 (pictureLimit_ && entries_.size() + picturesToCome > *pictureLimit_))) {
        bytes_ -= entries_.back().bytes;
        entries_.pop_back();
    }
}

}  // namespace lumivid

/*
 * Scales a picture into a target buffer while keeping its aspect ratio, centred with zeroed bars.
 * fittedRect() picks the placement; fitPicture() clears the target, then fills that placement by
 * bilinear sampling with weights out of 256. Each pixel is handled as four independent bytes.
 */
#include "platform/screen/picture_fit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace lumivid {

QRect fittedRect(QSize source, QSize target) {
    if (source.isEmpty() || target.isEmpty()) return {};
    // Takes the scale of the tighter side. For 1920x1080 into 1280x1024 the scale is min(0.667,
    // 0.948) = 0.667, giving 1280x720 placed at (0,152).
    const double scale = std::min(static_cast<double>(target.width()) / source.width(),
                                  static_cast<double>(target.height()) / source.height());
    // Clamped so rounding never makes a side zero or wider than the target.
    const int width = std::clamp(static_cast<int>(std::lround(source.width() * scale)), 1, target.width());
    const int height = std::clamp(static_cast<int>(std::lround(source.height() * scale)), 1, target.height());
    return {(target.width() - width) / 2, (target.height() - height) / 2, width, height};
}

// Both views are read and written at 4 bytes per pixel. Every target row is zeroed first, so the
// bars, and the whole target when either size is empty, are left as zeros.
void fitPicture(const PixelView& source, const MutablePixelView& target) {
    for (int y = 0; y < target.height; ++y)
        std::memset(target.pixels + static_cast<ptrdiff_t>(y) * target.bytesPerLine, 0,
                    static_cast<size_t>(target.width) * 4);
    const QRect place = fittedRect({source.width, source.height}, {target.width, target.height});
    if (place.isEmpty()) return;

    // Sample positions of the target's pixel centres in the source, with their weights.
    struct Tap {
        int first;
        int second;
        int weight;  // of `second`, out of 256
    };
    auto taps = [](int sourceLength, int targetLength) {
        std::vector<Tap> result(static_cast<size_t>(targetLength));
        const double step = static_cast<double>(sourceLength) / targetLength;
        for (int i = 0; i < targetLength; ++i) {
            // Maps each target pixel centre into the source, clamped to the edges. Source 4 into
            // target 2 gives a step of 2; i=0 lands at 0.5, so first is 0, second is 1 and the
            // weight is 128.
            const double at = std::clamp((i + 0.5) * step - 0.5, 0.0, sourceLength - 1.0);
            const int first = static_cast<int>(at);
            // second is clamped to the last index, so at the edge a pixel samples itself.
            result[static_cast<size_t>(i)] = {first, std::min(first + 1, sourceLength - 1),
                                              static_cast<int>((at - first) * 256.0)};
        }
        return result;
    };
    const std::vector<Tap> columns = taps(source.width, place.width());
    const std::vector<Tap> rows = taps(source.height, place.height());
    for (int y = 0; y < place.height(); ++y) {
        const Tap& row = rows[static_cast<size_t>(y)];
        const uint8_t* top = source.pixels + static_cast<ptrdiff_t>(row.first) * source.bytesPerLine;
        const uint8_t* bottom = source.pixels + static_cast<ptrdiff_t>(row.second) * source.bytesPerLine;
        uint8_t* out = target.pixels + static_cast<ptrdiff_t>(place.y() + y) * target.bytesPerLine +
                       static_cast<ptrdiff_t>(place.x()) * 4;
        for (int x = 0; x < place.width(); ++x) {
            const Tap& column = columns[static_cast<size_t>(x)];
            for (int channel = 0; channel < 4; ++channel) {
                const int a = top[column.first * 4 + channel];
                const int b = top[column.second * 4 + channel];
                const int c = bottom[column.first * 4 + channel];
                const int d = bottom[column.second * 4 + channel];
                const int upper = a * (256 - column.weight) + b * column.weight;
                const int lower = c * (256 - column.weight) + d * column.weight;
                // Sums reach at most 255*256*256, well within int. Adding 32768 rounds the shift
                // by 16 back into 0..255.
                out[x * 4 + channel] =
                    static_cast<uint8_t>((upper * (256 - row.weight) + lower * row.weight + 32768) >> 16);
            }
        }
    }
}

}  // namespace lumivid

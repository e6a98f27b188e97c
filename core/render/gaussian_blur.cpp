#include "core/render/gaussian_blur.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "core/render/resample.h"

namespace lumivid {

namespace {

// Below this the three-box approximation is too coarse; a sampled kernel is cheap there.
constexpr double kBoxSigma = 2.0;
// From here on a copy shrunk by a power of two is blurred and scaled back up: a Gaussian this
// wide has no detail the shrinking could lose, and the work falls with the square of the factor.
constexpr double kShrinkSigma = 8.0;

// The mean of each f × f block (fewer at the right and bottom edges). For a black shadow
// (colour channels zero, see BlurChannels::alphaOnly) only the alpha channel is summed, and the
// copy's colour is zero as its mean would be.
template <bool kAlphaOnly>
QImage shrunkBy(const QImage& image, int f) {
    constexpr int kChannels = kAlphaOnly ? 1 : 4;
    const int width = image.width();
    const int height = image.height();
    const int w = (width + f - 1) / f;
    const int h = (height + f - 1) / f;
    QImage small(w, h, QImage::Format_ARGB32_Premultiplied);
    std::vector<std::uint32_t> sums(static_cast<std::size_t>(w) * kChannels);
    for (int by = 0; by < h; ++by) {
        std::fill(sums.begin(), sums.end(), 0u);
        const int y0 = by * f;
        const int y1 = std::min(y0 + f, height);
        for (int y = y0; y < y1; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
            // Block by block, the channels at once: no division and no call per pixel.
            for (int bx = 0; bx < w; ++bx) {
                const int x1 = std::min((bx + 1) * f, width);
                std::uint32_t* sum = sums.data() + static_cast<std::size_t>(bx) * kChannels;
                if constexpr (kAlphaOnly) {
                    std::uint32_t s3 = 0;
                    for (int x = bx * f; x < x1; ++x) s3 += row[x] >> 24;
                    sum[0] += s3;
                } else {
                    std::uint32_t s0 = 0, s1 = 0, s2 = 0, s3 = 0;
                    for (int x = bx * f; x < x1; ++x) {
                        const std::uint32_t px = row[x];
                        s0 += px & 0xFF;
                        s1 += (px >> 8) & 0xFF;
                        s2 += (px >> 16) & 0xFF;
                        s3 += px >> 24;
                    }
                    sum[0] += s0;
                    sum[1] += s1;
                    sum[2] += s2;
                    sum[3] += s3;
                }
            }
        }
        auto* to = reinterpret_cast<std::uint32_t*>(small.scanLine(by));
        for (int bx = 0; bx < w; ++bx) {
            const auto n = static_cast<std::uint32_t>((std::min((bx + 1) * f, width) - bx * f) * (y1 - y0));
            const std::uint32_t* sum = sums.data() + static_cast<std::size_t>(bx) * kChannels;
            if constexpr (kAlphaOnly) {
                to[bx] = ((sum[0] + n / 2) / n) << 24;
            } else {
                std::uint32_t px = 0;
                for (int c = 0; c < 4; ++c) px |= ((sum[c] + n / 2) / n) << (8 * c);
                to[bx] = px;
            }
        }
    }
    return small;
}

// The rounded mean (sum + width / 2) / width, by multiplying with 1 / width: an integer
// division per value would cost more than the rest of the blur together. The exact quotient is
// a multiple of 1 / width, so adding half of that before the floor absorbs the rounding of
// 1 / width and the result equals the integer division's.
class Mean {
public:
    explicit Mean(std::uint32_t width) : half_(width / 2 + 0.5), inverse_(1.0 / width) {}
    std::uint32_t operator()(std::uint32_t sum) const { return static_cast<std::uint32_t>((sum + half_) * inverse_); }

private:
    double half_;
    double inverse_;
};

// One row of pixels.
struct Line {
    std::uint32_t* first = nullptr;
    int length = 0;
};

// One pass of a box filter over `line`, channel at `shift`: each output is the mean of the
// `lo` inputs before it, itself and the `hi` after it.
void boxPass(const Line& line, int shift, int lo, int hi, BlurEdge edge, std::vector<std::uint32_t>& prefix,
             std::vector<std::uint8_t>& values) {
    const int n = line.length;
    values.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) values[i] = static_cast<std::uint8_t>(line.first[i] >> shift);

    const int total = n + lo + hi;
    prefix.resize(static_cast<std::size_t>(total) + 1);
    prefix[0] = 0;
    for (int k = 0; k < total; ++k) {
        const int i = k - lo;
        std::uint32_t v = 0;
        if (i >= 0 && i < n)
            v = values[i];
        else if (edge == BlurEdge::clamp)
            v = values[std::clamp(i, 0, n - 1)];
        prefix[k + 1] = prefix[k] + v;
    }
    const Mean mean(static_cast<std::uint32_t>(lo + hi + 1));
    const std::uint32_t keep = ~(0xFFu << shift);
    for (int i = 0; i < n; ++i) {
        const std::uint32_t sum = prefix[i + lo + hi + 1] - prefix[i];
        std::uint32_t& px = line.first[i];
        px = (px & keep) | (mean(sum) << shift);
    }
}

void kernelPass(const Line& line, int shift, const std::vector<double>& kernel, BlurEdge edge,
                std::vector<std::uint8_t>& values) {
    const int n = line.length;
    const int radius = static_cast<int>(kernel.size() / 2);
    values.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) values[i] = static_cast<std::uint8_t>(line.first[i] >> shift);
    const std::uint32_t keep = ~(0xFFu << shift);
    for (int i = 0; i < n; ++i) {
        double sum = 0;
        for (int k = -radius; k <= radius; ++k) {
            int j = i + k;
            if (j < 0 || j >= n) {
                if (edge == BlurEdge::transparent) continue;
                j = std::clamp(j, 0, n - 1);
            }
            sum += kernel[k + radius] * values[j];
        }
        const auto mean = static_cast<std::uint32_t>(std::clamp(std::lround(sum), 0L, 255L));
        std::uint32_t& px = line.first[i];
        px = (px & keep) | (mean << shift);
    }
}

// The three box widths (left, right reach) that together approximate a Gaussian of `sigma`.
std::array<std::array<int, 2>, 3> boxes(double sigma) {
    const int d = static_cast<int>(std::floor(sigma * 3.0 * std::sqrt(2.0 * std::numbers::pi) / 4.0 + 0.5));
    if (d % 2 == 1) {
        const int r = (d - 1) / 2;
        return {{{r, r}, {r, r}, {r, r}}};
    }
    // An even width has no centre pixel: two passes lean left and right in turn, and a third,
    // one wider, is centred, so the result does not drift.
    const int h = d / 2;
    return {{{h, h - 1}, {h - 1, h}, {h, h}}};
}

// Vertical passes go down the picture a row at a time, keeping one running sum per column and
// channel: every step reads and writes whole rows, which the cache likes far better than walking
// down columns.
class RowBlur {
public:
    RowBlur(QImage& image, BlurEdge edge, BlurChannels channels)
        : image_(image),
          edge_(edge),
          width_(static_cast<std::size_t>(image.width()) * 4),
          height_(image.height()),
          first_(channels == BlurChannels::alphaOnly ? (Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? 3 : 0) : 0),
          step_(channels == BlurChannels::alphaOnly ? 4 : 1),
          copy_(static_cast<std::size_t>(height_) * width_) {}

    void box(int lo, int hi) {
        snapshot();
        std::vector<std::uint32_t> sums(width_, 0);
        for (int k = -lo; k <= hi; ++k) {
            const std::uint8_t* row = rowAt(k);
            if (!row) continue;
            for (std::size_t i = first_; i < width_; i += step_) sums[i] += row[i];
        }
        const Mean mean(static_cast<std::uint32_t>(lo + hi + 1));
        for (int y = 0; y < height_; ++y) {
            std::uint8_t* to = image_.scanLine(y);
            for (std::size_t i = first_; i < width_; i += step_) to[i] = static_cast<std::uint8_t>(mean(sums[i]));
            const std::uint8_t* entering = rowAt(y + hi + 1);
            const std::uint8_t* leaving = rowAt(y - lo);
            for (std::size_t i = first_; i < width_; i += step_)
                sums[i] += (entering ? entering[i] : 0u) - (leaving ? leaving[i] : 0u);
        }
    }

    void kernel(const std::vector<double>& weights) {
        snapshot();
        const int radius = static_cast<int>(weights.size() / 2);
        std::vector<double> sums(width_);
        for (int y = 0; y < height_; ++y) {
            std::fill(sums.begin(), sums.end(), 0.0);
            for (int k = -radius; k <= radius; ++k) {
                const std::uint8_t* row = rowAt(y + k);
                if (!row) continue;
                const double w = weights[static_cast<std::size_t>(k + radius)];
                for (std::size_t i = first_; i < width_; i += step_) sums[i] += w * row[i];
            }
            std::uint8_t* to = image_.scanLine(y);
            for (std::size_t i = first_; i < width_; i += step_)
                to[i] = static_cast<std::uint8_t>(std::clamp(std::lround(sums[i]), 0L, 255L));
        }
    }

private:
    void snapshot() {
        for (int y = 0; y < height_; ++y)
            std::copy_n(image_.constScanLine(y), width_, copy_.data() + static_cast<std::size_t>(y) * width_);
    }

    // Row y of the picture before this pass; past the edges the edge row, or none.
    const std::uint8_t* rowAt(int y) const {
        if (y < 0 || y >= height_) {
            if (edge_ == BlurEdge::transparent) return nullptr;
            y = std::clamp(y, 0, height_ - 1);
        }
        return copy_.data() + static_cast<std::size_t>(y) * width_;
    }

    QImage& image_;
    BlurEdge edge_;
    std::size_t width_;
    int height_;
    std::size_t first_;
    std::size_t step_;
    std::vector<std::uint8_t> copy_;
};

}  // namespace

void gaussianBlur(QImage& image, double sigma, BlurEdge edge, BlurChannels channels) {
    if (image.isNull() || !(sigma > 0.3)) return;
    if (image.format() != QImage::Format_ARGB32_Premultiplied) image.convertTo(QImage::Format_ARGB32_Premultiplied);
    // Past this the picture is one flat colour anyway; the cap keeps the passes' reach bounded.
    sigma = std::min(sigma, static_cast<double>(std::max(image.width(), image.height())));

    if (sigma >= kShrinkSigma) {
        int f = 1;
        while (f * 2 <= sigma / 4) f *= 2;
        if (f >= 2 && image.width() >= 2 * f && image.height() >= 2 * f) {
            QImage small = channels == BlurChannels::alphaOnly ? shrunkBy<true>(image, f) : shrunkBy<false>(image, f);
            // The block means and the bilinear way back each blur a little themselves
            // (variances (f² − 1) / 12 and f² / 6); the small blur leaves that much out.
            const double variance = sigma * sigma - (f * f - 1) / 12.0 - f * f / 6.0;
            gaussianBlur(small, std::sqrt(std::max(variance, 1.0)) / f, edge, channels);
            resampleBilinear(small, {0, 1.0 / f}, {0, 1.0 / f},
                             {&image, image.rect(), ResampleBlend::replaceOverUnder, nullptr, nullptr, {}, 255});
            return;
        }
    }

    const int w = image.width();
    const int h = image.height();
    auto* pixels = reinterpret_cast<std::uint32_t*>(image.bits());
    const std::ptrdiff_t stride = image.bytesPerLine() / 4;

    std::vector<int> shifts{24};
    if (channels == BlurChannels::all) shifts = {0, 8, 16, 24};

    std::vector<std::uint32_t> prefix;
    std::vector<std::uint8_t> values;
    RowBlur vertical(image, edge, channels);

    if (sigma >= kBoxSigma) {
        const auto passes = boxes(sigma);
        for (int y = 0; y < h; ++y) {
            const Line line{pixels + y * stride, w};
            for (int shift : shifts)
                for (const auto& [lo, hi] : passes) boxPass(line, shift, lo, hi, edge, prefix, values);
        }
        for (const auto& [lo, hi] : passes) vertical.box(lo, hi);
        return;
    }

    const int radius = static_cast<int>(std::ceil(3 * sigma));
    std::vector<double> kernel(static_cast<std::size_t>(2 * radius + 1));
    double total = 0;
    for (int k = -radius; k <= radius; ++k) {
        kernel[static_cast<std::size_t>(k + radius)] = std::exp(-(k * k) / (2 * sigma * sigma));
        total += kernel[static_cast<std::size_t>(k + radius)];
    }
    for (double& weight : kernel) weight /= total;
    for (int y = 0; y < h; ++y) {
        const Line line{pixels + y * stride, w};
        for (int shift : shifts) kernelPass(line, shift, kernel, edge, values);
    }
    vertical.kernel(kernel);
}

}  // namespace lumivid

#pragma once

#include <vector>

#include <QImage>
#include <QPointF>

namespace lumivid {

// A picture with its halved copies, each shrunk with area filtering. A sprite drawn at a
// fraction of its size is taken from the copy that leaves a drawing scale between 0.5 and 1,
// so the small pointer stays crisp instead of aliasing under plain bilinear sampling.
class MipChain {
public:
    MipChain() = default;
    explicit MipChain(QImage full);

    const QImage& full() const { return levels_.front(); }

    struct Pick {
        const QImage* image = nullptr;
        double scale = 1;  // drawing scale that remains for this copy
    };
    // The copy to draw at `scale` times the full size.
    Pick pick(double scale) const;

private:
    std::vector<QImage> levels_;
};

// The pointer and click-ripple pictures, drawn once per process and shared read-only by every
// renderer and thread.
struct Sprites {
    // 120 × 160 white-outlined dark arrow with a soft shadow.
    static const MipChain& cursor();
    // 256 × 256 violet disc with a strong violet rim and a thin white inner ring.
    static const MipChain& ripple();

    // The arrow's tip in the pointer picture (origin top-left).
    static constexpr QPointF cursorTip{18, 14};
    // The pointer's reference height: the drawn pointer size is the height of this box.
    static constexpr double cursorReferenceHeight = 132;
};

}  // namespace lumivid

/*
 * Builds counting movies with ffmpeg and reads a frame's index back from its decoded grey.
 */
#include "media_fixtures.h"

#include <cmath>

#include "support/media_tools.h"

namespace lumivid::test {

bool makeCountingMovie(const std::filesystem::path& path, int frames, int fps, int gop,
                       const std::vector<std::string>& extraArgs) {
    // geq sets frame N's luma to 16 + 6 x N with neutral chroma. extraArgs come before the output
    // path, so ffmpeg applies them to that output.
    const std::string source = "color=c=black:s=64x48:r=" + std::to_string(fps) + ",format=yuv420p,geq=lum='16+" +
                               std::to_string(kCountingStep) + "*N':cb=128:cr=128";
    std::vector<std::string> args{
        "-f",      "lavfi",    "-i",   source, "-frames:v", std::to_string(frames), "-c:v", "libx264",
        "-preset", "veryfast", "-crf", "12",   "-g",        std::to_string(gop),    "-bf",  "2"};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    args.push_back(path.string());
    return runFfmpeg(args);
}

int countingIndexOf(const QImage& image) {
    const QRgb centre = image.pixel(image.width() / 2, image.height() / 2);
    // For example, frame 5 has luma 46 and decodes to a grey of about 35 (30 x 255/219). Then 35 x
    // 219/255 = 30.06, and 30.06 / 6 rounds to 5.
    const double luma = qGreen(centre) * 219.0 / 255.0;  // back to limited-range steps
    return static_cast<int>(std::lround(luma / kCountingStep));
}

QRgb countingGrey(int n) {
    const int step = n % kCountingCycle;
    // For example, frame 40 wraps to step 4, and 24 x 255/219 = 27.9, which rounds to 28.
    const int level = static_cast<int>(std::lround(kCountingStep * step * 255.0 / 219.0));
    return qRgb(level, level, level);
}

}  // namespace lumivid::test

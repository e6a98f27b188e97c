/*
 * Builds the Render sheet's display strings: the reel summary, button label and preset notes, then
 * the running and finished figures. Progress is clamped or checked for NaN before it is shown, and
 * time left comes from a straight line through elapsed time.
 */
#include "app/render_sheet/render_texts.h"

#include <algorithm>
#include <cmath>

#include <QLocale>

#include "core/model/time_format.h"

namespace lumivid {

namespace {

// Separator between summary parts: a middle dot with a space on each side.
const QString kDot = QStringLiteral(" \u00B7 ");

QString pixelSize(QSize size) { return QStringLiteral("%1\u00D7%2").arg(size.width()).arg(size.height()); }

QString canvasLabel(AspectRatio aspect) {
    return QString::fromUtf8(valueText(aspect).data(), valueText(aspect).size());
}

// Products like 0.29 × 100 come out a hair under the whole number they stand for.
constexpr double kRoundingSlack = 1e-9;
// Too little done, or too early, for a straight line through the progress to mean anything.
constexpr double kLeastProgressToEstimate = 0.04;
constexpr double kLeastSecondsToEstimate = 1.5;
// An estimate under two seconds reads "Almost done" rather than a countdown.
constexpr double kFewestSecondsShown = 2.0;

}  // namespace

QString RenderTexts::summary(double outputSeconds, QSize size, int fps) {
    return QString::fromStdString(timecode(outputSeconds)) + kDot + pixelSize(size) + kDot +
           QStringLiteral("%1 fps").arg(fps);
}

QString RenderTexts::renderButton(RenderPreset preset) {
    return preset == RenderPreset::gif ? QStringLiteral("Render GIF") : QStringLiteral("Render MP4");
}

QString RenderTexts::gifNote(int gifFPS) {
    return QStringLiteral("GIFs play at %1 fps without sound — right for READMEs and chat.").arg(gifFPS);
}

QString RenderTexts::canvasNote(AspectRatio presetCanvas, AspectRatio reelCanvas) {
    return QStringLiteral("Renders on a %1 canvas in your current Look. Your project stays %2.")
        .arg(canvasLabel(presetCanvas), canvasLabel(reelCanvas));
}

QString RenderTexts::verticalNote(AspectRatio reelCanvas) {
    return QStringLiteral(
               "Fills a 1080\u00D71920 frame with a window of your recording that follows the pointer and zooms — "
               "your project stays %1.")
        .arg(canvasLabel(reelCanvas));
}

// Both numbers are zero-padded to four digits, and the total never shows less than the index:
// frame 130 of 120 reads FRAME 0130 / 0130.
QString RenderTexts::frameCounter(int index, int total) {
    return QStringLiteral("FRAME %1 / %2")
        .arg(index, 4, 10, QLatin1Char('0'))
        .arg(std::max(index, total), 4, 10, QLatin1Char('0'));
}

QString RenderTexts::percent(double progress) {
    const double shown = std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : 0.0;
    // NaN or infinity shows 0%. The slack keeps 0.29 from reading 28%: 0.29 × 100 is 28.999…,
    // which truncates to 28 without it.
    return QStringLiteral("%1%").arg(static_cast<int>(shown * 100.0 + kRoundingSlack));
}

QString RenderTexts::timeLeft(double progress, double elapsedSeconds) {
    // The negated comparisons send a NaN progress or elapsed time to "Estimating…" as well.
    if (!(progress > kLeastProgressToEstimate) || !(elapsedSeconds > kLeastSecondsToEstimate)) {
        return QStringLiteral("Estimating…");
    }
    // Total time is elapsed / progress: 10 s at 0.25 gives 40 s in all, so 30 s left.
    const double left = elapsedSeconds / progress - elapsedSeconds;
    if (!(left >= kFewestSecondsShown)) return QStringLiteral("Almost done");
    // Rounds up, and the slack keeps 30.0000000001 at 30 rather than 31.
    return QString::fromStdString(formatTime(std::ceil(left - kRoundingSlack))) + QStringLiteral(" left");
}

// A negative byte count shows as zero.
QString RenderTexts::fileSummary(qint64 bytes, double outputSeconds, QSize size) {
    // Decimal units, as file managers count a file's size.
    const QString shownBytes =
        QLocale::system().formattedDataSize(std::max<qint64>(bytes, 0), 1, QLocale::DataSizeSIFormat);
    return shownBytes + kDot + QString::fromStdString(timecode(outputSeconds)) + kDot + pixelSize(size);
}

}  // namespace lumivid

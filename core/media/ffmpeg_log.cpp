#include "core/media/ffmpeg_log.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <mutex>
#include <string>
#include <string_view>

#include <QString>

#include "core/common/log.h"

extern "C" {
#include <libavutil/log.h>
}

namespace lumivid {

namespace {

// FFmpeg hands a line over in pieces (several calls before the newline, from codec threads
// too), so each thread assembles its own line and sends it whole.
struct PendingLine {
    std::string text;
    int level = AV_LOG_QUIET;  // the most severe level among the pieces
    int printPrefix = 1;       // av_log_format_line2's own state: a new line starts with "[codec @ …]"
};

thread_local PendingLine pending;
// How many FfmpegMissingParametersHush live on this thread.
thread_local int missingParametersHushes = 0;
constexpr std::string_view kMissingParameters = "Could not find codec parameters";

bool wanted(int level) {
    const QLoggingCategory& category = lcMedia();
    if (level <= AV_LOG_ERROR) return category.isCriticalEnabled();
    if (level <= AV_LOG_WARNING) return category.isWarningEnabled();
    if (level <= AV_LOG_INFO) return category.isInfoEnabled();
    return category.isDebugEnabled();
}

void send(int level, std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (text.empty()) return;
    const QString line = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    if (level <= AV_LOG_ERROR) {
        qCCritical(lcMedia).noquote() << line;
    } else if (level <= AV_LOG_WARNING) {
        qCWarning(lcMedia).noquote() << line;
    } else if (level <= AV_LOG_INFO) {
        qCInfo(lcMedia).noquote() << line;
    } else {
        qCDebug(lcMedia).noquote() << line;
    }
}

void ffmpegLogLine(void* context, int level, const char* format, va_list arguments) {
    // Trace is per-packet detail no log wants; the rest only when its level shows.
    if (level > AV_LOG_DEBUG || !wanted(level)) return;
    // Longer lines are cut: FFmpeg's own default printer has the same limit.
    std::array<char, 1024> piece{};
    const int length = av_log_format_line2(context, level, format, arguments, piece.data(),
                                           static_cast<int>(piece.size()), &pending.printPrefix);
    if (length < 0) return;
    pending.text.append(piece.data(), std::min<std::size_t>(static_cast<std::size_t>(length), piece.size() - 1));
    pending.level = pending.level == AV_LOG_QUIET ? level : std::min(pending.level, level);
    if (pending.text.empty() || pending.text.back() != '\n') return;
    // The complaint is two lines, the second ("Consider increasing ...") in the same call.
    const bool hushed = missingParametersHushes > 0 && pending.text.find(kMissingParameters) != std::string::npos;
    if (!hushed) send(pending.level, std::move(pending.text));
    pending = PendingLine{{}, AV_LOG_QUIET, pending.printPrefix};
}

}  // namespace

void installFfmpegLogging() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Every line reaches the callback whatever FFmpeg's level; a few parts of FFmpeg look
        // at the level to skip gathering debug detail, so it follows the category.
        av_log_set_level(lcMedia().isDebugEnabled() ? AV_LOG_DEBUG : AV_LOG_INFO);
        av_log_set_callback(ffmpegLogLine);
    });
}

FfmpegMissingParametersHush::FfmpegMissingParametersHush() { ++missingParametersHushes; }
FfmpegMissingParametersHush::~FfmpegMissingParametersHush() { --missingParametersHushes; }

}  // namespace lumivid

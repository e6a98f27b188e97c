#include "core/media/ffmpeg_support.h"

#include <array>
#include <cstdlib>
#include <mutex>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/log.h>
}

namespace lumivid {

void quietFfmpegLogging() {
    static std::once_flag once;
    std::call_once(once, [] {
        const char* wanted = std::getenv("LUMIVID_FFMPEG_LOG");
        const bool verbose = wanted != nullptr && *wanted != '\0' && *wanted != '0';
        av_log_set_level(verbose ? AV_LOG_INFO : AV_LOG_QUIET);
    });
}

std::string ffmpegErrorText(int averror) {
    std::array<char, AV_ERROR_MAX_STRING_SIZE> text{};
    if (av_strerror(averror, text.data(), text.size()) < 0) {
        return "error " + std::to_string(averror);
    }
    return std::string(text.data());
}

Error mediaError(int averror, const std::string& what) {
    return Error{kMediaErrorDomain, averror, what + ": " + ffmpegErrorText(averror)};
}

Result<InputFormatPtr> openMovieInput(const std::filesystem::path& path) {
    quietFfmpegLogging();
    const std::string name = path.filename().string();
    AVFormatContext* raw = nullptr;
    const int opened = avformat_open_input(&raw, path.string().c_str(), nullptr, nullptr);
    if (opened < 0) {
        // avformat_open_input frees the context itself on failure.
        return mediaError(opened, "The movie \"" + name + "\" could not be opened");
    }
    InputFormatPtr input(raw);
    const int found = avformat_find_stream_info(input.get(), nullptr);
    if (found < 0) {
        return mediaError(found, "The movie \"" + name + "\" could not be read");
    }
    if (input->nb_streams == 0) {
        return Error{kMediaErrorDomain, AVERROR_INVALIDDATA,
                     "The file \"" + name + "\" holds no video or sound"};
    }
    return input;
}

}  // namespace lumivid

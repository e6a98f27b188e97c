/*
 * Turns the headless render's environment variables into a RenderRequest. The parse helpers read
 * numbers and shape words leniently and map unusable text to defaults, and read() calls them once
 * per variable. The request then names the output file and its format, checks the folder and
 * output before any rendering, and applies the fixed presentation style to a copy of the reel's
 * settings.
 */
#include "app/hooks/render_request.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <system_error>
#include <utility>

#include <QString>

#include "core/render/presets.h"

namespace lumivid {

namespace {

namespace fs = std::filesystem;

bool startsWithSign(std::string_view text) { return !text.empty() && (text[0] == '+' || text[0] == '-'); }

}  // namespace

// Out-of-range text saturates. "-2147483649" gives a magnitude of 2147483649, which is at least
// INT_MAX + 1, so the result is INT_MIN; twenty nines overflow the 64-bit reader and give INT_MAX.
std::optional<int> parseWholeNumber(std::string_view text) {
    bool negative = false;
    if (startsWithSign(text)) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    // Requires a digit right after the optional sign, so "", "-" and "+-5" are refused before
    // from_chars sees them.
    if (text.empty() || text[0] < '0' || text[0] > '9') return std::nullopt;
    std::uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    // Trailing text such as "12a" or "3 " is refused. An overflowing number still consumes all its
    // digits, so it passes this test and saturates below.
    if (end != text.data() + text.size()) return std::nullopt;
    if (error == std::errc::result_out_of_range) return negative ? INT_MIN : INT_MAX;
    if (error != std::errc()) return std::nullopt;
    if (negative) {
        return magnitude >= static_cast<std::uint64_t>(INT_MAX) + 1 ? INT_MIN : -static_cast<int>(magnitude);
    }
    return magnitude >= static_cast<std::uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(magnitude);
}

std::optional<double> parseDecimal(std::string_view text) {
    bool negative = false;
    if (startsWithSign(text)) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    // from_chars takes no sign of its own here, and a second one is no number.
    if (text.empty() || startsWithSign(text)) return std::nullopt;
    auto format = std::chars_format::general;
    // from_chars in hex format takes no "0x" prefix, so it is cut off here: "0x1p4" is read as
    // "1p4", which is 16. A bare "0x" is too short for this branch and fails the end test as
    // general text.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        format = std::chars_format::hex;
        text.remove_prefix(2);
        if (startsWithSign(text)) return std::nullopt;
    }
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, format);
    if (end != text.data() + text.size()) return std::nullopt;
    if (error == std::errc::result_out_of_range) {
        // Too large reads as infinite, too small as zero; both are then refused as zoom levels.
        value = std::fabs(value) > 1 ? HUGE_VAL : 0.0;
    } else if (error != std::errc()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

// Unknown or missing words give the wide, fit default, for example "Wide" or "16:9". "SQUARE"
// matches after lower-casing.
CanvasShape canvasShapeFromWord(const std::optional<std::string>& word) {
    if (!word) return {};
    const QString lower = QString::fromStdString(*word).toLower();
    if (lower == QLatin1String("square") || lower == QLatin1String("1:1")) {
        return {AspectRatio::square, FillMode::fill};
    }
    if (lower == QLatin1String("vertical") || lower == QLatin1String("tall") || lower == QLatin1String("9:16")) {
        return {AspectRatio::tall, FillMode::fill};
    }
    return {};
}

// For example, "2" gives 2, "0.5" and "nan" give 1.6, and "9" gives 3.5.
double zoomLevelFromText(const std::optional<std::string>& text) {
    if (!text) return RenderRequest::kDefaultZoomLevel;
    const auto level = parseDecimal(*text);
    // A level below 1 would zoom out of the recording, and one that is not finite breaks the
    // camera's arithmetic: both are typing slips, not wishes.
    if (!level || !std::isfinite(*level) || *level < 1.0) return RenderRequest::kDefaultZoomLevel;
    // The level is saved into the reel; the editor must be able to show and change it again.
    return std::min(*level, RenderRequest::kMostZoomLevel);
}

int gradientIndexFromText(const std::optional<std::string>& text) {
    // Absent or unparsable text gives 0, and a negative number clamps to 0, so "-3" and "abc" both
    // pick the first gradient.
    const int index = text ? parseWholeNumber(*text).value_or(0) : 0;
    // The renderer would clamp it anyway; the reel stores the gradient that is drawn.
    const int last = static_cast<int>(Presets::gradients().size()) - 1;
    return std::clamp(index, 0, last);
}

RenderRequest RenderRequest::read(std::string folder, const EnvironmentLookup& environment) {
    RenderRequest request;
    request.folder = std::move(folder);
    // Kept even when empty, so checkOutput() can refuse an empty text instead of quietly using the
    // default file.
    request.output = environment("LUMIVID_RENDER_OUT");
    request.gradientIndex = gradientIndexFromText(environment("LUMIVID_RENDER_GRADIENT"));
    const CanvasShape shape = canvasShapeFromWord(environment("LUMIVID_RENDER_ASPECT"));
    request.aspect = shape.aspect;
    request.fill = shape.fill;
    request.zoomLevel = zoomLevelFromText(environment("LUMIVID_RENDER_ZOOM"));
    return request;
}

fs::path RenderRequest::outputPath() const {
    if (output) return fs::path(*output);
    return fs::path(folder) / "rendered.mp4";
}

ExportFormat RenderRequest::format() const {
    // Only ASCII letters are lowered, which is enough for the extension test. "Clip.GIF" gives
    // gif, while "clip.gif.mp4" or a name with no extension gives mp4.
    std::string extension = outputPath().extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    return extension == ".gif" ? ExportFormat::gif : ExportFormat::mp4;
}

ProjectSettings RenderRequest::presentation(ProjectSettings reel, std::vector<ZoomSegment> zooms) const {
    // The style values are fixed and overwrite whatever the reel had. The reel arrives by value,
    // so the caller's settings are untouched and its trims, cuts and speeds pass through.
    reel.background = BackgroundKind::gradient;
    reel.gradientIndex = gradientIndex;
    reel.padding = 0.06;
    reel.cornerRadius = 16.0;
    reel.shadow = 0.7;
    reel.aspect = aspect;
    reel.showCursor = true;
    reel.cursorSize = 1.25;
    reel.clickRipple = true;
    reel.zooms = std::move(zooms);
    reel.showCamera = false;
    return reel;
}

Status RenderRequest::checkFolder() const {
    if (folder.empty()) {
        return Error{ErrorDomain::lumivid, "LUMIVID_RENDER is empty; set it to the folder of the reel to render."};
    }
    return success();
}

Status RenderRequest::checkOutput() const {
    if (output && output->empty()) {
        return Error{ErrorDomain::lumivid, "LUMIVID_RENDER_OUT is empty; set it to the path of the MP4 file to write."};
    }
    // The name tests catch "renders/" (an empty filename) and "a/..". symlink_status describes a
    // link itself, while status follows it, so a link to a folder is also refused. A failed lookup
    // counts as nothing there.
    const fs::path path = outputPath();
    const fs::path name = path.filename();
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    if (name.empty() || name == "." || name == ".." || fs::is_directory(status) ||
        fs::is_directory(fs::status(path, error))) {
        return Error{ErrorDomain::lumivid, "The output " + path.string() + " names a folder, not a file."};
    }
    // Anything present that is not a regular file, such as a link to a file or a device, is
    // refused. An existing regular file passes.
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        return Error{ErrorDomain::lumivid,
                     "The output " + path.string() + " is not a regular file; it is left as it is."};
    }
    return success();
}

}  // namespace lumivid

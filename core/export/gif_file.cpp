#include "core/export/gif_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include <gif_lib.h>

#include "core/export/exporter.h"

namespace lumivid {

namespace {

struct ColorMapDeleter {
    void operator()(ColorMapObject* map) const noexcept { GifFreeMapObject(map); }
};
using ColorMapPtr = std::unique_ptr<ColorMapObject, ColorMapDeleter>;

// The application extension that makes browsers and viewers loop: "NETSCAPE2.0", then
// sub-block 1 with a repeat count of 0, which means forever.
constexpr char kLoopApplication[] = "NETSCAPE2.0";
constexpr unsigned char kLoopForever[] = {1, 0, 0};
constexpr int kColourResolution = 8;

// GIF colour tables hold a power of two of entries, at least two.
int tableSizeFor(std::size_t colours) {
    int size = 2;
    while (static_cast<std::size_t>(size) < colours && size < 256) size *= 2;
    return size;
}

// giflib's own words for its last failure on `file`.
std::string gifCause(const GifFileType* file) {
    const char* text = file != nullptr ? GifErrorString(file->Error) : nullptr;
    return text != nullptr ? text : "giflib failed";
}

}  // namespace

void GifFile::Closer::operator()(GifFileType* file) const noexcept {
    // Closing also frees; an unfinished file is removed by whoever made it.
    int ignored = 0;
    EGifCloseFile(file, &ignored);
}

Result<GifFile> GifFile::create(const std::filesystem::path& path, QSize canvas) {
    const Error failed = Exporter::Failure::make(Exporter::Failure::kCouldNotCreateGif);
    if (canvas.isEmpty()) return failed;
    // Opened here rather than by giflib, which would make the file readable by its owner
    // alone; like any other saved file it gets the usual permissions (the umask decides).
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (descriptor < 0) return Error(failed).because(path.string() + ": " + std::strerror(errno));
    int error = 0;
    // giflib owns the descriptor once it gives a file; until then it is ours to close.
    std::unique_ptr<GifFileType, Closer> file(EGifOpenFileHandle(descriptor, &error));
    if (!file) {
        ::close(descriptor);
        const char* text = GifErrorString(error);
        return Error(failed).because(text != nullptr ? text : "giflib failed");
    }
    EGifSetGifVersion(file.get(), true);
    if (EGifPutScreenDesc(file.get(), canvas.width(), canvas.height(), kColourResolution, 0, nullptr) == GIF_ERROR) {
        return Error(failed).because(gifCause(file.get()));
    }
    const bool looped = EGifPutExtensionLeader(file.get(), APPLICATION_EXT_FUNC_CODE) != GIF_ERROR &&
                        EGifPutExtensionBlock(file.get(), static_cast<int>(std::strlen(kLoopApplication)),
                                              kLoopApplication) != GIF_ERROR &&
                        EGifPutExtensionBlock(file.get(), sizeof kLoopForever, kLoopForever) != GIF_ERROR &&
                        EGifPutExtensionTrailer(file.get()) != GIF_ERROR;
    if (!looped) return Error(failed).because(gifCause(file.get()));
    return GifFile(std::move(file), canvas);
}

GifFile::GifFile(std::unique_ptr<GifFileType, Closer> file, QSize canvas) : file_(std::move(file)), canvas_(canvas) {}
GifFile::GifFile(GifFile&&) noexcept = default;
GifFile& GifFile::operator=(GifFile&&) noexcept = default;
GifFile::~GifFile() = default;

Status GifFile::addFrame(const IndexedPicture& picture, QRect area, std::optional<int> keepIndex,
                         int delayCentiseconds) {
    const Error failed = Exporter::Failure::make(Exporter::Failure::kCouldNotFinishGif);
    const QRect canvas(QPoint(0, 0), canvas_);
    if (!file_ || picture.width != canvas_.width() || picture.height != canvas_.height() || picture.palette.empty() ||
        area.isEmpty() || !canvas.contains(area)) {
        return failed;
    }
    GraphicsControlBlock control{};
    // Each frame stays on screen under the next one, which draws only what changed.
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = std::clamp(delayCentiseconds, 0, 65535);
    control.TransparentColor = keepIndex.value_or(NO_TRANSPARENT_COLOR);
    GifByteType extension[4] = {};
    const auto length = EGifGCBToExtension(&control, extension);
    if (EGifPutExtension(file_.get(), GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) == GIF_ERROR) {
        return Error(failed).because(gifCause(file_.get()));
    }

    const std::size_t entries =
        std::max(picture.palette.size(), keepIndex ? static_cast<std::size_t>(*keepIndex) + 1 : 0);
    std::vector<GifColorType> colours(static_cast<std::size_t>(tableSizeFor(entries)), GifColorType{0, 0, 0});
    for (std::size_t i = 0; i < picture.palette.size() && i < colours.size(); ++i) {
        colours[i] = GifColorType{picture.palette[i][0], picture.palette[i][1], picture.palette[i][2]};
    }
    // giflib keeps its own copy of the frame's colour map.
    ColorMapPtr map(GifMakeMapObject(static_cast<int>(colours.size()), colours.data()));
    if (!map) return failed;
    if (EGifPutImageDesc(file_.get(), area.left(), area.top(), area.width(), area.height(), false, map.get()) ==
        GIF_ERROR) {
        return Error(failed).because(gifCause(file_.get()));
    }
    auto* pixels = const_cast<GifPixelType*>(picture.pixels.data());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        GifPixelType* row = pixels + static_cast<std::ptrdiff_t>(y) * picture.width + area.left();
        if (EGifPutLine(file_.get(), row, area.width()) == GIF_ERROR)
            return Error(failed).because(gifCause(file_.get()));
    }
    ++frames_;
    return success();
}

Status GifFile::finish() {
    if (!file_) return Exporter::Failure::make(Exporter::Failure::kCouldNotFinishGif);
    int error = 0;
    const int closed = EGifCloseFile(file_.release(), &error);
    if (closed == GIF_ERROR) {
        const char* text = GifErrorString(error);
        return Exporter::Failure::make(Exporter::Failure::kCouldNotFinishGif)
            .because(text != nullptr ? text : "giflib failed");
    }
    return success();
}

}  // namespace lumivid

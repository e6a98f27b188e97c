#include "core/export/write_failure.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>

extern "C" {
#include <libavutil/error.h>
}

#include "core/export/exporter.h"
#include "support/temp_dir.h"

namespace lumivid {
namespace {

// A render's failures to write, as the engine reports them (naming the hidden file it was
// writing into), told in the words of the place that runs the render: the folder and the file
// by their names, the cause, and what to do instead. Other failures stay as they are.
TEST(WriteFailure, SaysWhatWentWrongWhereInTheCallersWords) {
    test::TempDir dir;
    const std::string hidden = ".lumivid-9575-3e182073.partial.mp4";
    const WriteFailure::Wording headless{"the folder “" + dir.path().string() + "”", "“movie.mp4”",
                                         "set LUMIVID_RENDER_OUT to a file in another folder."};
    const WriteFailure::Wording sheet{"the export folder “~/Exports”", "", "choose another folder with Change…"};
    const auto roomy = [](const std::filesystem::path&) { return std::optional<std::uintmax_t>(1ull << 30); };
    const auto full = [](const std::filesystem::path&) { return std::optional<std::uintmax_t>(4096); };
    const struct {
        const char* name;
        Error failure;
        WriteFailure::FreeBytes freeBytes;
        WriteFailure::Wording wording;
        std::optional<std::filesystem::path> folder;  // none: the test's folder
        std::string said;                             // the whole message
    } cases[] = {
        {"the encoder finds the disk full",
         Error::fromLibrary(ErrorDomain::ffmpeg, AVERROR(ENOSPC), "Could not start writing \"" + hidden + "\"",
                            "No space left on device"),
         roomy, headless, std::nullopt,
         "The disk that holds the folder “" + dir.path().string() +
             "” is full, so Lumivid can’t write “movie.mp4” there. Free some space, or set LUMIVID_RENDER_OUT to a "
             "file in another folder."},
        {"the sheet's words for it",
         Error::fromLibrary(ErrorDomain::ffmpeg, AVERROR(ENOSPC), "Could not start writing \"" + hidden + "\"",
                            "No space left on device"),
         roomy, sheet, std::nullopt,
         "The disk that holds the export folder “~/Exports” is full. Free some space, or choose another folder with "
         "Change…"},
        {"a write that failed on a disk left with no room", Exporter::Failure::make(Exporter::Failure::kWritingFailed),
         full, headless, std::nullopt,
         "The disk that holds the folder “" + dir.path().string() +
             "” is full, so Lumivid can’t write “movie.mp4” there. Free some space, or set LUMIVID_RENDER_OUT to a "
             "file in another folder."},
        {"a read-only folder",
         Error::fromLibrary(ErrorDomain::fileSystem, EROFS, "Cannot create " + hidden, "Read-only file system"), roomy,
         headless, std::nullopt,
         "Lumivid can’t write “movie.mp4” into the folder “" + dir.path().string() +
             "”. Set LUMIVID_RENDER_OUT to a file in another folder."},
        {"a name too long",
         Error::fromLibrary(ErrorDomain::fileSystem, ENAMETOOLONG, "Cannot create " + hidden, "File name too long"),
         roomy, headless, std::nullopt,
         "Lumivid can’t write “movie.mp4” into the folder “" + dir.path().string() +
             "”: file name too long. Check the folder and try again."},
        {"the folder gone", Exporter::Failure::make(Exporter::Failure::kWritingFailed), roomy, sheet, dir / "gone",
         "The export folder “~/Exports” is gone — it was moved or deleted during the render. Choose another folder "
         "with Change…"},
        {"no write failure", Exporter::Failure::make(Exporter::Failure::kNothingLeft), full, headless, std::nullopt,
         std::string(Exporter::Failure::kNothingLeft)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Error told = WriteFailure::explain(c.failure, c.folder.value_or(dir.path()), c.freeBytes, c.wording);
        EXPECT_EQ(told.message, c.said);
        EXPECT_EQ(told.message.find(hidden), std::string::npos);
        // The engine's own words stay underneath, for the log.
        EXPECT_NE(told.describe().find(c.failure.message), std::string::npos) << told.describe();
    }
}

}  // namespace
}  // namespace lumivid

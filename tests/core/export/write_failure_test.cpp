#include "core/export/write_failure.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/error.h>
}

#include "core/export/exporter.h"
#include "support/temp_dir.h"

namespace lumivid {
namespace {

namespace fs = std::filesystem;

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
        // /proc takes no file, whoever asks.
        {"a folder that takes no file",
         Error::fromLibrary(ErrorDomain::fileSystem, EROFS, "Cannot create " + hidden, "Read-only file system"), roomy,
         headless, fs::path("/proc"),
         "Lumivid can’t write “movie.mp4” into the folder “" + dir.path().string() +
             "”. Set LUMIVID_RENDER_OUT to a file in another folder."},
        {"a name too long",
         Error::fromLibrary(ErrorDomain::fileSystem, ENAMETOOLONG, "Cannot create " + hidden, "File name too long"),
         roomy, headless, std::nullopt, "“movie.mp4” could not be written: file name too long."},
        {"a file grown past the file system's limit",
         Error::fromLibrary(ErrorDomain::ffmpeg, AVERROR(EFBIG), "Could not complete \"" + hidden + "\"",
                            "File too large"),
         roomy, headless, std::nullopt,
         "Lumivid can’t write “movie.mp4” into the folder “" + dir.path().string() +
             "”: file too large. Check the folder and try again."},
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

// Whether the folder is blamed is decided by the folder, as it is when the render fails: a folder
// that takes a file is never said to be one Lumivid can't write into, whatever code the failure
// carries (FFmpeg's reading of the recording or its sound gives EPERM, EACCES or EIO as a write
// refused would). A folder that is the problem is said so, for every failure that may have been
// a write. In the command line's words and in the Render sheet's.
TEST(WriteFailure, TheFolderIsBlamedOnlyWhenItIsTheProblem) {
    test::TempDir dir;
    const auto headlessFor = [](const fs::path& folder) {
        return WriteFailure::Wording{"the folder “" + folder.string() + "”", "“movie.mp4”",
                                     "set LUMIVID_RENDER_OUT to a file in another folder."};
    };
    const auto sheetFor = [](const fs::path& folder) {
        return WriteFailure::Wording{"the export folder “" + folder.string() + "”", "",
                                     "choose another folder with Change…"};
    };
    const auto roomy = [](const fs::path&) { return std::optional<std::uintmax_t>(1ull << 30); };
    const auto full = [](const fs::path&) { return std::optional<std::uintmax_t>(4096); };
    const std::vector<Error> notTheFolders = {
        Error::fromLibrary(ErrorDomain::ffmpeg, AVERROR(EPERM), "The sound of “raw.mov” could not be read",
                           "Operation not permitted"),
        Error::fromLibrary(ErrorDomain::ffmpeg, AVERROR(EACCES), "The movie “raw.mov” could not be opened",
                           "Permission denied"),
        Error::fromLibrary(ErrorDomain::ffmpeg, AVERROR(EIO), "Reading “raw.mov” failed", "Input/output error"),
    };
    enum class Folder { takesFiles, takesNoFile, onAFullDisk, gone };
    const struct {
        const char* what;
        Folder folder;
        const char* says;  // in the command line's words; none: the failure's own words
        const char* sheetSays;
    } cases[] = {
        {"a folder that takes files", Folder::takesFiles, nullptr, nullptr},
        {"a folder that takes no file", Folder::takesNoFile, "Lumivid can’t write “movie.mp4” into the folder “",
         "Lumivid can’t write into the export folder “"},
        {"a folder on a full disk", Folder::onAFullDisk, "The disk that holds the folder “",
         "The disk that holds the export folder “"},
        {"a folder gone", Folder::gone, "The folder “", "The export folder “"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = c.folder == Folder::takesNoFile ? fs::path("/proc")
                                : c.folder == Folder::gone      ? dir / "gone"
                                                                : dir.path();
        const WriteFailure::FreeBytes freeBytes = c.folder == Folder::onAFullDisk ? WriteFailure::FreeBytes(full)
                                                                                   : WriteFailure::FreeBytes(roomy);
        for (const Error& failure : notTheFolders) {
            SCOPED_TRACE(failure.message);
            const Error told = WriteFailure::explain(failure, folder, freeBytes, headlessFor(folder));
            const Error sheet = WriteFailure::explain(failure, folder, freeBytes, sheetFor(folder));
            if (c.says == nullptr) {
                EXPECT_EQ(told.message, failure.message);
                EXPECT_EQ(sheet.message, failure.message);
                EXPECT_EQ(told.message.find("can’t write"), std::string::npos);
                continue;
            }
            EXPECT_TRUE(told.message.starts_with(c.says)) << told.message;
            EXPECT_TRUE(sheet.message.starts_with(c.sheetSays)) << sheet.message;
            EXPECT_NE(told.message.find(folder.string()), std::string::npos) << told.message;
            EXPECT_NE(told.describe().find(failure.message), std::string::npos) << "the cause stays for the log";
        }
    }
    // The probe leaves nothing in the folder it looked at.
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

}  // namespace
}  // namespace lumivid

#include "core/export/gif_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "core/export/exporter.h"
#include "support/file_size_limit.h"
#include "support/temp_dir.h"

namespace lumivid {
namespace {

namespace fs = std::filesystem;

const char* const kCouldNotCreate = "Couldn\u2019t create the GIF file.";
const char* const kCouldNotFinish = "Couldn\u2019t finish the GIF.";

// One frame of `size` in a single colour.
IndexedPicture plainPicture(QSize size) {
    IndexedPicture picture;
    picture.width = size.width();
    picture.height = size.height();
    picture.pixels.assign(static_cast<std::size_t>(size.width() * size.height()), 0);
    picture.palette = {{200, 40, 10}};
    return picture;
}

struct FailureCase {
    const char* name;
    std::function<fs::path(const fs::path& dir)> target;
    QSize canvas;
    QSize frame;           // of the one frame added
    std::size_t fileSize;  // how large the process may make a file; 0: no limit
    const char* message;   // the user's words for what went wrong
};

// Each way a GIF can fail is told in the user's words, as a failure of the export (not a stop),
// with the technical cause kept for the log.
TEST(GifFile, FailuresSayWhatCouldNotBeDone) {
    const FailureCase cases[] = {
        {"a folder that does not exist", [](const fs::path& d) { return d / "missing" / "out.gif"; }, {8, 8}, {8, 8},
         0, kCouldNotCreate},
        {"a folder in the file's place", [](const fs::path& d) { return d; }, {8, 8}, {8, 8}, 0, kCouldNotCreate},
        {"an empty canvas", [](const fs::path& d) { return d / "out.gif"; }, {0, 8}, {0, 8}, 0, kCouldNotCreate},
        {"a frame of another size", [](const fs::path& d) { return d / "out.gif"; }, {8, 8}, {4, 8}, 0,
         kCouldNotFinish},
        {"a full disk", [](const fs::path& d) { return d / "out.gif"; }, {64, 64}, {64, 64}, 16, kCouldNotFinish},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const fs::path target = c.target(dir.path());
        const Status status = [&]() -> Status {
            std::optional<test::FileSizeLimit> limit;
            if (c.fileSize > 0) limit.emplace(c.fileSize);
            auto file = GifFile::create(target, c.canvas);
            if (!file) return file.error();
            if (auto added = file->addFrame(plainPicture(c.frame), QRect(QPoint(0, 0), c.frame), std::nullopt, 10);
                !added) {
                return added;
            }
            return file->finish();
        }();
        ASSERT_FALSE(status.ok());
        EXPECT_EQ(status.error().message, c.message);
        EXPECT_TRUE(Exporter::Failure::is(status.error()));
        EXPECT_FALSE(isCancellation(status.error()));
    }
}

TEST(GifFile, AFinishedFileReadsAsAGif) {
    test::TempDir dir;
    auto file = GifFile::create(dir / "out.gif", {8, 8});
    ASSERT_TRUE(file.ok());
    ASSERT_TRUE(file->addFrame(plainPicture({8, 8}), QRect(0, 0, 8, 8), std::nullopt, 10).ok());
    EXPECT_EQ(file->framesWritten(), 1);
    ASSERT_TRUE(file->finish().ok());
    EXPECT_TRUE(test::readFile(dir / "out.gif").starts_with("GIF89a"));
}

}  // namespace
}  // namespace lumivid

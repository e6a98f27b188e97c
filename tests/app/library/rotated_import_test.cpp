// A movie filmed on a phone held upright is stored sideways with a rotation tag: once
// imported, its thumbnail and scrub frames must show it as players do, upright.

#include <QSettings>

#include "app/library_model/import_job.h"
#include "app/polish/toaster.h"
#include "library_fixtures.h"
#include "support/media_tools.h"

namespace lumivid::test {
namespace {

// Where the red and the blue pixels of a picture lie on average: the direction from one to
// the other tells which way up the picture is, whatever frames or scales it.
QPointF redFromBlue(const QImage& picture) {
    QPointF red;
    QPointF blue;
    int reds = 0;
    int blues = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            if (qRed(p) > 180 && qGreen(p) < 70 && qBlue(p) < 70) {
                red += QPointF(x, y);
                ++reds;
            } else if (qBlue(p) > 180 && qRed(p) < 70 && qGreen(p) < 70) {
                blue += QPointF(x, y);
                ++blues;
            }
        }
    }
    if (reds == 0 || blues == 0) return {};
    const QPointF direction = red / reds - blue / blues;
    return direction / std::hypot(direction.x(), direction.y());
}

class RotatedImport : public ::testing::Test {
protected:
    void SetUp() override {
        privateSettings(harness.temp() / "config");
        harness.toaster().dismiss();
    }
    LibraryHarness harness;
};

TEST_F(RotatedImport, ThumbnailAndScrubFramesAreUpright) {
    // Red over blue, landscape; the tag turns it a quarter.
    const fs::path plain = harness.temp() / "plain.mov";
    ASSERT_TRUE(runFfmpeg({"-f", "lavfi", "-i", "color=red:s=160x45:r=10:d=2", "-f", "lavfi", "-i",
                           "color=blue:s=160x45:r=10:d=2", "-filter_complex", "vstack", "-c:v", "libx264", "-pix_fmt",
                           "yuv420p", plain.string()}));
    const fs::path movie = harness.temp() / "Upright.mov";
    ASSERT_TRUE(runFfmpeg({"-i", plain.string(), "-c", "copy", "-metadata:s:v:0", "rotate=90", movie.string()}));
    // ffmpeg turns the picture by the tag: it is the reference.
    const fs::path shown = harness.temp() / "shown.png";
    ASSERT_TRUE(runFfmpeg({"-i", movie.string(), "-frames:v", "1", shown.string()}));
    const QImage reference(QString::fromStdString(shown.string()));
    ASSERT_GT(reference.height(), reference.width());
    const QPointF upright = redFromBlue(reference);
    ASSERT_FALSE(upright.isNull());

    Library& library = harness.library();
    ImportJob* job = library.imports().importVideo(movie);
    std::optional<Project> imported;
    QObject::connect(job, &ImportJob::finished, [&imported, job] {
        if (job->result()->ok()) imported = **job->result();
    });
    ASSERT_TRUE(waitUntil([&] { return imported.has_value(); }));
    const Project reel = *imported;
    library.pictures().makeThumbnail(reel);
    library.pictures().loadScrubFrames(reel);
    ASSERT_TRUE(waitUntil([&] {
        return library.pictures().thumbnail(reel.folder()).has_value() &&
               library.pictures().scrubFrames(reel.folder()).has_value();
    }));

    const QImage thumbnail = *library.pictures().thumbnail(reel.folder());
    const QPointF thumbnailWay = redFromBlue(thumbnail);
    EXPECT_GT(QPointF::dotProduct(thumbnailWay, upright), 0.9)
        << thumbnailWay.x() << "," << thumbnailWay.y() << " against " << upright.x() << "," << upright.y();

    const std::vector<QImage> frames = *library.pictures().scrubFrames(reel.folder());
    ASSERT_FALSE(frames.empty());
    for (const QImage& frame : frames) {
        EXPECT_GT(frame.height(), frame.width());
        EXPECT_GT(QPointF::dotProduct(redFromBlue(frame), upright), 0.9);
    }
}

}  // namespace
}  // namespace lumivid::test

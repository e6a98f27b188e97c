#include "core/export/picture_watch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace lumivid {
namespace {

constexpr int kWatchFps = 30;
constexpr double kWatchedSeconds = 4.0;

// A recording as its reader sees it: the times of the pictures that decode, where the decoder
// passes over damage, and whether the movie stops after its last picture.
struct WatchedRecording {
    std::vector<double> pictures;
    std::vector<double> damageAt;
    // The pictures from `smearedFrom` up to `smearedTo` come out damaged (made up in part or
    // predicted from a damaged one).
    double smearedFrom = 0;
    double smearedTo = 0;

    // What the reader answers for `wanted`: the last picture at or before it, with the damage
    // it met decoding up to the picture after that one (it reads one ahead).
    CompositionPictures::ScreenRead readAt(double wanted) const {
        const double halfFrame = 0.5 / kWatchFps;
        auto after = std::upper_bound(pictures.begin(), pictures.end(), wanted + halfFrame);
        const double got = after == pictures.begin() ? pictures.front() : *std::prev(after);
        const double decodedTo = after == pictures.end() ? std::numeric_limits<double>::infinity() : *after;
        const auto errors = std::count_if(damageAt.begin(), damageAt.end(), [&](double t) { return t < decodedTo; });
        const bool smeared = got >= smearedFrom - 1e-9 && got < smearedTo - 1e-9;
        return {wanted, got, static_cast<int>(errors), after == pictures.end(), smeared};
    }
};

// Every frame of [0, until) at the watch's rate, leaving out those inside (gapFrom, gapTo).
std::vector<double> picturesWithGap(double until, double gapFrom = 0, double gapTo = 0) {
    std::vector<double> times;
    for (int n = 0; n < std::lround(until * kWatchFps); ++n) {
        const double t = static_cast<double>(n) / kWatchFps;
        if (t > gapFrom + 1e-9 && t < gapTo - 1e-9) continue;
        times.push_back(t);
    }
    return times;
}

TEST(PictureWatch, TellsDamageFromARecordingThatIsMerelyStill) {
    const struct {
        const char* what;
        WatchedRecording recording;
        bool fails;
        std::optional<double> freezesAt;  // output seconds; none when nothing froze
        bool cutShort;
        const char* named;  // the time the failure or the note names
        const char* words = "";  // and what it says of it
    } cases[] = {
        {"healthy", {picturesWithGap(kWatchedSeconds), {}}, false, std::nullopt, false, ""},
        {"half a second lost to damage", {picturesWithGap(kWatchedSeconds, 2.0, 2.5), {2.0 + 1.0 / kWatchFps}},
         false, 2.0, false, "0:02", "freezes at 0:02 for 0.5 s"},
        {"a second and a half lost to damage", {picturesWithGap(kWatchedSeconds, 1.0, 2.5), {1.0 + 1.0 / kWatchFps}},
         true, 1.0, false, "0:01", "lost for 1.5 s"},
        // A capture that stalled for two seconds recorded no new picture: that is the movie.
        {"stalled but healthy", {picturesWithGap(kWatchedSeconds, 1.0, 3.0), {}}, false, std::nullopt, false, ""},
        {"cut short at two seconds", {picturesWithGap(61.0 / kWatchFps), {}}, true, 2.0, true, "0:02"},
        {"cut short most of a second before the end", {picturesWithGap(97.0 / kWatchFps), {}}, true, 3.2, true,
         "0:03"},
        // The sound may outlast the last picture by a little.
        {"pictures end a moment early", {picturesWithGap(kWatchedSeconds - 0.3), {}}, false, std::nullopt, false,
         ""},
        // Pictures that come but are not the recording's: said as damage, never as nothing.
        {"one damaged picture", {picturesWithGap(kWatchedSeconds), {2.0}, 2.0, 2.0 + 0.5 / kWatchFps}, false,
         std::nullopt, false, "0:02", "is damaged at 0:02 for 0.1 s"},
        {"smeared up to the next key frame", {picturesWithGap(kWatchedSeconds), {2.5}, 2.5, 3.0}, false,
         std::nullopt, false, "0:02", "is damaged at 0:02 for 0.5 s"},
        {"smeared for two seconds", {picturesWithGap(kWatchedSeconds), {1.0}, 1.0, 3.0}, true, std::nullopt, false,
         "0:01", "damaged for 2.0 s"},
        {"lost, then smeared", {picturesWithGap(kWatchedSeconds, 2.0, 2.5), {2.0 + 1.0 / kWatchFps}, 2.5, 3.0}, false,
         2.0, false, "0:02", "freezes at 0:02 for 0.5 s and is damaged at 0:02 for 0.5 s"},
    };
    for (const auto& c : cases) {
        PictureWatch watch;
        const int frames = static_cast<int>(std::lround(kWatchedSeconds * kWatchFps));
        for (int n = 0; n < frames; ++n) {
            const double t = static_cast<double>(n) / kWatchFps;
            CompositionPictures pictures;
            pictures.screenRead = c.recording.readAt(t);
            watch.observe(t, 1.0 / kWatchFps, pictures);
        }
        const Status verdict = watch.verdict("Demo");
        EXPECT_EQ(!verdict.ok(), c.fails) << c.what;
        ASSERT_EQ(watch.firstFreeze().has_value(), c.freezesAt.has_value()) << c.what;
        const bool smeared = c.recording.smearedTo > c.recording.smearedFrom;
        EXPECT_EQ(watch.firstDamage().has_value(), smeared) << c.what;
        if (!c.freezesAt && !smeared) {
            EXPECT_EQ(watch.lostSeconds(), 0.0) << c.what;
            EXPECT_EQ(watch.note(), "") << c.what;
            continue;
        }
        if (c.freezesAt) {
            EXPECT_NEAR(watch.firstFreeze()->atSeconds, *c.freezesAt, 1.0 / kWatchFps) << c.what;
            EXPECT_EQ(watch.firstFreeze()->cutShort, c.cutShort) << c.what;
        }
        if (smeared) {
            EXPECT_NEAR(watch.firstDamage()->atSeconds, c.recording.smearedFrom, 1.0 / kWatchFps) << c.what;
        }
        EXPECT_EQ(watch.lostSeconds() > PictureWatch::kMostLostSeconds || c.cutShort, c.fails) << c.what;
        const std::string said = c.fails ? verdict.error().message : watch.note();
        EXPECT_NE(said.find(c.named), std::string::npos) << c.what << ": " << said;
        EXPECT_NE(said.find(c.words), std::string::npos) << c.what << ": " << said;
        EXPECT_EQ(said.find("0.0 s"), std::string::npos) << c.what << ": " << said;
        if (c.fails) {
            EXPECT_NE(said.find("Demo"), std::string::npos) << c.what << ": " << said;
        }
    }
}

}  // namespace
}  // namespace lumivid

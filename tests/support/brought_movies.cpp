/*
 * Makes small test movies of each Brought kind with ffmpeg's lavfi sources, and keeps a static
 * table that describes each kind. broughtMovie looks up a row in that table. makeBroughtMovie
 * takes the row's file name, whose extension picks the container, and builds the kind's ffmpeg
 * arguments by appending option lists with withArgs. It then writes the file into the given
 * folder.
 */
#include "support/brought_movies.h"

#include <cmath>

#include "support/media_tools.h"
#include "support/temp_dir.h"

namespace lumivid::test {

namespace {

std::string broughtPicture(double seconds) { return "color=c=0xE03030:s=160x90:r=30:d=" + std::to_string(seconds); }

std::string broughtTone(double seconds) {
    return "sine=frequency=440:sample_rate=48000:duration=" + std::to_string(seconds);
}

// Input 0 is always the picture; the tone becomes input 1 only when soundSeconds is above 0.
std::vector<std::string> broughtInputs(double pictureSeconds, double soundSeconds) {
    std::vector<std::string> args{"-f", "lavfi", "-i", broughtPicture(pictureSeconds)};
    if (soundSeconds > 0) args.insert(args.end(), {"-f", "lavfi", "-i", broughtTone(soundSeconds)});
    return args;
}

// Takes the first list by value and appends the second, so nested calls yield inputs, then codec
// options, then audio options.
std::vector<std::string> withArgs(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::vector<std::string> kBroughtH264{"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"};

}  // namespace

// Converts -4.7 dB to a linear amplitude: 10^(-4.7/20) ≈ 0.582, the factor each surround channel's
// sine is scaled by.
double surroundLevel() { return std::pow(10.0, -4.7 / 20.0); }

const std::vector<BroughtMovie>& broughtMovies() {
    static const std::vector<BroughtMovie> movies{
        {Brought::plain, "plain MP4", "Plain.mp4", 2.0, true, std::nullopt},
        {Brought::lateTs, "MPEG-TS starting at 1.45 s", "Late start.ts", 2.0, true, std::nullopt},
        {Brought::lateMkv, "Matroska, first picture ms in", "Screen capture.mkv", 2.0, true, std::nullopt},
        {Brought::lateWebm, "WebM, first picture ms in", "Browser.webm", 2.0, true, std::nullopt},
        {Brought::surround, "5.1 at -4.7 dBFS", "Surround.mp4", 2.0, true, std::nullopt},
        {Brought::soundPastPicture, "sound 2 s past the picture", "Long talk.mp4", 1.0, true, 2.0},
        {Brought::soundPastPictureMkv, "sound 1.5 s past the picture, Matroska", "Long talk.mkv", 1.5, true, 1.5},
        {Brought::cutShort, "MP4 cut short", "Cut short.mp4", 0.0, false, std::nullopt},
        {Brought::soundOnly, "sound only", "Voice memo.mp4", 0.0, true, std::nullopt},
    };
    return movies;
}

// Linear search; a kind with no row falls back to the first row, the plain MP4.
const BroughtMovie& broughtMovie(Brought kind) {
    for (const BroughtMovie& movie : broughtMovies()) {
        if (movie.kind == kind) return movie;
    }
    return broughtMovies().front();
}

std::optional<std::filesystem::path> makeBroughtMovie(Brought kind, const std::filesystem::path& folder) {
    const std::filesystem::path path = folder / broughtMovie(kind).file;
    std::vector<std::string> args;
    switch (kind) {
        case Brought::plain: args = withArgs(withArgs(broughtInputs(2.0, 2.0), kBroughtH264), {"-c:a", "aac"}); break;
        case Brought::lateTs:
            // Without the muxer's own delay, the timestamps start where they are put.
            args = withArgs(withArgs(broughtInputs(2.0, 2.0), kBroughtH264),
                            {"-c:a", "aac", "-muxdelay", "0", "-muxpreload", "0", "-output_ts_offset", "1.45"});
            break;
        // Same arguments as plain; only the .mkv file name makes ffmpeg write Matroska.
        case Brought::lateMkv: args = withArgs(withArgs(broughtInputs(2.0, 2.0), kBroughtH264), {"-c:a", "aac"}); break;
        case Brought::lateWebm:
            args = withArgs(broughtInputs(2.0, 2.0), {"-c:v", "libvpx", "-b:v", "200k", "-c:a", "libopus"});
            break;
        case Brought::surround: {
            std::string exprs;
            for (int i = 0; i < 6; ++i) {
                // One expression per channel, joined by "|", six for the 5.1 layout, each the same
                // scaled 440 Hz sine, so all channels match.
                exprs += (i == 0 ? "" : "|") + std::to_string(surroundLevel()) + "*sin(2*PI*440*t)";
            }
            args = withArgs(withArgs({"-f", "lavfi", "-i", broughtPicture(2.0), "-f", "lavfi", "-i",
                                      "aevalsrc=exprs='" + exprs + "':c=5.1:s=48000:d=2"},
                                     kBroughtH264),
                            {"-c:a", "aac", "-b:a", "384k"});
            break;
        }
        case Brought::soundPastPicture:
            // No option stops the output at the shorter stream, so the 3 s tone runs 2 s past the
            // 1 s picture, matching the row's 2.0.
            args = withArgs(withArgs(broughtInputs(1.0, 3.0), kBroughtH264), {"-c:a", "aac"});
            break;
        // A length in the tag with a fraction of a second, which a locale's decimal comma must not cut.
        case Brought::soundPastPictureMkv:
            args = withArgs(withArgs(broughtInputs(1.5, 3.0), kBroughtH264), {"-c:a", "aac"});
            break;
        case Brought::cutShort: {
            // The index goes last unless told otherwise: a copy that stops before the end loses it.
            const std::filesystem::path whole = folder / "whole-before-the-cut.mp4";
            if (!runFfmpeg(withArgs(withArgs(broughtInputs(2.0, 2.0), kBroughtH264), {"-c:a", "aac", whole.string()})))
                return std::nullopt;
            const std::string bytes = readFile(whole);
            std::filesystem::remove(whole);
            // Keeps the first three fifths of the bytes, e.g. 10000 → 6000, and returns without a
            // second ffmpeg run.
            writeFile(path, bytes.substr(0, bytes.size() * 3 / 5));
            return path;
        }
        case Brought::soundOnly: args = {"-f", "lavfi", "-i", broughtTone(2.0), "-c:a", "aac"}; break;
    }
    args.push_back(path.string());
    if (!runFfmpeg(args)) return std::nullopt;
    return path;
}

}  // namespace lumivid::test

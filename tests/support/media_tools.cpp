/*
 * Makes media fixtures and inspects them by running ffmpeg and ffprobe through QProcess, with each
 * program's path taken from an environment variable when one is set. makeTestMovie only assembles
 * ffmpeg arguments. probeStream, longestKeyFrameGap and writeGarbage each run ffprobe and parse
 * its text output line by line. writeGarbage then overwrites the chosen packets' byte range in
 * place with repeatable pseudo-random bytes.
 */
#include "support/media_tools.h"

#include <QProcess>
#include <QStringList>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

namespace lumivid::test {

namespace {

// An unset variable and an empty one both fall back to the bare program name, leaving the lookup
// to QProcess.
QString tool(const char* variable, const char* fallback) {
    const char* path = std::getenv(variable);
    return QString::fromUtf8(path && *path ? path : fallback);
}

QStringList toList(const std::vector<std::string>& args) {
    QStringList list;
    for (const auto& a : args) list << QString::fromStdString(a);
    return list;
}

}  // namespace

bool runFfmpeg(const std::vector<std::string>& args) {
    QProcess process;
    // -y makes ffmpeg overwrite an existing output file instead of asking on standard input.
    QStringList all{"-hide_banner", "-loglevel", "error", "-y"};
    all << toList(args);
    process.start(tool("LUMIVID_TEST_FFMPEG", "ffmpeg"), all);
    // A run longer than two minutes is a failure, and so is a crash, whatever its exit code.
    if (!process.waitForFinished(120000)) return false;
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

std::string runFfprobe(const std::vector<std::string>& args) {
    QProcess process;
    QStringList all{"-hide_banner", "-loglevel", "error"};
    all << toList(args);
    process.start(tool("LUMIVID_TEST_FFPROBE", "ffprobe"), all);
    // The wait's result is not checked: after a timeout or a failed start, whatever output has
    // arrived, possibly none, is returned.
    process.waitForFinished(60000);
    return process.readAllStandardOutput().toStdString();
}

bool makeTestMovie(const std::filesystem::path& path, double seconds, int width, int height, int fps, bool withAudio) {
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    // std::to_string prints a double with six decimals, so 2.5 becomes "2.500000".
    const std::string length = std::to_string(seconds);
    std::vector<std::string> args{"-f", "lavfi", "-i", "testsrc2=size=" + size + ":rate=" + std::to_string(fps)};
    if (withAudio) {
        args.insert(args.end(), {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000"});
    }
    args.insert(args.end(), {"-t", length, "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
    if (withAudio) args.insert(args.end(), {"-c:a", "aac", "-shortest"});
    args.push_back(path.string());
    return runFfmpeg(args);
}

ProbeFields probeStream(const std::filesystem::path& path, const std::string& stream) {
    const std::string out =
        runFfprobe({"-select_streams", stream, "-count_frames", "-show_entries",
                    "stream=codec_name,profile,codec_tag_string,width,height,r_frame_rate,avg_frame_rate,"
                    "nb_read_frames,color_primaries,color_transfer,color_space,color_range,sample_rate,"
                    "channels,duration",
                    "-of", "default=nw=1", path.string()});
    ProbeFields fields;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        const auto eq = line.find('=');
        // Each line is split at its first '=', so a value that holds '=' stays whole; lines
        // without one are skipped, and a key seen twice keeps its last value, e.g.
        // "r_frame_rate=30/1" maps r_frame_rate to "30/1".
        if (eq != std::string::npos) fields[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return fields;
}

int longestKeyFrameGap(const std::filesystem::path& path) {
    const std::string flags =
        runFfprobe({"-select_streams", "v:0", "-show_entries", "packet=flags", "-of", "csv=p=0", path.string()});
    int longest = 0;
    int sinceKey = 0;
    std::istringstream lines(flags);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty()) continue;
        // A line starting with 'K' is a key frame and restarts the count at 1, counting itself;
        // flags K, _, _, K, _ give 1, 2, 3, 1, 2 and a result of 3, while empty output gives 0.
        sinceKey = line.front() == 'K' ? 1 : sinceKey + 1;
        longest = std::max(longest, sinceKey);
    }
    return longest;
}

std::optional<GarbageStretch> writeGarbage(const std::filesystem::path& path, double fromSeconds,
                                           double toSeconds) {
    const std::string packets = runFfprobe({"-select_streams", "v:0", "-show_entries", "packet=pts_time,duration_time,pos,size",
                                            "-of", "csv=p=0", path.string()});
    std::optional<GarbageStretch> stretch;
    std::istringstream lines(packets);
    for (std::string line; std::getline(lines, line);) {
        // pts_time,duration_time,size,pos in the order ffprobe writes them.
        std::istringstream fields(line);
        std::string pts, duration, size, pos;
        if (!std::getline(fields, pts, ',') || !std::getline(fields, duration, ',') ||
            !std::getline(fields, size, ',') || !std::getline(fields, pos, ',')) {
            continue;
        }
        const double at = std::strtod(pts.c_str(), nullptr);
        // A packet is taken when its start lies in [fromSeconds, toSeconds); its end may pass
        // toSeconds and then widens the stretch's end time.
        if (at < fromSeconds || at >= toSeconds) continue;
        // std::stoull throws when a field holds no number, and the exception leaves the call.
        const std::uintmax_t first = std::stoull(pos);
        const std::uintmax_t end = first + std::stoull(size);
        const double until = at + std::strtod(duration.c_str(), nullptr);
        // The stretch grows to the union of the chosen packets: packets at 1.0 s over bytes
        // 5000–5400 and at 1.033 s over bytes 5400–5600 give bytes 5000–5600 from 1.0 s.
        if (!stretch) stretch = GarbageStretch{first, end, at, until};
        stretch->firstByte = std::min(stretch->firstByte, first);
        stretch->endByte = std::max(stretch->endByte, end);
        stretch->fromSeconds = std::min(stretch->fromSeconds, at);
        stretch->toSeconds = std::max(stretch->toSeconds, until);
    }
    if (!stretch) return std::nullopt;
    // Seeding with the first offset makes the same file and arguments give the same bytes; & 0xff
    // keeps the low byte of each 32-bit draw.
    std::mt19937 random(static_cast<std::uint32_t>(stretch->firstByte));
    std::string garbage(stretch->endByte - stretch->firstByte, '\0');
    for (char& byte : garbage) byte = static_cast<char>(random() & 0xff);
    // Opening for both reading and writing does not truncate, so only the stretch's bytes change.
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(stretch->firstByte));
    file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
    // A failed open, seek or write leaves the stream failed, and the call then returns none.
    if (!file) return std::nullopt;
    return stretch;
}

}  // namespace lumivid::test

#include "core/media/movie_check.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>

#include "core/media/ffmpeg_support.h"
#include "core/media/movie_reader.h"
#include "core/media/movie_tracks.h"

namespace lumivid {

namespace {

// The first picture is decoded only to prove it decodes: it need not be large.
constexpr int kProofSide = 64;

// The boxes a QuickTime or MPEG-4 file may begin with.
constexpr std::array<std::string_view, 8> kLeadingBoxes = {"ftyp", "wide", "free", "skip",
                                                           "mdat", "moov", "pnot", "uuid"};

std::uint64_t bigEndian(const unsigned char* bytes, int count) {
    std::uint64_t value = 0;
    for (int i = 0; i < count; ++i) value = (value << 8) | bytes[i];
    return value;
}

// What the top-level boxes of a QuickTime or MPEG-4 file say of its index (the "moov" box,
// which such a movie cannot be read without; writers that put it last lose it first when a copy
// stops early): none for a file that is not one of those.
enum class MovieIndexState { notBoxes, whole, missing };

MovieIndexState indexState(const std::filesystem::path& path) {
    std::error_code error;
    const std::uint64_t size = std::filesystem::file_size(path, error);
    if (error || size < 8) return MovieIndexState::notBoxes;
    std::ifstream in(path, std::ios::binary);
    std::uint64_t offset = 0;
    bool first = true;
    while (offset + 8 <= size) {
        unsigned char header[16] = {};
        if (!in.seekg(static_cast<std::streamoff>(offset)) || !in.read(reinterpret_cast<char*>(header), 8)) break;
        std::uint64_t boxSize = bigEndian(header, 4);
        std::uint64_t headerSize = 8;
        const std::string_view type(reinterpret_cast<const char*>(header + 4), 4);
        const bool leading = std::exchange(first, false);
        if (leading) {
            bool known = false;
            for (const std::string_view box : kLeadingBoxes) known = known || type == box;
            if (!known) return MovieIndexState::notBoxes;
        }
        if (boxSize == 1) {  // a 64-bit size follows the type
            if (!in.read(reinterpret_cast<char*>(header + 8), 8)) break;
            boxSize = bigEndian(header + 8, 8);
            headerSize = 16;
        } else if (boxSize == 0) {  // runs to the end of the file
            boxSize = size - offset;
        }
        if (boxSize < headerSize) return leading ? MovieIndexState::notBoxes : MovieIndexState::missing;
        // An index that runs past the end was cut off with the rest.
        if (type == "moov") return boxSize <= size - offset ? MovieIndexState::whole : MovieIndexState::missing;
        if (boxSize > size - offset) break;
        offset += boxSize;
    }
    return MovieIndexState::missing;
}

Error refusal(const std::string& reason, const Error& underneath) {
    return Error(LumividCode::movieRefused, reason).because(underneath);
}

Error refusal(const std::string& reason, std::string_view why) {
    return Error(LumividCode::movieRefused, reason).because(why);
}

std::string tooLargeReason() {
    return "its picture is larger than the " + std::to_string(kLargestMovieSide) + " pixels a side Lumivid opens";
}

// Why a movie that does not open is refused.
Error unopened(const std::filesystem::path& path, const Error& failure) {
    if (isMovieTooLarge(failure)) return refusal(tooLargeReason(), failure);
    std::error_code error;
    if (std::filesystem::is_regular_file(path, error) && std::filesystem::file_size(path, error) == 0 && !error) {
        return refusal(MovieCheck::kEmpty, failure);
    }
    switch (indexState(path)) {
        case MovieIndexState::missing: return refusal(MovieCheck::kCutShort, failure);
        case MovieIndexState::whole: return refusal(MovieCheck::kDamagedIndex, failure);
        case MovieIndexState::notBoxes: break;
    }
    return refusal(MovieCheck::kNotAMovie, failure);
}

}  // namespace

Result<MovieCheck> MovieCheck::of(const std::filesystem::path& path, const std::function<bool()>& stopped) {
    auto opened = openMovieInput(path, stopped);
    if (!opened) {
        if (opened.error().domain == ErrorDomain::cancelled) return opened.error();
        return unopened(path, opened.error());
    }
    const AVFormatContext& input = **opened;
    const MovieTracks tracks = MovieTracks::of(input);
    if (!tracks.hasVideo) {
        return tracks.hasSound ? refusal(kSoundOnly, "no video stream, only sound")
                               : refusal(kNoPicture, "no video stream");
    }
    for (unsigned i = 0; i < input.nb_streams; ++i) {
        const AVStream& stream = *input.streams[i];
        if (stream.codecpar->codec_type != AVMEDIA_TYPE_VIDEO ||
            (stream.disposition & AV_DISPOSITION_ATTACHED_PIC) != 0) {
            continue;
        }
        if (avcodec_find_decoder(stream.codecpar->codec_id) == nullptr) {
            const std::string codec = avcodec_get_name(stream.codecpar->codec_id);
            return refusal("its picture is coded as " + codec + ", which Lumivid can’t decode",
                           "no decoder for " + codec);
        }
        break;
    }
    if (!tracks.video) return refusal(kNoLength, "the video stream states no extent, nor does the container");
    MovieCheck check;
    check.hasSound = tracks.sound.has_value();
    if (tracks.sound) {
        const double past = tracks.sound->end - tracks.video->end;
        if (past > kSoundPastPictureSeconds) check.soundPastPictureSeconds = past;
    }
    opened->reset();

    // A movie whose stream list reads may still hold no picture that decodes.
    auto reader = MovieReader::open(
        path,
        MovieReaderOptions{
            .maxSide = kProofSide, .oneThread = true, .stopped = stopped, .nearness = Nearness::keyFrameWhenGiant});
    if (!reader) {
        if (reader.error().domain == ErrorDomain::cancelled) return reader.error();
        if (isMovieTooLarge(reader.error())) return refusal(tooLargeReason(), reader.error());
        // An index cut off part way still reads in part, but leads to no picture.
        if (indexState(path) == MovieIndexState::missing) return refusal(kCutShort, reader.error());
        return refusal(kDamagedPicture, reader.error());
    }
    return check;
}

}  // namespace lumivid

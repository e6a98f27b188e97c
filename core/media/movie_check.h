#pragma once

#include <filesystem>
#include <functional>
#include <optional>

#include "core/common/error.h"

namespace lumivid {

// What a movie brought in from elsewhere (an import) is, before a reel is made of it: whether a
// reel can be made of it at all and, if not, why, in the words a user reads after "“name” isn’t
// a video Lumivid can open: "; and what the user should hear of one that can.
struct MovieCheck {
    // A sound stream with a known extent: the reel plays it.
    bool hasSound = false;
    // How far the sound runs on past the last picture, when that is more than
    // kSoundPastPictureSeconds: the reel ends with the picture, so that sound is not part of it.
    std::optional<double> soundPastPictureSeconds;

    // Sound this much longer than the picture is a coder's padding, not sound a user misses.
    static constexpr double kSoundPastPictureSeconds = 0.5;

    // Opens the movie and decodes its first picture. Fails with LumividCode::movieRefused, its
    // message the reason in the user's words (the technical cause beneath), or with the
    // `cancelled` domain when `stopped` ended it.
    static Result<MovieCheck> of(const std::filesystem::path& path, const std::function<bool()>& stopped = {});

    // The reasons, as the message of a refusal gives them.
    static constexpr const char* kEmpty = "the file is empty";
    static constexpr const char* kNotAMovie = "its contents aren’t a movie in any format Lumivid knows";
    static constexpr const char* kCutShort =
        "it was cut short — a copy or download stopped before its end, so its index is missing";
    static constexpr const char* kDamagedIndex = "its index is damaged, so its pictures can’t be found";
    static constexpr const char* kSoundOnly = "it holds only sound, no picture";
    static constexpr const char* kNoPicture = "it holds no picture";
    static constexpr const char* kNoLength = "its length can’t be read";
    static constexpr const char* kDamagedPicture = "its first picture can’t be decoded — the file is damaged";
};

}  // namespace lumivid

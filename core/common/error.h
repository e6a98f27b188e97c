#pragma once

#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

namespace lumivid {

// Who reports an error. Callers branch on it (a stop is no failure; a media failure carries
// FFmpeg's code), and reports print it by the name it has always had.
enum class ErrorDomain {
    lumivid,         // the engine's own checks: project files, JSON, folders
    ffmpeg,          // code is FFmpeg's AVERROR value
    exporting,       // the exporter's failures a user sees
    cancelled,       // a stop, not a failure
    fileSystem,      // code is the std::error_code / errno value
    imageQuant,      // code is libimagequant's liq_error
    synthetic,       // the synthetic recording
    exportSelfTest,  // the export self-test hook
    platform,        // a desktop service: the display server, a device, the Trash, the file manager
};

// The name a domain prints as in reports and logs.
constexpr std::string_view errorDomainName(ErrorDomain domain) {
    switch (domain) {
        case ErrorDomain::lumivid: return "Lumivid";
        case ErrorDomain::ffmpeg: return "FFmpeg";
        case ErrorDomain::exporting: return "Lumivid.Export";
        case ErrorDomain::cancelled: return "Cancelled";
        case ErrorDomain::fileSystem: return "FileSystem";
        case ErrorDomain::imageQuant: return "libimagequant";
        case ErrorDomain::synthetic: return "Synthetic";
        case ErrorDomain::exportSelfTest: return "ExportSelfTest";
        case ErrorDomain::platform: return "Platform";
    }
    return "Lumivid";
}

// The engine's own codes, by name. Callers tell these failures apart; every other failure of
// the domain is `general`. The numbers are printed in reports and logs, so they never change.
enum class LumividCode : int {
    general = 0,
    compositorFailed = 1,      // a frame of the composition could not be made
    noVideoTrack = 2,          // the recording has no video track
    captureWriterFailed = 10,  // the recording's movie writer could not start
    movieTooLarge = 11,        // a movie larger than any real display, refused before decoding
    captureFailed = 12,        // the screen, microphone or camera could not be started
    movieRefused = 13,         // a file no reel can be made of; the message says why, in a user's words
    soundTrackEmpty = 14,      // a sound stream without a single packet of sound
    notAReel = 20,             // the folder holds no recording
    projectDamaged = 21,       // the project file could not be read
    projectTooLarge = 22,      // the project file is (or would be) larger than Lumivid reads back
    projectUnreadable = 23,    // another program left a project file the editor cannot read
    projectChanged = 24,       // the project file held another program's change when it was to be replaced
    projectBusy = 25,          // another program was writing the project file; nothing was written
};

// The synthetic recording's codes.
enum class SyntheticCode : int {
    general = 0,
    badRequest = 1,    // no size, frame rate or painter, or no memory for a frame
    writeFailed = 2,   // a file of the synthetic reel could not be written
    encodeFailed = 3,  // the pointer log could not be encoded
    needsGui = 4,      // text is drawn, which needs a QGuiApplication
};

// Which domain a code enumeration belongs to. A module with codes of its own specialises it
// beside its enumeration (the export self-test does).
template <typename Code>
struct ErrorCodeDomain;
template <>
struct ErrorCodeDomain<LumividCode> {
    static constexpr ErrorDomain value = ErrorDomain::lumivid;
};
template <>
struct ErrorCodeDomain<SyntheticCode> {
    static constexpr ErrorDomain value = ErrorDomain::synthetic;
};

template <typename Code>
concept NamedErrorCode = std::is_enum_v<Code> && requires {
    ErrorCodeDomain<Code>::value;
};

// An error the engine or the platform layer reports. `message` is the text a user may see;
// `cause` is what a developer needs to know why (a library's own text, the full path, errno's
// text, the error underneath), kept apart so a plain message does not hide it. The log and
// reports show both.
struct Error {
    Error() = default;
    // A failure of `domain` that callers need not tell apart from the domain's others (code 0).
    Error(ErrorDomain domain, std::string message, std::string cause = {})
        : domain(domain), message(std::move(message)), cause(std::move(cause)) {}
    // A failure with a named code; the code's enumeration gives the domain.
    template <NamedErrorCode Code>
    Error(Code code, std::string message, std::string cause = {})
        : domain(ErrorCodeDomain<Code>::value),
          code(static_cast<int>(code)),
          message(std::move(message)),
          cause(std::move(cause)) {}
    // A failure numbered by another library (FFmpeg's AVERROR, errno, libimagequant's codes).
    // Numbers of our own are named (above): a bare number here would be a code nobody can look up.
    Error(ErrorDomain, int, std::string, std::string = {}) = delete;
    static Error fromLibrary(ErrorDomain domain, int code, std::string message, std::string cause = {}) {
        Error error(domain, std::move(message), std::move(cause));
        error.code = code;
        return error;
    }

    ErrorDomain domain = ErrorDomain::lumivid;
    int code = 0;
    std::string message;
    std::string cause;

    // Whether this is the failure `expected` names.
    template <NamedErrorCode Code>
    bool is(Code expected) const {
        return domain == ErrorCodeDomain<Code>::value && code == static_cast<int>(expected);
    }

    // The same error with `why` as its cause, after any cause it had.
    Error because(std::string_view why) && {
        if (!why.empty()) cause = cause.empty() ? std::string(why) : cause + "; " + std::string(why);
        return std::move(*this);
    }
    // The same error caused by `underneath`, which is kept in full.
    Error because(const Error& underneath) && { return std::move(*this).because(underneath.describe()); }

    // One line for a log: "<domain> <code>: <message> (<cause>)".
    std::string describe() const {
        std::string text = std::string(errorDomainName(domain)) + " " + std::to_string(code) + ": " + message;
        if (!cause.empty()) text += " (" + cause + ")";
        return text;
    }

    bool operator==(const Error&) const = default;
};

// A value or the error that stopped it; stands in for std::expected until C++23. The one result
// type of the engine and the platform layer. Dropping one unread is a warning (an error in CI):
// a failure must be handled, or ignored visibly with `std::ignore =`.
template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::move(value)) {}      // NOLINT: implicit by design
    Result(Error error) : state_(std::move(error)) {}  // NOLINT: implicit by design

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const Error& error() const { return std::get<1>(state_); }

private:
    std::variant<T, Error> state_;
};

// Result of an operation that has no value of its own.
struct Done {
    bool operator==(const Done&) const = default;
};
using Status = Result<Done>;

inline Status success() { return Done{}; }

}  // namespace lumivid

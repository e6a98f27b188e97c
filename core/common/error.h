#pragma once

#include <string>
#include <string_view>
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
    }
    return "Lumivid";
}

// An error the engine reports. `message` is the text a user may see; `cause` is what a
// developer needs to know why (a library's own text, the full path, errno's text, the error
// underneath), kept apart so a plain message does not hide it. The log and reports show both.
struct Error {
    Error() = default;
    Error(ErrorDomain domain, int code, std::string message, std::string cause = {})
        : domain(domain), code(code), message(std::move(message)), cause(std::move(cause)) {}

    ErrorDomain domain = ErrorDomain::lumivid;
    int code = 0;
    std::string message;
    std::string cause;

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

// A value or the error that stopped it; stands in for std::expected until C++23. Dropping one
// unread is a compile error in waiting: a failure must be handled or visibly ignored.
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
struct Done {};
using Status = Result<Done>;

inline Status success() { return Done{}; }

}  // namespace lumivid

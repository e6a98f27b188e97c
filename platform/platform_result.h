#pragma once

#include <string>
#include <utility>
#include <variant>

namespace lumivid {

// Why a platform service could not do what it was asked. `message` is the text a user may
// see; `cause` is the technical reason for the log (the failing call, an errno text).
struct PlatformError {
    std::string message;
    std::string cause;

    bool operator==(const PlatformError&) const = default;
};

// A value or the error that stopped it. The platform layer stands on nothing of ours, so it
// has its own small result type; the layers above turn the error into theirs.
template <typename T>
class PlatformResult {
public:
    PlatformResult(T value) : state_(std::move(value)) {}              // NOLINT: implicit by design
    PlatformResult(PlatformError error) : state_(std::move(error)) {}  // NOLINT: implicit by design

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const PlatformError& error() const { return std::get<1>(state_); }

private:
    std::variant<T, PlatformError> state_;
};

// Result of an operation without a value of its own.
struct PlatformDone {
    bool operator==(const PlatformDone&) const = default;
};
using PlatformStatus = PlatformResult<PlatformDone>;

inline PlatformStatus platformSuccess() { return PlatformDone{}; }

}  // namespace lumivid

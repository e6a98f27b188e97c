#pragma once

#include <string>
#include <utility>
#include <variant>

namespace lumivid {

// An error the engine reports. `message` is the text a user may see.
struct Error {
    std::string domain = "Lumivid";
    int code = 0;
    std::string message;

    bool operator==(const Error&) const = default;
};

// A value or the error that stopped it; stands in for std::expected until C++23.
template <typename T>
class Result {
public:
    Result(T value) : state_(std::move(value)) {}  // NOLINT: implicit by design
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

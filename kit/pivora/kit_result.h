#pragma once

#include <utility>
#include <variant>

#include "pivora/kit_error.h"

namespace pivora {

// A value or the failure that stopped it, so a failure can't be dropped unread (the result is
// [[nodiscard]]) and needs no exception to travel. An application that uses the kit words its
// own failures as it likes; the kit's come back in this.
template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::move(value)) {}         // NOLINT: implicit by design
    Result(KitError error) : state_(std::move(error)) {}  // NOLINT: implicit by design

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const KitError& error() const { return std::get<1>(state_); }

private:
    std::variant<T, KitError> state_;
};

// Result of an operation that has no value of its own.
struct Done {
    bool operator==(const Done&) const = default;
};
using Status = Result<Done>;

inline Status success() { return Done{}; }

}  // namespace pivora

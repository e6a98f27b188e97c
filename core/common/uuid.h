#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace lumivid {

// A random (version 4) identifier, written in the upper-case 8-4-4-4-12 form.
class Uuid {
public:
    Uuid() = default;  // the nil identifier, all zeros
    explicit Uuid(const std::array<std::uint8_t, 16>& bytes) : bytes_(bytes) {}

    static Uuid random();
    // Accepts the 8-4-4-4-12 hexadecimal form in either case; nothing else.
    static std::optional<Uuid> parse(std::string_view text);

    std::string toString() const;
    const std::array<std::uint8_t, 16>& bytes() const { return bytes_; }

    auto operator<=>(const Uuid&) const = default;

private:
    std::array<std::uint8_t, 16> bytes_{};
};

}  // namespace lumivid

template <>
struct std::hash<lumivid::Uuid> {
    std::size_t operator()(const lumivid::Uuid& id) const noexcept;
};

#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

namespace kestrelane {

// The texts of an enumeration stored as its case names. A text that names no
// case reads as none.
template <class Enum, std::size_t count>
struct EnumNames {
    std::array<std::pair<Enum, std::string_view>, count> entries;

    constexpr std::string_view text(Enum value) const {
        for (const auto& [candidate, name] : entries) {
            if (candidate == value) {
                return name;
            }
        }
        return {};
    }

    constexpr std::optional<Enum> parse(std::string_view text) const {
        for (const auto& [candidate, name] : entries) {
            if (name == text) {
                return candidate;
            }
        }
        return std::nullopt;
    }
};

} // namespace kestrelane

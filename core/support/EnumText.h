#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace kestrelane {

// Text forms of an enumeration whose cases are numbered 0, 1, 2, ... in order.
// Specialise with `static constexpr std::array<std::string_view, N> texts`.
template <class E>
struct EnumTexts;

template <class E>
concept TextEnum = requires {
    EnumTexts<E>::texts;
};

// The case's text form ("critical", "reduceLoad").
template <TextEnum E>
constexpr std::string_view rawValue(E value) {
    return EnumTexts<E>::texts[static_cast<std::size_t>(value)];
}

// The case whose text equals `text` exactly (case-sensitive), else none.
template <TextEnum E>
constexpr std::optional<E> fromRawValue(std::string_view text) {
    const auto& texts = EnumTexts<E>::texts;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (texts[i] == text) {
            return static_cast<E>(i);
        }
    }
    return std::nullopt;
}

// Every case, in declaration order.
template <TextEnum E>
constexpr auto allCases() {
    std::array<E, EnumTexts<E>::texts.size()> cases{};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        cases[i] = static_cast<E>(i);
    }
    return cases;
}

} // namespace kestrelane

#pragma once

#include <cmath>
#include <cstdint>
#include <optional>

namespace kestrelane {

// Arithmetic that reports overflow instead of invoking undefined behaviour.

inline std::optional<std::int64_t> checkedAdd(std::int64_t a, std::int64_t b) {
    std::int64_t result = 0;
    if (__builtin_add_overflow(a, b, &result)) {
        return std::nullopt;
    }
    return result;
}

inline std::optional<std::int64_t> checkedMultiply(std::int64_t a, std::int64_t b) {
    std::int64_t result = 0;
    if (__builtin_mul_overflow(a, b, &result)) {
        return std::nullopt;
    }
    return result;
}

// a + b, clamped to the 64-bit range.
inline std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
    std::int64_t result = 0;
    if (__builtin_add_overflow(a, b, &result)) {
        return b > 0 ? INT64_MAX : INT64_MIN;
    }
    return result;
}

// The double's value truncated toward zero, when that fits in 64 bits; none
// for NaN, infinities and values outside [-2^63, 2^63).
inline std::optional<std::int64_t> truncatedInt64(double value) {
    if (!std::isfinite(value)) {
        return std::nullopt;
    }
    const double whole = std::trunc(value);
    if (whole < -9223372036854775808.0 || whole >= 9223372036854775808.0) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(whole);
}

// The nearest integer (ties away from zero), when it fits in 64 bits.
inline std::optional<std::int64_t> roundedInt64(double value) {
    if (!std::isfinite(value)) {
        return std::nullopt;
    }
    return truncatedInt64(std::round(value));
}

} // namespace kestrelane

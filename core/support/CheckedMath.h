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

// The double's value truncated toward zero, held at the ends of the 64-bit
// range when beyond it; not-a-number gives 0. For values that may come from a
// damaged file or clock.
inline std::int64_t saturatingInt64(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    if (const auto whole = truncatedInt64(value)) {
        return *whole;
    }
    return value > 0 ? INT64_MAX : INT64_MIN;
}

// Whole minutes of a count of seconds: truncated toward zero, saturating as
// saturatingInt64 does.
inline std::int64_t wholeMinutes(double seconds) {
    return saturatingInt64(seconds / 60);
}

// The nearest integer (ties away from zero), when it fits in 64 bits.
inline std::optional<std::int64_t> roundedInt64(double value) {
    if (!std::isfinite(value)) {
        return std::nullopt;
    }
    return truncatedInt64(std::round(value));
}

} // namespace kestrelane

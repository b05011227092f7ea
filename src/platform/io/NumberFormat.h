#pragma once
// Numbers as text in the C locale, whatever the user's locale (std::to_chars underneath).
#include <charconv>
#include <concepts>
#include <optional>
#include <string>
#include <type_traits>

namespace engine::NumberFormat {

// The shortest text that reads back as the same value: plain digits for integers, the
// round-trip form for floating point ("0.1", "1e+30", "inf", "nan"). Never fails.
template <class N>
    requires(std::is_arithmetic_v<N> && !std::is_same_v<N, bool>)
std::string Shortest(N value) {
    char buffer[64];  // the longest shortest form (a double) takes 24 characters
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// Fixed notation with the fewest decimals that read back as the same value ("1234.5", never
// an exponent). Never fails.
template <std::floating_point F>
std::string FixedShortest(F value) {
    char buffer[400];  // a double's largest value takes 309 digits before the point
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    return std::string(buffer, result.ptr);
}

// Fixed notation with exactly `decimals` digits after the point, rounded. Nothing for a
// negative count or one over kMaxDecimals.
inline constexpr int kMaxDecimals = 64;
template <std::floating_point F>
std::optional<std::string> Fixed(F value, int decimals) {
    if (decimals < 0 || decimals > kMaxDecimals) return std::nullopt;
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc()) return std::nullopt;
    return std::string(buffer, result.ptr);
}

}  // namespace engine::NumberFormat

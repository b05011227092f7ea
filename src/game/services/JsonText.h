/*
 * Converts numbers and bools to text and back. ParseNumber and ParseBool trim the text, must match
 * all that remains, and write their result only on success, so a caller can try one after another.
 * NumberOrZero and BoolOrNonEmpty wrap them with a fallback value.
 */
#pragma once
// Number and bool texts of the JSON model (C locale), shared by the model and its binary form.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/io/NumberFormat.h"

namespace longhaul::json_detail {

inline constexpr std::string_view kTrueText = "true";
inline constexpr std::string_view kFalseText = "false";

template <class T>
inline std::string NumberText(T value) { return engine::NumberFormat::Shortest(value); }

inline std::string BoolText(bool value) { return std::string(value ? kTrueText : kFalseText); }

// The result is a view into the caller's text, so it must not outlive that text.
inline std::string_view Trim(std::string_view text) {
    constexpr std::string_view kSpace = " \t\r\n\f\v";
    const auto first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(kSpace);
    return text.substr(first, last - first + 1);
}

// The whole text (surrounding white space and a leading '+' allowed) as a number.
template <class T>
inline bool ParseNumber(std::string_view text, T& out) {
    text = Trim(text);
    // std::from_chars takes no leading plus sign. The check on the next character keeps "+-5" from
    // being read as -5.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
    if (text.empty()) return false;
    T value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Refuses overflow as well as trailing text such as "12px".
    if (ec != std::errc() || end != text.data() + text.size()) return false;
    out = value;
    return true;
}

inline bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // std::tolower is undefined for negative values, hence the casts.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

inline bool ParseBool(std::string_view text, bool& out) {
    text = Trim(text);
    if (EqualsIgnoreCase(text, kTrueText)) return out = true, true;
    if (EqualsIgnoreCase(text, kFalseText)) return out = false, true;
    return false;
}

template <class T>
inline T NumberOrZero(std::string_view text) {
    T value{};
    return ParseNumber(text, value) ? value : T{};
}

// "false" gives false and "no" gives true; a text of blanks also counts as non-empty.
inline bool BoolOrNonEmpty(std::string_view text) {
    bool value = false;
    return ParseBool(text, value) ? value : !text.empty();
}

}  // namespace longhaul::json_detail

/*
 * Turns key names into codes and back, both from the one macro list that also makes the enum, so
 * the two cannot drift apart. Number to name searches the table as the list lays it out, while
 * name to number searches a copy sorted by name, built on first use.
 */
#include "platform/input/KeyCodeNames.h"

#include <algorithm>
#include <array>

namespace engine {
namespace {

constexpr KeyCodeName kNames[] = {
#define ENGINE_KEY_CODE_ROW(name, number) {#name, KeyCode::name},
    ENGINE_KEY_CODES(ENGINE_KEY_CODE_ROW)
#undef ENGINE_KEY_CODE_ROW
};

// Sorted by name for the look-up.
const std::array<KeyCodeName, std::size(kNames)>& ByName() {
    static const auto sorted = [] {
        std::array<KeyCodeName, std::size(kNames)> rows{};
        std::copy(std::begin(kNames), std::end(kNames), rows.begin());
        std::sort(rows.begin(), rows.end(), [](const KeyCodeName& a, const KeyCodeName& b) { return a.name < b.name; });
        return rows;
    }();
    return sorted;
}

}  // namespace

std::span<const KeyCodeName> KeyCodeNames() { return kNames; }

std::optional<KeyCode> KeyCodeFromName(std::string_view name) {
    const auto& rows = ByName();
    const auto it = std::lower_bound(rows.begin(), rows.end(), name,
                                     [](const KeyCodeName& row, std::string_view n) { return row.name < n; });
    if (it == rows.end() || it->name != name) return std::nullopt;
    return it->code;
}

std::string_view NameOfKeyCode(KeyCode code) {
    // This searches the table unsorted, so it relies on the key list staying in rising number
    // order; a key added out of place could go unfound.
    const auto it = std::lower_bound(std::begin(kNames), std::end(kNames), code,
                                     [](const KeyCodeName& row, KeyCode c) { return int(row.code) < int(c); });
    if (it == std::end(kNames) || it->code != code) return {};
    return it->name;
}

}  // namespace engine

#pragma once
// Key codes by name, for data that names keys (the input settings, drive scripts): the name of
// a key is its KeyCode enumerator, matched exactly ("LeftShift", "A", "Alpha1", "Mouse0").
#include <optional>
#include <span>
#include <string_view>

#include "platform/input/KeyCode.h"

namespace engine {

struct KeyCodeName {
    std::string_view name;
    KeyCode code;
};

// Every key in rising number order, "None" first.
std::span<const KeyCodeName> KeyCodeNames();
// The key of that name; none for an unknown name.
std::optional<KeyCode> KeyCodeFromName(std::string_view name);
// The name of the key; empty for a number that is no key.
std::string_view NameOfKeyCode(KeyCode code);

}  // namespace engine

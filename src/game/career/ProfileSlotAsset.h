#pragma once
// One career slot of the main menu: names the preference that holds the id of the slot's
// profile. The preference key is `key` followed by kKeySuffix; an empty slot has no preference.
#include <string>
#include <string_view>

#include "game/Platform.h"
#include "platform/assets/ScriptableObject.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class ProfileSlotAsset : public ScriptableObject {
public:
    static constexpr std::string_view kKeySuffix = ".profileId";

    // The stem of the slot's preference key.
    std::string key;

    std::string GetPreferenceKey() const { return key + std::string(kKeySuffix); }
    // The stored profile id; empty for an empty slot. A stored value that is not a profile id
    // (SaveStore::IsValidId) reads as empty, with an error line, and is left in place.
    std::string GetProfileId() const;
    // Stores a non-empty id; the empty text deletes the preference. A text that is not a profile
    // id throws std::invalid_argument and stores nothing.
    void SetProfileId(std::string_view id);
};

ENGINE_REFLECT_DECLARE(ProfileSlotAsset);

}  // namespace longhaul

/*
 * Turns a menu slot into a preference lookup and back; SaveStore decides in both directions
 * whether a text is a profile id.
 */
#include "game/career/ProfileSlotAsset.h"

#include "game/career/SaveStore.h"
#include "platform/io/PlayerPrefs.h"

namespace longhaul {

std::string ProfileSlotAsset::GetProfileId() const {
    const std::string preference = GetPreferenceKey();
    if (!PlayerPrefs::HasKey(preference)) return {};
    std::string id = PlayerPrefs::GetString(preference);
    if (SaveStore::IsValidId(id)) return id;
    Debug::LogError("The profile slot preference '" + preference + "' does not hold a profile id; the slot reads as empty");
    return {};
}

void ProfileSlotAsset::SetProfileId(std::string_view id) {
    if (id.empty()) {
        PlayerPrefs::DeleteKey(GetPreferenceKey());
        return;
    }
    // The check runs before the write, so a throw leaves the slot's previous preference as it was.
    SaveStore::CheckId(id);
    PlayerPrefs::SetString(GetPreferenceKey(), id);
}

ENGINE_REFLECT_DEFINE(ProfileSlotAsset, "ProfileSlotAsset", Base<ScriptableObject>(), Field("key", &ProfileSlotAsset::key));

}  // namespace longhaul

#pragma once
// The career profiles' save store. So far SaveProfile does the in-memory steps of a save (the
// save count, an empty job in place of none, the origin) and announces it; writing the profile
// file, its backup and the id list comes with the profile files.
#include <memory>
#include <string>

#include "game/Platform.h"
#include "game/career/PlayerProfile.h"
#include "game/events/HubEvent.h"

namespace longhaul {

class SaveStore {
public:
    // The store, created on first use.
    static SaveStore& GetInstance();

    // Saves the profile: OnSaveStarted, the save steps, then OnSaved and
    // GameEvents::OnProfileSaved. A failing step (no profile among them) is logged and reported
    // through OnSaveFailed with its message; what changed before it stays changed.
    void SaveProfile(const std::shared_ptr<PlayerProfile>& profile, ProfileSaveOrigin origin = ProfileSaveOrigin::Normal);

    LONGHAUL_HUB_EVENT_WITHOUT_RAISE(OnSaveStarted, Action<>)
    LONGHAUL_HUB_EVENT_WITHOUT_RAISE(OnSaved, Action<>)
    LONGHAUL_HUB_EVENT_WITHOUT_RAISE(OnSaveFailed, Action<std::string>)
};

}  // namespace longhaul

#include "game/career/SaveStore.h"

#include <stdexcept>

#include "game/career/DeliveryJob.h"
#include "game/core/SceneSingleton.h"
#include "game/events/GameEvents.h"

namespace longhaul {

SaveStore& SaveStore::GetInstance() {
    auto& slot = LazyInstanceSlot<SaveStore>();
    if (!slot) slot = std::make_unique<SaveStore>();
    return *slot;
}

void SaveStore::SaveProfile(const std::shared_ptr<PlayerProfile>& profile, ProfileSaveOrigin origin) {
    OnSaveStarted.Raise();
    try {
        if (!profile) throw std::invalid_argument("SaveStore.SaveProfile: no profile to save");
        ++profile->saveCount;
        if (!profile->currentJob) profile->currentJob = std::make_shared<DeliveryJob>();
        profile->saveOrigin = origin;
        OnSaved.Raise();
        if (Ref<GameEvents> hub = GameEvents::GetInstance()) hub->RaiseOnProfileSaved();
    } catch (const std::exception& e) {
        Debug::Log(std::string("Saving the profile failed: ") + e.what());
        OnSaveFailed.Raise(e.what());
    }
}

}  // namespace longhaul

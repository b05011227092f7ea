/*
 * Gives the current profile a starting truck built from the career state's first truck definition,
 * or, when the list already starts with a truck, only has the part shop fill its slots.
 */
#include "game/career/DefaultTruckFactory.h"

#include "game/career/CareerContext.h"
#include "game/career/CareerState.h"
#include "game/career/GameServices.h"
#include "game/career/PartShop.h"
#include "game/career/PlayerProfile.h"
#include "platform/assets/Resources.h"

namespace longhaul {

void DefaultTruckFactory::CreateDefaultTruck() {
    constexpr std::string_view kOperation = "DefaultTruckFactory.CreateDefaultTruck";
    CareerState* manager = RequireCareerState(kOperation);
    auto profile = RequireCurrentProfile(kOperation);
    if (!manager || !profile) return;
    auto& trucks = profile->GetTrucks();
    const PartShop& shop = GameServices::GetPartShop();
    // Only the first slot is tested, so a list that starts with a null record counts as having no
    // truck and is rebuilt.
    if (!trucks.empty() && trucks[0]) {
        shop.EnsureSlotsFilled(trucks);
        return;
    }
    // Checked before the list is cleared, so a missing definition leaves the profile's trucks as
    // they were.
    if (manager->truckDefinitions.empty() || !manager->truckDefinitions[0]) {
        Debug::LogError(std::string(kOperation) + ": the game manager lists no truck definition");
        return;
    }
    trucks.clear();
    auto truck = std::make_shared<TruckRecord>(manager->truckDefinitions[0]);
    Object::DestroyImmediate(truck->thumbnail);  // the blank one the record made
    truck->thumbnail = Resources::Load<Texture2D>(kStartingThumbnailPath);
    if (!truck->thumbnail) Debug::LogError(kMissingThumbnailLogLine);
    truck->SetPosition(manager->config.startPosition);
    truck->SetRotation(manager->config.startRotation);
    trucks.push_back(truck);
    shop.InitDefaultParts(*truck);
    profile->GetStats()->selectedTruckIndex = 0;
}

}  // namespace longhaul

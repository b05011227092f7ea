#pragma once
// The career state that the game reads from every floor: the configuration, the current profile
// and its slot, the skill and truck definitions, the truck records in use and the objects of the
// driving scene. The game manager holds it (GameManager inherits it) and registers it with
// CareerContext::Set; code below the game flow reaches it through RequireCareerState.
#include <memory>
#include <string>
#include <vector>

#include "game/Platform.h"
#include "game/career/GameConfig.h"
#include "game/career/PlayerProfile.h"
#include "game/career/ProfileSlotAsset.h"
#include "game/career/SkillDefinition.h"
#include "game/career/TruckDefinition.h"
#include "game/career/TruckRecord.h"

namespace longhaul {

class PlayerTruckController;

struct CareerState {
    GameConfig config;
    // The current career; none before one is chosen. Replaced, never cleared.
    std::shared_ptr<PlayerProfile> profile;
    // The preference key of the profile slot in use.
    std::string profileSlotKey;
    // The profile slot being played; a cloud restore binds the restored profile to it.
    Ref<ProfileSlotAsset> profileSlot;
    std::vector<Ref<SkillDefinition>> skillDefinitions;
    // The default truck takes the first entry.
    std::vector<Ref<TruckDefinition>> truckDefinitions;
    // The trucks the dealer offers.
    std::vector<Ref<TruckDefinition>> dealerTrucks;
    // The driving truck's root object and its controller (which shares the object with the
    // truck's VehicleChassis); none outside the driving scene. The meters grow only while
    // playerTruck exists.
    Ref<GameObject> truckObject;
    Ref<PlayerTruckController> playerTruck;
    // The truck record in use, and the one the garage shows.
    std::shared_ptr<TruckRecord> currentTruck;
    std::shared_ptr<TruckRecord> viewedTruck;
    // The truck model shown in the menus. previewTruck() is the same slot.
    Ref<GameObject> truckModel;
    // The current job's trailer.
    Ref<GameObject> trailer;
    // The truck object that carries the camera mode switcher.
    Ref<GameObject> spawnedTruck;
    // A job distance above this (in the displayed distance unit) needs the long-distance skill.
    int longDistanceThreshold = 0;

    Ref<GameObject>& previewTruck() { return truckModel; }
    const Ref<GameObject>& previewTruck() const { return truckModel; }

    // The record's index in the current profile's truck list; -1, with an error line, when the
    // record is not in it or there is no profile.
    int IndexOfTruckRecord(const TruckRecord* record) const;
    int IndexOfTruckRecord(const std::shared_ptr<TruckRecord>& record) const { return IndexOfTruckRecord(record.get()); }

    // Makes the profile current and raises GameEvents::OnProfileLoaded.
    void SetProfile(std::shared_ptr<PlayerProfile> newProfile);
    // The current profile's truck record at the index: none without a profile or for an index
    // at or past the end; index -1 logs an error and gives the first record. An index below -1,
    // or -1 with no trucks, throws std::out_of_range.
    std::shared_ptr<TruckRecord> GetTruckRecord(int index) const;
};

}  // namespace longhaul

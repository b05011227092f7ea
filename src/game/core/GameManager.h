#pragma once
// The hub through which the game reaches the current career: the current profile, the game
// configuration, the skill and truck definitions and the truck record in use. A scene singleton.
// So far it holds the career's data; its start-up, clock and job-flow work comes with the game
// flow.
#include <memory>
#include <vector>

#include "game/Platform.h"
#include "game/career/GameConfig.h"
#include "game/career/PlayerProfile.h"
#include "game/career/SkillDefinition.h"
#include "game/career/TruckDefinition.h"
#include "game/career/TruckRecord.h"
#include "game/core/SceneSingleton.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class GameManager : public SceneSingleton<GameManager> {
public:
    GameConfig config;
    // The current career; none before one is chosen.
    std::shared_ptr<PlayerProfile> profile;
    std::vector<Ref<SkillDefinition>> skillDefinitions;
    // The default truck takes the first entry.
    std::vector<Ref<TruckDefinition>> truckDefinitions;
    // The truck record in use.
    std::shared_ptr<TruckRecord> currentTruck;
    // A job distance above this (in the displayed distance unit) needs the long-distance skill.
    int longDistanceThreshold = 0;

    // The record's index in the current profile's truck list; -1, with an error line, when the
    // record is not in it or there is no profile.
    int IndexOfTruckRecord(const TruckRecord* record) const;
    int IndexOfTruckRecord(const std::shared_ptr<TruckRecord>& record) const { return IndexOfTruckRecord(record.get()); }
};

ENGINE_REFLECT_DECLARE(GameManager);

}  // namespace longhaul

/*
 * Makes the career's types known to the run-time type system and puts their save handlers in
 * place, in one call made at start-up. It holds no state of its own; the results live in the
 * platform's type registry and the save type table.
 */
#include "game/career/CareerTypes.h"

#include "game/career/AssistantManager.h"
#include "game/career/AssistantRecord.h"
#include "game/career/AutosaveRoutine.h"
#include "game/career/CargoDefinition.h"
#include "game/career/DeliveryJob.h"
#include "game/career/DeliveryPoint.h"
#include "game/career/GameConfig.h"
#include "game/career/LocationRegistry.h"
#include "game/career/PartDefinition.h"
#include "game/career/PenaltyCharger.h"
#include "game/career/PlacedRecord.h"
#include "game/career/PlayerProfile.h"
#include "game/career/PlayerStats.h"
#include "game/career/ProfileSlotAsset.h"
#include "game/career/ResourceNameList.h"
#include "game/career/ShopItemAsset.h"
#include "game/career/ServiceDefinition.h"
#include "game/career/ShownHintsRecord.h"
#include "game/career/SkillDefinition.h"
#include "game/career/SpeedLimitAsset.h"
#include "game/career/TrailerDefinition.h"
#include "game/career/TruckDefinition.h"
#include "game/career/TruckPartRecord.h"
#include "game/career/TruckRecord.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

void RegisterCareerTypes() {
    // Lists enums and nested pieces such as PartKind and CargoEntry beside the records and assets
    // that use them. A new career type has to be added here as well as given its reflection
    // definition, or lookups by name will not find it.
    engine::RegisterTypes<AssistantState, AssistantRecord, AssistantManager, TimedStateManager, AutosaveRoutine, CargoEntry, CargoDefinition, DeliveryJob, DeliveryPointKind, DeliveryPoint, CityLocation, GameConfig, LocationDistance, LocationRegistry, PartKind, TruckParameter, PartSlot, PartDefinition, PenaltyCharger, PlacedRecord, ProfileSaveOrigin, ProfileExtraKind, PlayerProfile, PlayerStats, ProfileSlotAsset, ResourceNameList, ShopItemAsset, ItemListAsset, ShownHintsRecord, SkillDefinition, SpeedLimitOverride, SpeedLimitAsset, TrailerDefinition, TruckDefinition, TruckPartRecord, TruckRecord>();
    // Covers seven records, rows 0 to 6 of the game record range. PlacedRecord has no row, because
    // the truck and part handlers write its fields inside their own layout.
    ProvideCareerSaveHandlers();
    engine::RegisterTypes<ServiceDefinition>();
}

}  // namespace longhaul

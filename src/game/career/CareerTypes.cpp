// Type registrations of the career's records and data assets, so that content files and the save
// code can build them and reach their fields by name.
#include "game/career/AssistantRecord.h"
#include "game/career/CargoDefinition.h"
#include "game/career/DeliveryJob.h"
#include "game/career/DeliveryPoint.h"
#include "game/career/GameConfig.h"
#include "game/career/PartDefinition.h"
#include "game/career/PlacedRecord.h"
#include "game/career/PlayerProfile.h"
#include "game/career/PlayerStats.h"
#include "game/career/ResourceNameList.h"
#include "game/career/ShopItemAsset.h"
#include "game/career/SkillDefinition.h"
#include "game/career/SpeedLimitAsset.h"
#include "game/career/TrailerDefinition.h"
#include "game/career/TruckDefinition.h"
#include "game/career/TruckPartRecord.h"
#include "game/career/TruckRecord.h"
#include "game/career/ShownHintsRecord.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

// Enumerations.
ENGINE_REFLECT_DEFINE(PartKind, "PartKind", Enumerator("Model", PartKind::Model), Enumerator("NoModel", PartKind::NoModel),
                      Enumerator("Paint", PartKind::Paint), Enumerator("Guided", PartKind::Guided),
                      Enumerator("GearboxMode", PartKind::GearboxMode), Enumerator("BodyVariant", PartKind::BodyVariant));
ENGINE_REFLECT_DEFINE(TruckParameter, "TruckParameter", Enumerator("TopSpeed", TruckParameter::TopSpeed),
                      Enumerator("FuelCapacity", TruckParameter::FuelCapacity),
                      Enumerator("EnginePower", TruckParameter::EnginePower),
                      Enumerator("Parameter3", TruckParameter::Parameter3),
                      Enumerator("Parameter4", TruckParameter::Parameter4),
                      Enumerator("Parameter5", TruckParameter::Parameter5),
                      Enumerator("SpeedLimiterOff", TruckParameter::SpeedLimiterOff),
                      Enumerator("Parameter7", TruckParameter::Parameter7));
ENGINE_REFLECT_DEFINE(ProfileSaveOrigin, "ProfileSaveOrigin", Enumerator("Normal", ProfileSaveOrigin::Normal),
                      Enumerator("CloudRestore", ProfileSaveOrigin::CloudRestore));
ENGINE_REFLECT_DEFINE(ProfileExtraKind, "ProfileExtraKind", Enumerator("None", ProfileExtraKind::None));

// Data assets.
ENGINE_REFLECT_DEFINE(ShopItemAsset, "ShopItemAsset", Base<ScriptableObject>(), Field("itemId", &ShopItemAsset::itemId),
                      Field("price", &ShopItemAsset::price), Field("secondPrice", &ShopItemAsset::secondPrice),
                      Field("analyticsExempt", &ShopItemAsset::analyticsExempt));
ENGINE_REFLECT_DEFINE(ItemListAsset, "ItemListAsset", Base<ShopItemAsset>(), Field("items", &ItemListAsset::items));
ENGINE_REFLECT_DEFINE(SkillDefinition, "SkillDefinition", Base<ScriptableObject>(),
                      Field("levelKey", &SkillDefinition::levelKey), Field("key", &SkillDefinition::key),
                      Field("values", &SkillDefinition::values));
ENGINE_REFLECT_DEFINE(ResourceNameList, "ResourceNameList", Base<ScriptableObject>(), Field("names", &ResourceNameList::names));
ENGINE_REFLECT_DEFINE(TrailerDefinition, "TrailerDefinition", Base<ScriptableObject>(),
                      Field("prefabName", &TrailerDefinition::prefabName), Field("variants", &TrailerDefinition::variants),
                      Field("spawnOffset", &TrailerDefinition::spawnOffset),
                      Field("spawnRotation", &TrailerDefinition::spawnRotation));
ENGINE_REFLECT_DEFINE_CLASS(CargoEntry, "CargoEntry", Field("baseAsset", &CargoEntry::baseAsset),
                            Field("cargoMass", &CargoEntry::cargoMass), Field("cargoPrefabName", &CargoEntry::cargoPrefabName),
                            Field("variants", &CargoEntry::variants), Field("secondVariants", &CargoEntry::secondVariants));
ENGINE_REFLECT_DEFINE(CargoDefinition, "CargoDefinition", Base<ScriptableObject>(), Field("skills", &CargoDefinition::skills),
                      Field("payRate", &CargoDefinition::payRate), Field("entries", &CargoDefinition::entries));
ENGINE_REFLECT_DEFINE(SpeedLimitOverride, "SpeedLimitOverride", Field("key", &SpeedLimitOverride::key),
                      Field("speedKmh", &SpeedLimitOverride::speedKmh),
                      Field("altSpeedKmh", &SpeedLimitOverride::altSpeedKmh));
ENGINE_REFLECT_DEFINE(SpeedLimitAsset, "SpeedLimitAsset", Base<ScriptableObject>(), Field("mode", &SpeedLimitAsset::mode),
                      Field("overrides", &SpeedLimitAsset::overrides), Field("speedKmh", &SpeedLimitAsset::speedKmh));
ENGINE_REFLECT_DEFINE(PartSlot, "PartSlot", Base<ScriptableObject>(), Field("kind", &PartSlot::kind),
                      Field("parts", &PartSlot::parts), Field("workshopMode", &PartSlot::workshopMode));
ENGINE_REFLECT_DEFINE(PartDefinition, "PartDefinition", Base<ShopItemAsset>(),
                      Field("displayName", &PartDefinition::displayName),
                      Field("requiredLevel", &PartDefinition::requiredLevel), Field("modelName", &PartDefinition::modelName),
                      Field("frontWheelModel", &PartDefinition::frontWheelModel),
                      Field("rearWheelModel", &PartDefinition::rearWheelModel),
                      Field("useOwnColours", &PartDefinition::useOwnColours),
                      Field("materialAName", &PartDefinition::materialAName),
                      Field("materialBName", &PartDefinition::materialBName),
                      Field("defaultColours", &PartDefinition::defaultColours), Field("slot", &PartDefinition::slot),
                      Field("family", &PartDefinition::family), Field("notPainted", &PartDefinition::notPainted),
                      Field("usesBodyMaterial", &PartDefinition::usesBodyMaterial),
                      Field("copiesMaterialShader", &PartDefinition::copiesMaterialShader),
                      Field("hiddenInPaintShop", &PartDefinition::hiddenInPaintShop),
                      Field("parameterTypes", &PartDefinition::parameterTypes),
                      Field("parameterValues", &PartDefinition::parameterValues));
ENGINE_REFLECT_DEFINE(TruckDefinition, "TruckDefinition", Base<ShopItemAsset>(),
                      Field("displayName", &TruckDefinition::displayName), Field("modelName", &TruckDefinition::modelName),
                      Field("thumbnailName", &TruckDefinition::thumbnailName),
                      Field("requiredLevel", &TruckDefinition::requiredLevel), Field("topSpeed", &TruckDefinition::topSpeed),
                      Field("fuelCapacity", &TruckDefinition::fuelCapacity),
                      Field("enginePower", &TruckDefinition::enginePower), Field("parameter3", &TruckDefinition::parameter3),
                      Field("parameter5", &TruckDefinition::parameter5), Field("parameter4", &TruckDefinition::parameter4),
                      Field("frontBrakeTorque", &TruckDefinition::frontBrakeTorque),
                      Field("rearBrakeTorque", &TruckDefinition::rearBrakeTorque), Field("slots", &TruckDefinition::slots));
ENGINE_REFLECT_DEFINE(DeliveryPointKind, "DeliveryPointKind", Base<ScriptableObject>(),
                      Field("suppliedCargo", &DeliveryPointKind::suppliedCargo),
                      Field("acceptedCargo", &DeliveryPointKind::acceptedCargo),
                      Field("useNamedEntries", &DeliveryPointKind::useNamedEntries));
ENGINE_REFLECT_DEFINE(DeliveryPoint, "DeliveryPoint", Base<ScriptableObject>(), Field("kind", &DeliveryPoint::kind),
                      Field("city", &DeliveryPoint::city), Field("displayName", &DeliveryPoint::displayName),
                      Field("parkingPosition", &DeliveryPoint::parkingPosition),
                      Field("parkingRotation", &DeliveryPoint::parkingRotation),
                      Field("markerPosition", &DeliveryPoint::markerPosition),
                      Field("targetOfferCount", &DeliveryPoint::targetOfferCount),
                      Field("parkingEuler", &DeliveryPoint::parkingEuler));
ENGINE_REFLECT_DEFINE(CityLocation, "CityLocation", Base<ScriptableObject>(), Field("displayName", &CityLocation::displayName),
                      Field("points", &CityLocation::points), Field("position", &CityLocation::position));

// The configuration record; useTestProfile and jobTimeMargin are second names of two fields.
ENGINE_REFLECT_DEFINE(GameConfig, "GameConfig", Field("useDebugProfile", &GameConfig::useDebugProfile),
                      Field("useTestProfile", &GameConfig::useDebugProfile),
                      Field("routeScreenTexts", &GameConfig::routeScreenTexts),
                      Field("menuScreenAsset", &GameConfig::menuScreenAsset), Field("linkTexts", &GameConfig::linkTexts),
                      Field("shareTexts", &GameConfig::shareTexts), Field("startingMoney", &GameConfig::startingMoney),
                      Field("unlockedStartingMoney", &GameConfig::unlockedStartingMoney),
                      Field("startingSecondCurrency", &GameConfig::startingSecondCurrency),
                      Field("unlockedStartingSecondCurrency", &GameConfig::unlockedStartingSecondCurrency),
                      Field("startingSkillPoints", &GameConfig::startingSkillPoints),
                      Field("unlockedStartingSkillPoints", &GameConfig::unlockedStartingSkillPoints),
                      Field("startingTruck", &GameConfig::startingTruck), Field("startPosition", &GameConfig::startPosition),
                      Field("startRotation", &GameConfig::startRotation), Field("servicePrices", &GameConfig::servicePrices),
                      Field("clockStartOffset", &GameConfig::clockStartOffset),
                      Field("jobTimeMargin", &GameConfig::clockStartOffset), Field("restTime", &GameConfig::restTime),
                      Field("saveVersion", &GameConfig::saveVersion), Field("distanceScale", &GameConfig::distanceScale),
                      Field("tutorialPages", &GameConfig::tutorialPages));

// Records.
ENGINE_REFLECT_DEFINE_CLASS(PlacedRecord, "PlacedRecord", Field("position", &PlacedRecord::position),
                            Field("hasPosition", &PlacedRecord::hasPosition), Field("rotation", &PlacedRecord::rotation),
                            Field("children", &PlacedRecord::children));
ENGINE_REFLECT_DEFINE_CLASS(TruckPartRecord, "TruckPartRecord", Base<PlacedRecord>(),
                            Field("installed", &TruckPartRecord::installed), Field("definition", &TruckPartRecord::definition),
                            Field("savedColours", &TruckPartRecord::savedColours),
                            Field("previewColours", &TruckPartRecord::previewColours),
                            Field("savedMode", &TruckPartRecord::savedMode), Field("previewMode", &TruckPartRecord::previewMode));
ENGINE_REFLECT_DEFINE_CLASS(TruckRecord, "TruckRecord", Base<PlacedRecord>(), Field("definition", &TruckRecord::definition),
                            Field("damage", &TruckRecord::damage), Field("cachedTopSpeed", &TruckRecord::cachedTopSpeed),
                            Field("cachedFuelCapacity", &TruckRecord::cachedFuelCapacity),
                            Field("cachedEnginePower", &TruckRecord::cachedEnginePower),
                            Field("cachedParameter3", &TruckRecord::cachedParameter3),
                            Field("cachedParameter5", &TruckRecord::cachedParameter5),
                            Field("cachedParameter4", &TruckRecord::cachedParameter4),
                            Field("available", &TruckRecord::available), Field("thumbnail", &TruckRecord::thumbnail),
                            Field("sprite", &TruckRecord::sprite), Field("parts", &TruckRecord::parts),
                            Field("fuel", &TruckRecord::fuel));
ENGINE_REFLECT_DEFINE_CLASS(PlayerStats, "PlayerStats", Field("money", &PlayerStats::money),
                            Field("secondCurrency", &PlayerStats::secondCurrency), Field("meterA", &PlayerStats::meterA),
                            Field("meterAMax", &PlayerStats::meterAMax), Field("meterB", &PlayerStats::meterB),
                            Field("meterBMax", &PlayerStats::meterBMax),
                            Field("lastSaveSeconds", &PlayerStats::lastSaveSeconds), Field("clock", &PlayerStats::clock),
                            Field("selectedTruckIndex", &PlayerStats::selectedTruckIndex),
                            Field("skillPoints", &PlayerStats::skillPoints), Field("experience", &PlayerStats::experience));
ENGINE_REFLECT_DEFINE(AssistantState, "AssistantState", Enumerator("Idle", AssistantState::Idle),
                      Enumerator("OnJob", AssistantState::OnJob), Enumerator("Resting", AssistantState::Resting),
                      Enumerator("Done", AssistantState::Done));
ENGINE_REFLECT_DEFINE_CLASS(AssistantRecord, "AssistantRecord", Field("id", &AssistantRecord::id),
                            Field("name", &AssistantRecord::name), Field("namedByPlayer", &AssistantRecord::namedByPlayer),
                            // An absent social id reads as the empty text, and the empty text sets none.
                            Property(
                                "socialId", [](const AssistantRecord& a) { return a.socialId.value_or(std::string()); },
                                [](AssistantRecord& a, const std::string& value) {
                                    a.socialId = value.empty() ? std::nullopt : std::optional<std::string>(value);
                                }),
                            Field("sharePercent", &AssistantRecord::sharePercent),
                            Field("cityIndex", &AssistantRecord::cityIndex), Field("job", &AssistantRecord::job),
                            Field("state", &AssistantRecord::state), Field("dueTime", &AssistantRecord::dueTime),
                            Field("fatigue", &AssistantRecord::fatigue), Field("truckIndex", &AssistantRecord::truckIndex));
ENGINE_REFLECT_DEFINE_CLASS(DeliveryJob, "DeliveryJob", Field("offerExpiry", &DeliveryJob::offerExpiry),
                            Field("deadline", &DeliveryJob::deadline), Field("pay", &DeliveryJob::pay),
                            Field("cargo", &DeliveryJob::cargo), Field("entryIndex", &DeliveryJob::entryIndex),
                            Field("trailerVariant", &DeliveryJob::trailerVariant),
                            Field("cargoVariant", &DeliveryJob::cargoVariant), Field("pickup", &DeliveryJob::pickup),
                            Field("destination", &DeliveryJob::destination), Field("distance", &DeliveryJob::distance),
                            Field("retained", &DeliveryJob::retained), Field("assistantTaken", &DeliveryJob::assistantTaken),
                            Field("startTime", &DeliveryJob::startTime), Field("spawnPosition", &DeliveryJob::spawnPosition),
                            Field("spawnRotation", &DeliveryJob::spawnRotation), Field("cargoDamage", &DeliveryJob::cargoDamage),
                            Field("trailerAttached", &DeliveryJob::trailerAttached), Field("begun", &DeliveryJob::begun),
                            Field("profileId", &DeliveryJob::profileId), Field("truckIndex", &DeliveryJob::truckIndex),
                            Field("isTutorial", &DeliveryJob::isTutorial), 
                            // ParkingKind's registration is not visible here: saved as its int value.
                            Property(
                                "deliveryState", [](const DeliveryJob& job) { return static_cast<int>(job.deliveryState); },
                                [](DeliveryJob& job, const int& value) { job.deliveryState = static_cast<ParkingKind>(value); }),
                            Field("dropPointIndex", &DeliveryJob::dropPointIndex),
                            Field("trackedMinimum", &DeliveryJob::trackedMinimum), Field("penalised", &DeliveryJob::penalised));
ENGINE_REFLECT_DEFINE_CLASS(PlayerProfile, "PlayerProfile", Field("id", &PlayerProfile::id),
                            Field("saveOrigin", &PlayerProfile::saveOrigin), Field("saveCount", &PlayerProfile::saveCount),
                            Field("saveVersion", &PlayerProfile::saveVersion), Field("name", &PlayerProfile::name),
                            Field("extraText", &PlayerProfile::extraText), Field("extraKind", &PlayerProfile::extraKind),
                            Field("lastSaveTime", &PlayerProfile::lastSaveTime),
                            Property("stats", &PlayerProfile::GetStats, &PlayerProfile::SetStats),
                            Field("currentJob", &PlayerProfile::currentJob),
                            Property("shownHints", &PlayerProfile::GetShownHints, &PlayerProfile::SetShownHints),
                            Field("trucks", &PlayerProfile::trucks), Field("assistants", &PlayerProfile::assistants),
                            Field("skillLevels", &PlayerProfile::skillLevels));
ENGINE_REFLECT_DEFINE_CLASS(ShownHintsRecord, "ShownHintsRecord", Field("pageIds", &ShownHintsRecord::pageIds));

}  // namespace longhaul

#pragma once
// One career: the player's name, the career numbers, the owned trucks, the hired assistants, the
// skill levels, the current delivery job and the tutorial pages already shown. Exactly one
// profile is current (GameManager::profile).
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game/Platform.h"
#include "game/career/PlayerStats.h"
#include "game/career/ShopItemAsset.h"
#include "game/career/SkillDefinition.h"
#include "platform/reflect/Collections.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class AssistantRecord;
class DeliveryJob;
class ShownHintsRecord;
class TruckRecord;

// How the last save came about.
enum class ProfileSaveOrigin : int { Normal = 0, CloudRestore = 2 };
// Kept, saved and loaded; nothing reads it.
enum class ProfileExtraKind : int { None = 0 };

using SkillLevels = Dictionary<std::string, int>;

class PlayerProfile : public std::enable_shared_from_this<PlayerProfile> {
public:
    // The skill keys, in the order the constructor adds them.
    static constexpr std::array<std::string_view, 12> kSkillKeys = {
        "skill_driving",       "skill_handling",         "skill_braking",      "skill_parking",
        "skill_heavy_cargo",   "skill_fragile_cargo",    "skill_hazardous_cargo", "skill_long_distance",
        "skill_fuel_economy",  "skill_night_driving",    "skill_safe_driving", "skill_bargaining",
    };
    // Long jobs need it (job offers, job locks, assistants).
    static constexpr std::string_view kLongDistanceSkill = kSkillKeys[7];
    // Read by the fuel tank.
    static constexpr std::string_view kFuelSkill = kSkillKeys[8];
    // Read by the penalty charger.
    static constexpr std::string_view kFineSkill = kSkillKeys[10];
    // The price multiplier of parts and trucks.
    static constexpr std::string_view kPriceSkill = kSkillKeys[11];

    // The first level threshold and the growth of each next step.
    static constexpr int kFirstLevelStep = 200;
    static constexpr float kLevelStepGrowth = 1.2f;

    // Adds every skill key with level 0.
    PlayerProfile();

    // Fields in saved order (itemListAsset is never saved).
    std::string id;
    ProfileSaveOrigin saveOrigin = ProfileSaveOrigin::Normal;
    int saveCount = 0;
    std::string saveVersion;
    std::string name;
    std::string extraText;
    ProfileExtraKind extraKind = ProfileExtraKind::None;
    std::string lastSaveTime;
    std::shared_ptr<DeliveryJob> currentJob;  // none until a job is taken (a save gives an empty one)
    std::vector<std::shared_ptr<TruckRecord>> trucks;
    std::vector<std::shared_ptr<AssistantRecord>> assistants;
    SkillLevels skillLevels;

    // The members created on first use (stats, shown hints, item list) are made by their getter
    // when absent and kept, so a getter never returns none.
    const std::shared_ptr<PlayerStats>& GetStats() const;
    void SetStats(std::shared_ptr<PlayerStats> value) { stats_ = std::move(value); }
    const std::shared_ptr<ShownHintsRecord>& GetShownHints() const;
    void SetShownHints(std::shared_ptr<ShownHintsRecord> value) { shownHints_ = std::move(value); }
    const Ref<ItemListAsset>& GetItemListAsset() const;
    void SetItemListAsset(Ref<ItemListAsset> value) { itemListAsset_ = std::move(value); }

    // Skills.
    // Replaces the levels by a copy of the given dictionary, or by an empty one for none.
    void SetSkillLevels(const SkillLevels* levels) { skillLevels = levels ? *levels : SkillLevels(); }
    // The level stored under the key; 0 when the key is absent.
    int GetSkillLevel(std::string_view key) const;
    int GetSkillLevelOf(const SkillDefinition& definition) const { return GetSkillLevel(definition.name()); }
    // The value table entry of the first skill definition named `key`, at the key's level;
    // 1.0 when no definition has that name. A level outside the table reads its nearest end.
    float GetSkillValue(std::string_view key) const;
    // The same with the level stored under the definition's levelKey.
    float GetSkillValueOf(const SkillDefinition& definition) const;
    // The first skill definition of the game manager whose `key` text equals the argument.
    static Ref<SkillDefinition> FindSkillDefinition(std::string_view key);
    // The price skill's value on the current profile (1.0 without one).
    static float GetPriceMultiplier();

    // Experience and levels. Thresholds: T(1) = 200, each next step is the previous one times
    // 1.2 in single precision, truncated (200, 440, 728, 1073, ...); no cap.
    int GetExperience() const { return GetStats()->experience; }
    // Adds experience (negative amounts too), reports a "level_up" for each level passed upward
    // and moves the skill points by the change of level.
    void AddExperience(int amount);
    int GetLevel() const { return LevelForExperience(GetExperience()); }
    // 0 for n <= 0, else T(n) (the largest int once T(n) no longer fits).
    static int ExperienceForLevel(int n);
    // The number of thresholds T(k), k >= 1, at or below the amount.
    static int LevelForExperience(int amount);
    // The fraction of the way from the current level's threshold to the next one.
    float GetLevelProgress() const;
    int GetExperienceToNextLevel() const;

    // The largest assistant id; 0 without assistants.
    int GetMaxAssistantId() const;

    // Meters.
    float GetMeterARatio() const { return GetStats()->meterA / GetStats()->meterAMax; }
    float GetMeterAMax() const { return GetStats()->meterAMax; }
    float GetMeterBRatio() const { return GetStats()->meterB / GetStats()->meterBMax; }
    // A rest: full empties meter A and advances the clock by GameConfig::restTime; a short rest
    // sets meter A to 90 % of its cap (truncated) and advances the clock by a tenth of the rest
    // time. The profile is saved afterwards.
    void RecoverMeterA(bool full);
    // Empties meter B and announces the new ratio. Does not save.
    void ResetMeterB();

    // --- second names: accessors of the fields above. Code reads and writes the fields. ---------
    const std::string& GetId() const { return id; }
    void SetId(std::string value) { id = std::move(value); }
    int GetSaveCount() const { return saveCount; }
    void SetSaveCount(int value) { saveCount = value; }
    const std::string& GetSaveVersion() const { return saveVersion; }
    void SetSaveVersion(std::string value) { saveVersion = std::move(value); }
    const std::string& GetName() const { return name; }
    void SetName(std::string value) { name = std::move(value); }
    const std::string& GetExtraText() const { return extraText; }
    void SetExtraText(std::string value) { extraText = std::move(value); }
    ProfileExtraKind GetExtraKind() const { return extraKind; }
    void SetExtraKind(ProfileExtraKind value) { extraKind = value; }
    std::vector<std::shared_ptr<TruckRecord>>& GetTrucks() { return trucks; }
    const std::vector<std::shared_ptr<TruckRecord>>& GetTrucks() const { return trucks; }
    void SetTrucks(std::vector<std::shared_ptr<TruckRecord>> value) { trucks = std::move(value); }
    std::vector<std::shared_ptr<AssistantRecord>>& GetAssistants() { return assistants; }
    void SetAssistants(std::vector<std::shared_ptr<AssistantRecord>> value) { assistants = std::move(value); }
    const SkillLevels& GetSkillLevels() const { return skillLevels; }

private:
    mutable std::shared_ptr<PlayerStats> stats_;
    mutable std::shared_ptr<ShownHintsRecord> shownHints_;
    mutable Ref<ItemListAsset> itemListAsset_;
};

ENGINE_REFLECT_DECLARE(ProfileSaveOrigin);
ENGINE_REFLECT_DECLARE(ProfileExtraKind);
ENGINE_REFLECT_DECLARE_CLASS(PlayerProfile);

}  // namespace longhaul

/*
 * Derives a career's level from its experience and its skill multipliers from the stored skill
 * levels, so neither result is kept as a field. Conversions between experience and level share one
 * threshold table, built on first use. Skill values take the stored level, find the definition in
 * the current CareerState and index its value table, with 1.0 as the neutral answer. RecoverMeterA
 * saves the profile itself; AddExperience and ResetMeterB change memory only.
 */
#include "game/career/PlayerProfile.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <set>
#include <string>

#include "game/career/AssistantRecord.h"
#include "game/career/CareerContext.h"
#include "game/career/CareerState.h"
#include "game/career/GameConfig.h"
#include "game/career/SaveStore.h"
#include "game/services/AnalyticsManager.h"
#include "game/core/MeterEvents.h"
#include "game/career/ShownHintsRecord.h"
#include "game/career/DeliveryJob.h"

namespace longhaul {
namespace {

// T(0) = 0, T(1) = 200, T(k+1) = T(k) + int(float(step(k)) x 1.2), up to the last threshold that
// fits an int.
const std::vector<int>& LevelThresholds() {
    // The index is the level, and the entries ascend, which the binary search in
    // LevelForExperience relies on. The sums are 64-bit so that the first threshold above INT_MAX
    // ends the loop instead of overflowing.
    static const std::vector<int> table = [] {
        std::vector<int> t{0};
        std::int64_t threshold = PlayerProfile::kFirstLevelStep;
        std::int64_t step = PlayerProfile::kFirstLevelStep;
        while (threshold <= INT_MAX) {
            t.push_back(static_cast<int>(threshold));
            // The truncated step feeds the next one, so the cut accumulates: after 288 comes 345
            // (from 345.6), and 728 + 345 gives 1073.
            step = static_cast<std::int64_t>(static_cast<float>(step) * PlayerProfile::kLevelStepGrowth);
            threshold += step;
        }
        return t;
    }();
    return table;
}

// Definitions whose value table has already been reported as too short for a level.
std::set<std::string>& ReportedSkillTables() {
    static std::set<std::string> reported;
    static ResetHook hook([] { reported.clear(); });
    return reported;
}

// The table entry at the level; a level outside the table takes the nearest end (reported once
// per definition), an empty table the neutral 1.0.
float ValueAtLevel(const SkillDefinition& definition, int level) {
    const auto& values = definition.values;
    const int count = static_cast<int>(values.size());
    if (level >= 0 && level < count) return values[static_cast<size_t>(level)];
    // With 5 entries, level 7 uses entry 4 and level -1 uses entry 0. An empty table is marked by
    // -1, because clamp must not get an upper bound below its lower one.
    const int used = count == 0 ? -1 : std::clamp(level, 0, count - 1);
    if (ReportedSkillTables().insert(definition.name()).second) {
        Debug::LogError("Skill level " + std::to_string(level) + " of " + definition.name() +
                        " is outside its value table of " + std::to_string(count) + " entries; " +
                        (used < 0 ? std::string("using 1") : "using entry " + std::to_string(used)));
    }
    return used < 0 ? 1.0f : values[static_cast<size_t>(used)];
}

// Compares the asset's name, unlike FindSkillDefinition, which compares its key text. The first
// match wins, and empty list entries are skipped.
Ref<SkillDefinition> FindDefinitionNamed(std::string_view name, std::string_view operation) {
    CareerState* manager = RequireCareerState(operation);
    if (!manager) return {};
    for (const auto& definition : manager->skillDefinitions) {
        if (definition && definition->name() == name) return definition;
    }
    return {};
}

// Adds in 64 bits before clamping, so INT_MAX plus 1 stays INT_MAX.
int SaturatingAdd(int a, int b) {
    const std::int64_t sum = static_cast<std::int64_t>(a) + b;
    return static_cast<int>(std::clamp<std::int64_t>(sum, INT_MIN, INT_MAX));
}

}  // namespace

PlayerProfile::PlayerProfile() {
    for (std::string_view key : kSkillKeys) skillLevels.Add(std::string(key), 0);
}

// Creates the object even on a const profile, as the member is mutable. An empty pointer passed to
// SetStats is therefore replaced at the next read.
const std::shared_ptr<PlayerStats>& PlayerProfile::GetStats() const {
    if (!stats_) stats_ = std::make_shared<PlayerStats>();
    return stats_;
}

const std::shared_ptr<ShownHintsRecord>& PlayerProfile::GetShownHints() const {
    if (!shownHints_) shownHints_ = std::make_shared<ShownHintsRecord>();
    return shownHints_;
}

const Ref<ItemListAsset>& PlayerProfile::GetItemListAsset() const {
    if (!itemListAsset_) itemListAsset_ = ScriptableObject::CreateInstance<ItemListAsset>();
    return itemListAsset_;
}

int PlayerProfile::GetSkillLevel(std::string_view key) const {
    int level = 0;
    return skillLevels.TryGetValue(std::string(key), level) ? level : 0;
}

float PlayerProfile::GetSkillValue(std::string_view key) const {
    const int level = GetSkillLevel(key);
    Ref<SkillDefinition> definition = FindDefinitionNamed(key, "PlayerProfile.GetSkillValue");
    return definition ? ValueAtLevel(*definition, level) : 1.0f;
}

// Only the name and levelKey of the argument are used; the values come from the listed definition
// with the same name.
float PlayerProfile::GetSkillValueOf(const SkillDefinition& definition) const {
    const int level = GetSkillLevel(definition.levelKey);
    Ref<SkillDefinition> listed = FindDefinitionNamed(definition.name(), "PlayerProfile.GetSkillValueOf");
    return listed ? ValueAtLevel(*listed, level) : 1.0f;
}

Ref<SkillDefinition> PlayerProfile::FindSkillDefinition(std::string_view key) {
    CareerState* manager = RequireCareerState("PlayerProfile.FindSkillDefinition");
    if (!manager) return {};
    for (const auto& definition : manager->skillDefinitions) {
        if (definition && definition->key == key) return definition;
    }
    return {};
}

float PlayerProfile::GetPriceMultiplier() {
    auto profile = RequireCurrentProfile("PlayerProfile.GetPriceMultiplier");
    return profile ? profile->GetSkillValue(kPriceSkill) : 1.0f;
}

void PlayerProfile::AddExperience(int amount) {
    PlayerStats& stats = *GetStats();
    // Must be read before the experience changes, as the level is computed from it.
    const int oldLevel = GetLevel();
    stats.experience = SaturatingAdd(stats.experience, amount);
    const int newLevel = GetLevel();
    if (newLevel > oldLevel) {
        if (Ref<AnalyticsManager> analytics = AnalyticsManager::GetInstance()) {
            for (int level = oldLevel; level < newLevel; ++level) {
                analytics->LogEventWithParameterArray(name, std::to_string(level));
            }
        }
    }
    // Going from 0 to 500 experience reaches level 2 and adds 2 points; dropping from 500 to 300
    // returns to level 1 and takes 1 back.
    stats.skillPoints = SaturatingAdd(stats.skillPoints, newLevel - oldLevel);
}

int PlayerProfile::ExperienceForLevel(int n) {
    const auto& table = LevelThresholds();
    if (n <= 0) return 0;
    return n < static_cast<int>(table.size()) ? table[static_cast<size_t>(n)] : INT_MAX;
}

// An amount equal to a threshold has reached it: 439 is level 1, 440 is level 2. T(0) is left out
// of the search, so amounts below 200, negative ones included, give 0.
int PlayerProfile::LevelForExperience(int amount) {
    const auto& table = LevelThresholds();
    // Thresholds from T(1) on that are <= amount.
    return static_cast<int>(std::upper_bound(table.begin() + 1, table.end(), amount) - (table.begin() + 1));
}

float PlayerProfile::GetLevelProgress() const {
    const int experience = GetExperience();
    const int level = LevelForExperience(experience);
    const std::int64_t from = ExperienceForLevel(level);
    const std::int64_t to = ExperienceForLevel(level + 1);
    // Guards the division when no higher threshold exists. Otherwise 320 experience at level 1
    // gives (320 - 200) / (440 - 200) = 0.5.
    if (to <= from) return 0.0f;
    return static_cast<float>(experience - from) / static_cast<float>(to - from);
}

int PlayerProfile::GetExperienceToNextLevel() const {
    const int experience = GetExperience();
    return ExperienceForLevel(LevelForExperience(experience) + 1) - experience;
}

// The search starts at 0, so empty entries and negative ids leave the result unchanged.
int PlayerProfile::GetMaxAssistantId() const {
    int largest = 0;
    for (const auto& assistant : assistants) {
        if (assistant && assistant->id > largest) largest = assistant->id;
    }
    return largest;
}

void PlayerProfile::RecoverMeterA(bool full) {
    const GameConfig& config = CurrentConfig("PlayerProfile.RecoverMeterA");
    PlayerStats& stats = *GetStats();
    if (full) {
        stats.meterA = 0.0f;
        stats.clock = SaturatingAdd(stats.clock, config.restTime);
    } else {
        // Assigned whatever the meter held before. A cap of 55 gives 49 (from 49.5), and a rest
        // time of 25 advances the clock by 2.
        stats.meterA = static_cast<float>(static_cast<int>(stats.meterAMax * 0.9f));
        stats.clock = SaturatingAdd(stats.clock, static_cast<int>(static_cast<float>(config.restTime) * 0.1f));
    }
    // For a profile not owned by a shared_ptr, lock() yields an empty pointer, where
    // shared_from_this() would throw.
    SaveStore::GetInstance().SaveProfile(weak_from_this().lock(), ProfileSaveOrigin::Normal);
}

void PlayerProfile::ResetMeterB() {
    GetStats()->meterB = 0.0f;
    // The meter is emptied first because the ratio is computed from it here.
    MeterEvents::TryRaiseOnMeterBChanged(GetMeterBRatio());
}

ENGINE_REFLECT_DEFINE(ProfileSaveOrigin, "ProfileSaveOrigin", Enumerator("Normal", ProfileSaveOrigin::Normal),
                      Enumerator("CloudRestore", ProfileSaveOrigin::CloudRestore));

ENGINE_REFLECT_DEFINE(ProfileExtraKind, "ProfileExtraKind", Enumerator("None", ProfileExtraKind::None));

// Stats and shown hints are registered as properties, so reading them goes through the getters
// that create absent objects.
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

}  // namespace longhaul

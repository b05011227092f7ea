#pragma once
// The numbers of a career: money, the second currency, the two meters, the career clock, the
// selected truck, skill points and experience.
#include <string>

#include "game/Platform.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class PlayerStats {
public:
    static constexpr int kDefaultMoney = 100000;
    static constexpr int kDefaultSecondCurrency = 5;
    static constexpr float kMeterAMax = 1800.0f;
    static constexpr float kMeterBMax = 2400.0f;

    // Fields in saved order. Money and the second currency change through InGameWallet.
    int money = kDefaultMoney;
    int secondCurrency = kDefaultSecondCurrency;
    float meterA = 0.0f;
    float meterAMax = kMeterAMax;  // not saved
    float meterB = 0.0f;
    float meterBMax = kMeterBMax;  // not saved
    std::string lastSaveSeconds;   // decimal seconds since 2017 at the last save
    int clock = 0;                 // career clock ticks
    int selectedTruckIndex = -1;   // into PlayerProfile::trucks; -1 = none
    int skillPoints = 0;
    int experience = 0;

    // --- second names: accessors of the fields above. Code reads and writes the fields. ---------
    int GetClock() const { return clock; }
    void SetClock(int value) { clock = value; }
    int GetSelectedTruckIndex() const { return selectedTruckIndex; }
    void SetSelectedTruckIndex(int value) { selectedTruckIndex = value; }
    int GetSkillPoints() const { return skillPoints; }
    void SetSkillPoints(int value) { skillPoints = value; }
    int GetExperience() const { return experience; }
    void SetExperience(int value) { experience = value; }
    const std::string& GetLastSaveSeconds() const { return lastSaveSeconds; }
    void SetLastSaveSeconds(std::string value) { lastSaveSeconds = std::move(value); }
};

ENGINE_REFLECT_DECLARE_CLASS(PlayerStats);

}  // namespace longhaul

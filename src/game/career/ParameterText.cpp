/*
 * Turns truck parameters and part differences into display text. Values are kept in metric units
 * and converted only here, when the distance-unit setting asks for it. FormatValue joins a number,
 * or a word for the speed limiter, with the suffix from GetUnitSuffix; DescribeDifference compares
 * a candidate part with the one installed in its slot and returns a label for others to show. The
 * setting is read anew at each call, so a change of unit appears the next time a text is built.
 */
#include "game/career/ParameterText.h"

#include <cmath>

#include "game/career/GameServices.h"
#include "game/career/PartShop.h"
#include "game/core/SettingsStore.h"
#include "platform/io/NumberFormat.h"

namespace longhaul {

std::string ParameterText::FormatNumber(float value) {
    // Adding 0 turns a negative zero into 0.
    return engine::NumberFormat::FixedShortest(value + 0.0f);
}

bool ParameterText::IsMetric() const {
    SettingsStore::GetInstance();
    return SettingsStore::GetDistanceUnit() == 0;
}

std::string ParameterText::FormatValue(const TruckRecord& truck, TruckParameter parameter) const {
    const float v = truck.GetParameter(parameter);
    std::string text;
    switch (parameter) {
        case TruckParameter::TopSpeed:
            // Miles are rounded up, not to the nearest: 100 km/h gives 62.137 and shows as 63,
            // while 90 km/h gives 55.92 and shows as 56.
            text = FormatNumber(IsMetric() ? Mathf::Round(v) : std::ceil(v * kMilesPerKilometre));
            break;
        case TruckParameter::FuelCapacity: text = FormatNumber(Mathf::Round(IsMetric() ? v : v * kGallonsPerLitre)); break;
        // Shown in thousands without rounding, so 7500 reads 7.5.
        case TruckParameter::Parameter5: text = FormatNumber(v / 1000.0f); break;
        // The text comes from the truck's limiter state and not from v; this parameter has no unit
        // suffix.
        case TruckParameter::SpeedLimiterOff: text = truck.IsSpeedLimited() ? kLimitedText : kUnlimitedText; break;
        default: text = FormatNumber(Mathf::Round(v)); break;
    }
    return text + GetUnitSuffix(parameter);
}

std::string ParameterText::GetUnitSuffix(TruckParameter parameter) const {
    switch (parameter) {
        case TruckParameter::TopSpeed: return std::string(IsMetric() ? kSpeedUnitMetric : kSpeedUnitImperial);
        case TruckParameter::FuelCapacity: return std::string(IsMetric() ? kVolumeUnitMetric : kVolumeUnitImperial);
        case TruckParameter::EnginePower: return std::string(kPowerUnit);
        case TruckParameter::Parameter5: return std::string(kParameter5Unit);
        case TruckParameter::Parameter4:
        case TruckParameter::Parameter7: return std::string(kSharedUnit);
        default: return {};
    }
}

float ParameterText::GetDifference(const PartDefinition& one, const PartDefinition& other, TruckParameter parameter) const {
    return other.GetValue(parameter) - one.GetValue(parameter);
}

float ParameterText::GetDifferenceToInstalled(const TruckRecord& truck, TruckParameter parameter,
                                              const PartDefinition& candidate) const {
    // A candidate without a slot matches no installed part, so its whole value counts as the
    // difference; a candidate that is itself installed gives 0.
    auto installed = GameServices::GetPartShop().FindInstalledPart(truck, candidate.slot.get());
    const float current = installed && installed->definition ? installed->definition->GetValue(parameter) : 0.0f;
    return candidate.GetValue(parameter) - current;
}

DifferenceLabel ParameterText::DescribeDifference(const TruckRecord& truck, TruckParameter parameter,
                                                  const PartDefinition* candidate) const {
    DifferenceLabel label;
    if (!candidate) return label;
    float d = GetDifferenceToInstalled(truck, parameter, *candidate);
    // This tests the unconverted difference, before any rounding to miles or gallons.
    if (d == 0.0f) return label;
    label.visible = true;
    // Differences round to the nearest unit: 10 more km/h become 6.2137 and read "+6".
    if (parameter == TruckParameter::TopSpeed && !IsMetric()) d = Mathf::Round(d * kMilesPerKilometre);
    if (parameter == TruckParameter::FuelCapacity && !IsMetric()) d = Mathf::Round(d * kGallonsPerLitre);
    label.positive = d > 0.0f;
    // The sign picks the word: going from a part worth 0 to one worth 1 gives "Unlocked", the
    // reverse "Locked".
    if (parameter == TruckParameter::SpeedLimiterOff) {
        label.text = label.positive ? kUnlockedText : kLockedText;
    } else {
        // Only the plus has to be added, since a negative number brings its own minus sign.
        label.text = label.positive ? std::string(kPositivePrefix) : std::string();
        label.text.append(FormatNumber(d));
    }
    return label;
}

}  // namespace longhaul

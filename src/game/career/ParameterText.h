#pragma once
// Truck parameters and part differences as display texts, in kilometres or miles by the
// distance-unit setting.
#include <string>
#include <string_view>

#include "game/Platform.h"
#include "game/career/PartDefinition.h"
#include "game/career/TruckRecord.h"
#include "platform/ui/Text.h"

namespace longhaul {

// What a difference label shows: hidden, or a text in the positive or negative colour.
struct DifferenceLabel {
    bool visible = false;
    std::string text;
    bool positive = false;
};

class ParameterText {
public:
    static constexpr std::string_view kLimitedText = "Limited";
    static constexpr std::string_view kUnlimitedText = "Unlimited";
    static constexpr std::string_view kUnlockedText = "Unlocked";
    static constexpr std::string_view kLockedText = "Locked";
    static constexpr std::string_view kPositivePrefix = "+";
    static constexpr std::string_view kSpeedUnitMetric = " km/h";
    static constexpr std::string_view kSpeedUnitImperial = " mph";
    static constexpr std::string_view kVolumeUnitMetric = " l";
    static constexpr std::string_view kVolumeUnitImperial = " gal";
    static constexpr std::string_view kPowerUnit = " hp";
    static constexpr std::string_view kParameter5Unit = " t";
    static constexpr std::string_view kSharedUnit = " %";
    static constexpr float kMilesPerKilometre = 0.62137f;
    static constexpr float kGallonsPerLitre = 0.22f;
    // Colours of a difference label.
    static constexpr Color32 kPositiveColour{36, 137, 1, 255};
    static constexpr Color kNegativeColour{1.0f, 0.0f, 0.0f, 1.0f};

    // The truck's parameter value as text, followed by its unit.
    std::string FormatValue(const TruckRecord& truck, TruckParameter parameter) const;
    std::string GetUnitSuffix(TruckParameter parameter) const;
    // True when the distance-unit setting is 0 (kilometres).
    bool IsMetric() const;
    // The other part's value minus the one's.
    float GetDifference(const PartDefinition& one, const PartDefinition& other, TruckParameter parameter) const;
    // The candidate's value minus the value of its slot's installed part (the candidate's whole
    // value when the slot has none installed).
    float GetDifferenceToInstalled(const TruckRecord& truck, TruckParameter parameter, const PartDefinition& candidate) const;
    // The difference label of a candidate part: hidden without a candidate or for a difference of
    // 0; the unlocked or locked text for the speed limiter; otherwise the difference with the
    // positive prefix when above 0. No unit text.
    DifferenceLabel DescribeDifference(const TruckRecord& truck, TruckParameter parameter,
                                       const PartDefinition* candidate) const;

    // The difference label on a text object (a game object with a Text): DescribeDifference's text
    // and colour, the object shown or hidden by it. A null object or one without a Text is left
    // alone.
    void ShowDifference(const Ref<GameObject>& label, const TruckRecord& truck, TruckParameter parameter,
                        const PartDefinition* candidate) const;
    static void SetText(const Ref<GameObject>& label, std::string_view text);
    // kPositiveColour when true, kNegativeColour when false.
    static void SetPositive(const Ref<GameObject>& label, bool positive);

    // A float in its shortest decimal form, without an exponent (7.5, 120).
    static std::string FormatNumber(float value);
};

}  // namespace longhaul

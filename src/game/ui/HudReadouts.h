#pragma once
// Small read-outs of the driving HUD, each one number or bar kept current by a hub event or a
// per-frame read: the two meter percentages, the rpm bar, the speed in the chosen unit, the speed
// limit of the road ahead, the speed unit, and the truck and cargo damage. Whole-number texts
// show the integer part (0.999 of a meter shows 99 %).
#include <string>
#include <string_view>

#include "game/Platform.h"
#include "platform/reflect/Reflect.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace longhaul {

class PlayerRoadAgent;

// The integer part of a value as decimal text; NaN reads 0 and values beyond the int range
// its ends.
std::string WholeNumberText(float value);

class MeterABar : public MonoBehaviour {
public:
    Ref<Text> label;

    // Subscribes, then announces the profile's current ratio so that every listener refreshes.
    void OnEnable() override;
    void OnDisable() override;
    void Show(float ratio);
};

class MeterBBar : public MonoBehaviour {
public:
    Ref<Text> label;

    void OnEnable() override;
    void OnDisable() override;
    void Show(float ratio);
};

class RpmBar : public MonoBehaviour {
public:
    Ref<Image> fill;

    void OnEnable() override;
    void OnDisable() override;
    // fill = rpm / maximum; a maximum of 0 or less shows 0.
    void OnRpm(float rpm, float maxRpm);

private:
    bool warnedMaximum_ = false;
};

class SpeedReadout : public MonoBehaviour {
public:
    static constexpr float kKilometres = 1.0f;
    static constexpr float kMiles = 0.6213889f;

    Ref<Text> valueText;
    Ref<Text> unitText;
    float unitFactor = kKilometres;

    void OnEnable() override;
    void OnDisable() override;
    void ApplyUnits();
    // speed in whole km/h, shown in the unit of the last ApplyUnits.
    void Show(int speed);
};

class SpeedLimitReadout : public MonoBehaviour {
public:
    static constexpr std::string_view kNoLimitText = "--";

    Ref<Text> valueText;
    Ref<PlayerRoadAgent> roadAgent;

    void Update() override;
};

class SpeedUnitLabel : public MonoBehaviour {
public:
    Ref<Text> unitText;

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Refresh();
};

class DamageReadout : public MonoBehaviour {
public:
    static constexpr std::string_view kPercentSuffix = "%";

    Ref<Text> truckText;
    Ref<GameObject> cargoPanel;
    Ref<Text> cargoText;

    void OnEnable() override;
    void OnDisable() override;
    // Part 0 the truck, 1 the cargo; other parts change nothing.
    void Show(int part, float percent);
    void ShowCargo();
    void HideCargo();
};

ENGINE_REFLECT_DECLARE(MeterABar);
ENGINE_REFLECT_DECLARE(MeterBBar);
ENGINE_REFLECT_DECLARE(RpmBar);
ENGINE_REFLECT_DECLARE(SpeedReadout);
ENGINE_REFLECT_DECLARE(SpeedLimitReadout);
ENGINE_REFLECT_DECLARE(SpeedUnitLabel);
ENGINE_REFLECT_DECLARE(DamageReadout);

}  // namespace longhaul

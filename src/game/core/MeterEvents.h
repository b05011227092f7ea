#pragma once
// The long-lived service that announces the fill ratios (value / maximum, 0 to 1) of the
// player's two needs meters to the HUD bars.
#include <string_view>

#include "game/Platform.h"
#include "game/core/HubEvent.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

using MeterChangedHandler = std::function<void(float ratio)>;
using MeterBChangedHandler = std::function<void(float ratio)>;

class MeterEvents : public MonoBehaviour {
public:
    // The service object's name, for the scene and for the lookup.
    static constexpr std::string_view kObjectName = "MeterEvents";

    LONGHAUL_HUB_EVENT(OnMeterAChanged, MeterChangedHandler)
    LONGHAUL_HUB_EVENT(OnMeterBChanged, MeterBChangedHandler)

    // The cached service, else the MeterEvents component of the active object named kObjectName.
    static Ref<MeterEvents> GetInstance();

    // Fetch the service and announce the ratio; without a service nothing is announced and
    // false is returned. Raisers use these so that a missing service never stops their step.
    static bool TryRaiseOnMeterAChanged(float ratio);
    static bool TryRaiseOnMeterBChanged(float ratio);

    // Keeps the service's object across scene loads; a copy that wakes while another, already
    // fetched service lives destroys its own object.
    void Awake() override;
};

ENGINE_REFLECT_DECLARE(MeterEvents);

}  // namespace longhaul

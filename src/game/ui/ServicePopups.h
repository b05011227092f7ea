#pragma once
// The in-world offers of the drive: the repair popup of a repair zone, the parking popup that
// offers to move on from a parking spot, and the rest warning that fades in as meter A fills up
// and sells an immediate rest.
#include <string_view>

#include "game/Platform.h"
#include "game/career/ServiceDefinition.h"
#include "game/events/GameEvents.h"
#include "game/ui/PopupPanel.h"
#include "platform/assets/AudioClip.h"
#include "platform/reflect/Reflect.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

namespace longhaul {

class RestOverlayView;

class RepairPopup : public PopupPanel {
public:
    static constexpr int kZoneKind = 2;

    // Shown while the engine runs.
    Ref<GameObject> blockedView;
    // The offer: the fee and the damage bar.
    Ref<GameObject> feeView;
    Ref<PlayerTruckController> truckRef;
    Ref<ServiceZoneSettings> defaultSettings;
    // The entered zone's settings (price per damage point), else the default ones.
    Ref<ServiceZoneSettings> settings;
    Ref<Text> feeText;
    // Damage / 100.
    Ref<Slider> damageBar;

    void OnEnable() override;
    void OnDisable() override;

    // Kind 2 only: entered shows the blocked view (engine running) or the fee, left hides.
    void OnServiceZone(int kind, Ref<Object> zone, int exited);
    void OnEngineStateChanged(int state);
    void ShowBlocked();
    void ShowFee();
    // Charges price x damage (no balance check), clears the damage, reports it, saves the
    // profile and closes the panel. Without any settings it charges nothing, with a log line.
    void Repair();
};

class ParkingZonePopup : public PopupPanel {
public:
    static constexpr std::string_view kParkingPage = "parking";

    // The parking zone last entered.
    int zoneId = 0;

    void OnEnable() override;
    void OnDisable() override;
    void OnZoneEntered(ParkingKind zone);
    void OnActiveTruckChanged(bool) { Hide(); }
    // Clears the traffic, hides and asks to move on from the zone.
    void Relocate();
};

class MeterAShopItem : public MonoBehaviour {
public:
    static constexpr float kFadeSeconds = 1.0f;
    // The routine the full meter asks for by name; this component has none.
    static constexpr std::string_view kFullMeterRoutine = "FlashFullMeter";

    // Its object is the warning panel.
    Ref<Graphic> panelImage;
    Ref<RestOverlayView> timeSkipOverlay;
    // Its price is the cost of a rest.
    Ref<ServiceZoneSettings> restSettings;
    Ref<AudioClip> warningSound;

    void OnEnable() override;
    void OnDisable() override;
    // Meter A rounded to three decimals (half to even) at 0.7, 0.8 or 0.9 fades the warning in.
    void OnClockTick();
    // The close button.
    void FadeOut();
    // Pays the rest (no balance check) and plays a partial rest.
    void BuyRest();
    // The ratio in thousandths, rounded half to even.
    static int RoundedPerMille(float ratio);
};

ENGINE_REFLECT_DECLARE(RepairPopup);
ENGINE_REFLECT_DECLARE(ParkingZonePopup);
ENGINE_REFLECT_DECLARE(MeterAShopItem);

}  // namespace longhaul

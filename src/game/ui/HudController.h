#pragma once
// The driving HUD's frame: the damage read-outs of truck and cargo, the meter-A sliders and their
// flashing warning, the side menu and the panels it shows (pickup, offer, relocation, job hint),
// kept in step with the truck and game hubs.
#include <memory>
#include <string_view>
#include <vector>

#include "game/Platform.h"
#include "game/career/ServiceDefinition.h"
#include "game/events/GameEvents.h"
#include "game/events/TruckEvents.h"
#include "platform/math/Color.h"
#include "platform/reflect/Reflect.h"
#include "platform/render/Animator.h"
#include "platform/time/Coroutine.h"
#include "platform/ui/Image.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

namespace longhaul {

class RestZonePopupView;
class PopupPanel;
class RepairPopup;
class RestOverlayView;

struct ReadoutColorStep {
    float threshold = 0;
    Color color{1, 1, 1, 1};
};

class HudController : public MonoBehaviour {
public:
    static constexpr std::string_view kOpenParameter = "open";
    static constexpr std::string_view kCargoLabel = "Cargo";
    static constexpr float kWarningFadeSeconds = 1.0f;
    static constexpr float kCountUpStep = 0.1f;

    Ref<Animator> sideMenuAnimator;
    Ref<Animator> counterAnimator;
    std::vector<Ref<Slider>> meterSliders;
    Ref<Text> truckDamageText;
    Ref<Text> cargoDamageText;
    Ref<Image> truckDamageFill;
    Ref<Image> cargoDamageFill;
    Ref<GameObject> cargoShownObject;
    Ref<GameObject> noCargoObject;
    Ref<Text> cargoLabel;
    std::vector<std::shared_ptr<ReadoutColorStep>> readoutColors;
    Ref<PopupPanel> popup;
    // Its whole-number price is what the pay-and-rest button charges.
    Ref<ServiceDefinition> restOffer;
    Ref<Graphic> meterWarning;
    // Receives the service-zone events of kind 1.
    Ref<RestZonePopupView> meterRecoveryPopup;
    // Played by the pay-and-rest button.
    Ref<RestOverlayView> timeSkipOverlay;
    Ref<GameObject> pickupPanel;
    Ref<GameObject> jobHint;
    Ref<GameObject> offerPanel;
    Ref<GameObject> relocationPanel;
    Ref<GameObject> completionObject;
    ParkingKind relocationZone = ParkingKind::NoSpot;
    // Receives the service-zone events of kind 2.
    Ref<RepairPopup> repairPopup;
    Ref<GameObject> jobInfo;

    void OnEnable() override;
    void OnDisable() override;
    void Start() override;

    void ToggleSideMenu();
    bool IsSideMenuOpen() const;
    // Kind 2 reaches the repair popup, kind 1 the meter recovery popup, other kinds neither; every
    // kind opens a closed side menu.
    void OnServiceZone(int kind, Ref<Object> zone, int exited);
    void ShowPickupPanel();
    void HidePickupPanel();
    void ShowOfferPanel();
    void CloseOfferPanel();
    // A button handler of the offer panel: moves the truck to the target and closes the panel.
    void TeleportAndCloseOffer(Ref<GameObject> target);
    void OfferRelocation(ParkingKind zone);
    void HideRelocationOffer();
    void ConfirmRelocation();
    void ShowJobCompletion();
    void HideJobHint();
    void ShowJobHint();
    void ShowPopup();
    void HidePopup();
    // The pay-and-rest button: charges the rest offer's price (no balance check) and plays a
    // partial rest.
    void PayAndRest();
    void RefreshDamage();
    void ShowCargoReadout();
    void HideCargoReadout();
    // The colour of the first step whose threshold is at most percent / 100, else the last
    // step's; the given colour when there are no steps.
    Color ReadoutColorFor(int percent, const Color& current) const;
    void SetTruckReadoutColor(int percent);
    void SetCargoReadoutColor(int percent);
    void SetWarningColor(const Color& color);
    void OnClockTick();
    void FadeOutMeterWarning();
    void HideMeterWarning();
    // Counts the truck read-out up from 0 to 100 %, then shows the record's damage again.
    IEnumerator CountUpReadout();
    bool countUpRunning() const { return countUpRunning_; }

private:
    void OpenSideMenu();
    void OnTruckReset(int, std::shared_ptr<const engine::Collision>) { RefreshDamage(); }
    void OnJobChanged() { ShowJobHint(); }
    void OnRelocateRequested(ParkingKind) { ShowJobHint(); }
    bool countUpRunning_ = false;
    bool lastRatioKnown_ = false;
    float lastRatio_ = 0;
};

ENGINE_REFLECT_DECLARE_CLASS(ReadoutColorStep);
ENGINE_REFLECT_DECLARE(HudController);

}  // namespace longhaul

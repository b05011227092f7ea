/*
 * Runs three offers that open on game events and act on the current profile. A zone or clock event
 * chooses what to show, and a button method then charges the wallet or raises the follow-up
 * events. The profile is looked up afresh for each action instead of being kept, so a changed
 * career is picked up. The repair popup does remember the zone's settings between entry and
 * payment, and the parking popup the zone's kind, so the entry event has to come before the
 * button.
 */
#include "game/ui/ServicePopups.h"

#include <cmath>
#include <string>

#include "game/career/CareerContext.h"
#include "game/career/CareerState.h"
#include "game/career/InGameWallet.h"
#include "game/career/PlayerProfile.h"
#include "game/career/PlayerStats.h"
#include "game/career/SaveStore.h"
#include "game/career/TruckRecord.h"
#include "game/core/AudioHelpers.h"
#include "game/events/TruckEvents.h"
#include "game/ui/RestViews.h"
#include "game/ui/TutorialManager.h"
#include "game/vehicle/PlayerTruckController.h"
#include "platform/kits/Tween.h"

namespace longhaul {

namespace {

// Both ends of the fade are white and differ only in alpha. The tween writes the whole colour, so
// any tint set on the panel graphic is replaced.
const Color kClear{1, 1, 1, 0};
const Color kOpaque{1, 1, 1, 1};

void SetActive(const Ref<GameObject>& object, bool active) {
    if (object) object->SetActive(active);
}

// Null when there is no career or it has no profile. Callers hold the returned pointer for as long
// as they use a truck record from it.
std::shared_ptr<PlayerProfile> Profile() {
    CareerState* game = CareerContext::Get();
    return game ? game->profile : nullptr;
}

// The result is a borrowed pointer into the profile's truck list, not to be kept or deleted. It is
// null for an index outside the list and for an empty slot, so callers must test it.
TruckRecord* SelectedTruck(PlayerProfile& profile) {
    const int index = profile.GetStats()->GetSelectedTruckIndex();
    const auto& trucks = profile.GetTrucks();
    if (index < 0 || index >= static_cast<int>(trucks.size())) return nullptr;
    return trucks[index].get();
}

}  // namespace

void RepairPopup::OnEnable() {
    TruckEvents::AddOnServiceZoneTrigger(this, &RepairPopup::OnServiceZone);
    TruckEvents::AddOnEngineStateChanged(this, &RepairPopup::OnEngineStateChanged);
}

void RepairPopup::OnDisable() {
    TruckEvents::RemoveOnServiceZoneTrigger(this, &RepairPopup::OnServiceZone);
    TruckEvents::RemoveOnEngineStateChanged(this, &RepairPopup::OnEngineStateChanged);
}

// The settings are replaced before a view is chosen because ShowFee reads the price from them. A
// zone object of another type casts to null and falls back to the default settings. Leaving only
// hides the panel; the settings remain until the next entry.
void RepairPopup::OnServiceZone(int kind, Ref<Object> zone, int exited) {
    if (kind != kZoneKind) return;
    if (exited != 0) {
        Hide();
        return;
    }
    Ref<ServiceZoneSettings> zoneSettings = engine::RefCast<ServiceZoneSettings>(zone);
    settings = zoneSettings ? zoneSettings : defaultSettings;
    CareerState* game = CareerContext::Get();
    truckRef = game ? game->playerTruck : Ref<PlayerTruckController>();
    if (truckRef && truckRef->IsEngineRunning()) {
        ShowBlocked();
    } else {
        ShowFee();
    }
    Show();
}

// Swaps the two views as the engine starts or stops, without opening or closing the panel itself.
// Other states leave the views as they are. It can run before a zone was entered, which ShowFee
// allows for.
void RepairPopup::OnEngineStateChanged(int state) {
    if (state == EngineState::kStopped) ShowFee();
    if (state == EngineState::kStarted) ShowBlocked();
}

void RepairPopup::ShowBlocked() {
    SetActive(blockedView, true);
    SetActive(feeView, false);
}

// A price of 25 and damage of 40 set the bar to 0.4 and the fee to 1000. Without settings or a
// selected truck the old bar and text stay, but the fee view is still switched on.
void RepairPopup::ShowFee() {
    std::shared_ptr<PlayerProfile> profile = Profile();
    TruckRecord* truck = profile ? SelectedTruck(*profile) : nullptr;
    if (settings && truck) {
        if (damageBar) damageBar->SetValue(truck->damage / 100.0f);
        if (feeText) feeText->text = std::to_string(settings->price * truck->damage);
    }
    SetActive(blockedView, false);
    SetActive(feeView, true);
}

// Works out the fee again from the current damage instead of reading the displayed text. With no
// selected truck the fee is 0, yet the events, the save and the closing still follow.
void RepairPopup::Repair() {
    std::shared_ptr<PlayerProfile> profile = Profile();
    if (!profile) {
        Debug::LogError("RepairPopup.Repair: no current profile", this);
        return;
    }
    TruckRecord* truck = SelectedTruck(*profile);
    if (!settings && !defaultSettings) Debug::LogWarning("RepairPopup.Repair: no zone or default settings; the repair is free", this);
    const Ref<ServiceZoneSettings>& used = settings ? settings : defaultSettings;
    const int damage = truck ? truck->damage : 0;
    // The negative amount is the charge. It uses the damage read above, so this must not be
    // computed from the record after the reset below.
    InGameWallet::AddMoney(-(used ? used->price * damage : 0), profile->GetStats()->money);
    if (truck) truck->damage = 0;
    // Raised after the record is cleared, so a handler that reads the truck's damage finds 0.
    if (Ref<TruckEvents> hub = TruckEvents::GetInstance()) {
        hub->RaiseOnTruckReset(0, nullptr);
        hub->RaiseOnDamageChanged(0, 0.0f);
    }
    if (damageBar) damageBar->SetValue(0.0f);
    // Saved only after both the payment and the reset, so the stored profile never has one without
    // the other.
    SaveStore::GetInstance().SaveProfile(profile);
    PanelObject()->SetActive(false);
}

// Leaving the zone is wired straight to the inherited Hide, so OnDisable has to remove that same
// base-class method.
void ParkingZonePopup::OnEnable() {
    GameEvents::AddOnParkingZoneEntered(this, &ParkingZonePopup::OnZoneEntered);
    GameEvents::AddOnParkingZoneLeft(this, &PopupPanel::Hide);
    GameEvents::AddOnActiveTruckChanged(this, &ParkingZonePopup::OnActiveTruckChanged);
}

void ParkingZonePopup::OnDisable() {
    GameEvents::RemoveOnParkingZoneEntered(this, &ParkingZonePopup::OnZoneEntered);
    GameEvents::RemoveOnParkingZoneLeft(this, &PopupPanel::Hide);
    GameEvents::RemoveOnActiveTruckChanged(this, &ParkingZonePopup::OnActiveTruckChanged);
}

// The kind is stored as an int, which Relocate casts back. Hide does not clear it, so it survives
// until the next entry.
void ParkingZonePopup::OnZoneEntered(ParkingKind zone) {
    zoneId = static_cast<int>(zone);
    Show();
    TutorialManager::ShowTutorial(kParkingPage);
}

// The traffic is cleared before the move is requested, so handlers of the request run after those
// of the clearing. Each hub is tested separately; a missing one drops only its own event.
void ParkingZonePopup::Relocate() {
    if (Ref<TruckEvents> hub = TruckEvents::GetInstance()) hub->RaiseOnClearTraffic();
    Hide();
    if (Ref<GameEvents> hub = GameEvents::GetInstance()) hub->RaiseOnRelocateRequested(static_cast<ParkingKind>(zoneId));
}

void MeterAShopItem::OnEnable() { GameEvents::AddOnGameClockTick(this, &MeterAShopItem::OnClockTick); }
void MeterAShopItem::OnDisable() { GameEvents::RemoveOnGameClockTick(this, &MeterAShopItem::OnClockTick); }

// Rounding gives whole numbers that can be compared exactly, which a float ratio could not offer:
// 0.6996 and 0.7004 both become 700, while 0.7006 becomes 701. nearbyint follows the current
// rounding mode, by default half to even.
int MeterAShopItem::RoundedPerMille(float ratio) { return static_cast<int>(std::nearbyint(ratio * 1000.0f)); }

// Acts only on exact thousandths, so a tick at 750 does nothing, while every tick that finds 700
// plays the sound and starts the fade again.
void MeterAShopItem::OnClockTick() {
    std::shared_ptr<PlayerProfile> profile = Profile();
    if (!profile || !panelImage) return;
    const int perMille = RoundedPerMille(profile->GetMeterARatio());
    if (perMille == 700 || perMille == 800 || perMille == 900) {
        if (warningSound) AudioHelpers::PlayOneShot(warningSound);
        // The panel has to be active for the fade to be seen, as FadeOut leaves it inactive.
        panelImage->gameObject()->SetActive(true);
        panelImage->transform()->SetAsFirstSibling();
        // The callback captures this local reference by value, so it does not depend on the
        // panelImage member, and tests it again at each step of the fade.
        Ref<Graphic> image = panelImage;
        Tweens::Value(MakeRef(this), kClear, kOpaque, kFadeSeconds, [image](const Color& c) {
            if (image) image->color = c;
        });
    } else if (perMille == 1000) {
        StartCoroutine(kFullMeterRoutine);
    }
}

void MeterAShopItem::FadeOut() {
    if (!panelImage) return;
    Ref<Graphic> image = panelImage;
    Tweens::Value(MakeRef(this), kOpaque, kClear, kFadeSeconds, [image](const Color& c) {
        if (image) image->color = c;
    }).SetOnComplete([image] {
        // Deactivating waits for the end of the tween, since doing it at once would cut the fade
        // short. The move to last sibling is the counterpart of the move to first in OnClockTick.
        if (!image) return;
        image->gameObject()->SetActive(false);
        image->transform()->SetAsLastSibling();
    });
}

void MeterAShopItem::BuyRest() {
    std::shared_ptr<PlayerProfile> profile = Profile();
    if (!profile) {
        Debug::LogError("MeterAShopItem.BuyRest: no current profile", this);
        return;
    }
    // As in Repair, a negative amount is the charge; without rest settings it is 0. The payment is
    // made before the overlay starts.
    InGameWallet::AddMoney(-(restSettings ? restSettings->price : 0), profile->GetStats()->money);
    if (timeSkipOverlay) {
        timeSkipOverlay->Play(0);
    } else {
        Debug::LogError("MeterAShopItem.BuyRest: no time-skip overlay", this);
    }
}

// truckRef is not listed because each zone entry sets it from the career.
ENGINE_REFLECT_DEFINE(RepairPopup, "RepairPopup", Base<PopupPanel>(), Field("blockedView", &RepairPopup::blockedView),
                      Field("feeView", &RepairPopup::feeView), Field("defaultSettings", &RepairPopup::defaultSettings),
                      Field("settings", &RepairPopup::settings), Field("feeText", &RepairPopup::feeText),
                      Field("damageBar", &RepairPopup::damageBar));
ENGINE_REFLECT_DEFINE(ParkingZonePopup, "ParkingZonePopup", Base<PopupPanel>(), Field("zoneId", &ParkingZonePopup::zoneId));
ENGINE_REFLECT_DEFINE(MeterAShopItem, "MeterAShopItem", Base<MonoBehaviour>(), Field("panelImage", &MeterAShopItem::panelImage),
                      Field("timeSkipOverlay", &MeterAShopItem::timeSkipOverlay), Field("restSettings", &MeterAShopItem::restSettings),
                      Field("warningSound", &MeterAShopItem::warningSound));

}  // namespace longhaul
